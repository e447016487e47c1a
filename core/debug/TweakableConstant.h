#pragma once
// The tagging construct of tweakable constants (core/debug/ModVal.h):
//
//     float speed = M(2.5f);
//     const char* title = M("Level %d");
//     int a = M(1), b = M1(2);   // a second constant on the line takes M1
//
// M is a short name that other headers use too, so this header comes after
// every other include of a file.
#include "core/debug/ModVal.h"

#define ZEST_MODVAL_STRING2(x) #x
#define ZEST_MODVAL_STRING(x) ZEST_MODVAL_STRING2(x)
#define ZEST_MODVAL_TEXT(index) "ZESTMODVAL" __FILE__ ZEST_MODVAL_STRING(__LINE__) "," #index
// The tag is a constant-initialised static, so it sits in the program's data
// from the start and the scan finds it even before its code ran.
#define ZEST_MODVAL(index, value)                                                             \
    ([]() -> auto& {                                                                          \
        [[gnu::used]] static ::Zest::ModValTag<sizeof(ZEST_MODVAL_TEXT(index))> tag{         \
            {}, ZEST_MODVAL_TEXT(index)};                                                     \
        return tag;                                                                           \
    }().Read(value))

#define M(value) ZEST_MODVAL(0, value)
#define M1(value) ZEST_MODVAL(1, value)
#define M2(value) ZEST_MODVAL(2, value)
#define M3(value) ZEST_MODVAL(3, value)
#define M4(value) ZEST_MODVAL(4, value)
#define M5(value) ZEST_MODVAL(5, value)
#define M6(value) ZEST_MODVAL(6, value)
#define M7(value) ZEST_MODVAL(7, value)
#define M8(value) ZEST_MODVAL(8, value)
#define M9(value) ZEST_MODVAL(9, value)
