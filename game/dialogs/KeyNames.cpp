/*
 * Turns a virtual-key code into the short name shown for it. A code is tried first against two
 * ranges that map straight to a character, then against a table searched from the top, and
 * otherwise gets a fixed fallback name. No state is kept, so the result depends on the code alone.
 */
#include "game/dialogs/KeyNames.h"

#include <cstdint>

namespace Zest {

namespace {

struct KeyName {
    const char* name;
    int32_t code;
};

// Virtual-key names without their "VK_" prefix, searched in order: where
// several names share a code the first one is the answer.
constexpr KeyName kKeyNames[] = {
    {"UNKNOWN", 0},     {"LBUTTON", 1},     {"RBUTTON", 2},     {"CANCEL", 3},
    {"MBUTTON", 4},     {"BACK", 8},        {"TAB", 9},         {"CLEAR", 12},
    {"RETURN", 13},     {"SHIFT", 16},      {"CONTROL", 17},    {"MENU", 18},
    {"PAUSE", 19},      {"CAPITAL", 20},    {"KANA", 21},       {"HANGEUL", 21},
    {"HANGUL", 21},     {"JUNJA", 23},      {"FINAL", 24},      {"HANJA", 25},
    {"KANJI", 25},      {"ESCAPE", 27},     {"CONVERT", 28},    {"NONCONVERT", 29},
    {"ACCEPT", 30},     {"MODECHANGE", 31}, {"SPACE", 32},      {"PRIOR", 33},
    {"NEXT", 34},       {"END", 35},        {"HOME", 36},       {"LEFT", 37},
    {"UP", 38},         {"RIGHT", 39},      {"DOWN", 40},       {"SELECT", 41},
    {"PRINT", 42},      {"EXECUTE", 43},    {"SNAPSHOT", 44},   {"INSERT", 45},
    {"DELETE", 46},     {"HELP", 47},       {"LWIN", 91},       {"RWIN", 92},
    {"APPS", 93},       {"NUMPAD0", 96},    {"NUMPAD1", 97},    {"NUMPAD2", 98},
    {"NUMPAD3", 99},    {"NUMPAD4", 100},   {"NUMPAD5", 101},   {"NUMPAD6", 102},
    {"NUMPAD7", 103},   {"NUMPAD8", 104},   {"NUMPAD9", 105},   {"MULTIPLY", 106},
    {"ADD", 107},       {"SEPARATOR", 108}, {"SUBTRACT", 109},  {"DECIMAL", 110},
    {"DIVIDE", 111},    {"F1", 112},        {"F2", 113},        {"F3", 114},
    {"F4", 115},        {"F5", 116},        {"F6", 117},        {"F7", 118},
    {"F8", 119},        {"F9", 120},        {"F10", 121},       {"F11", 122},
    {"F12", 123},       {"F13", 124},       {"F14", 125},       {"F15", 126},
    {"F16", 127},       {"F17", 128},       {"F18", 129},       {"F19", 130},
    {"F20", 131},       {"F21", 132},       {"F22", 133},       {"F23", 134},
    {"F24", 135},       {"NUMLOCK", 144},   {"SCROLL", 145},
};
// The row count is pinned, so adding or removing a key means changing 87 as well.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 87);

} // namespace

std::string KeyCodeToName(int code) {
    // Digits, letters and the seven codes between them name themselves; the
    // punctuation keys (186 ... 192, 219 ... 222) sit 128 above their character.
    if (code >= 48 && code <= 90) return std::string(1, static_cast<char>(code));
    // For example 190 gives 62, which is '>', and 219 gives 91, which is '['.
    if (code >= 179 && code <= 224) return std::string(1, static_cast<char>(code - 128));
    // Codes outside both ranges are looked up here: 112 has to reach the table to become "F1",
    // since taken as a character it would read 'p'. Code 21 stops at "KANA" and never gets to
    // "HANGEUL".
    for (const KeyName& row : kKeyNames) {
        if (row.code == code) return row.name;
    }
    // Codes in the gaps, such as 160, end up with the same name as code 0.
    return "UNKNOWN";
}

} // namespace Zest
