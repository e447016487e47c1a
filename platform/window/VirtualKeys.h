#pragma once
// Key codes as Windows numbers its virtual keys: they reach demo files and
// player profiles, so these numbers are fixed. Digits and letters are their
// own characters ('0' ... '9', 'A' ... 'Z') and have no name here.
#include <cstdint>

namespace plat {

enum : uint8_t {
    VK_BACK_ = 8,
    VK_TAB_ = 9,
    VK_RETURN_ = 13,
    VK_SHIFT_ = 16,
    VK_CONTROL_ = 17,
    VK_MENU_ = 18,          // Alt
    VK_PAUSE_ = 19,
    VK_CAPITAL_ = 20,       // Caps Lock
    VK_ESCAPE_ = 27,
    VK_SPACE_ = 32,
    VK_PRIOR_ = 33,         // Page Up
    VK_NEXT_ = 34,          // Page Down
    VK_END_ = 35,
    VK_HOME_ = 36,
    VK_LEFT_ = 37,
    VK_UP_ = 38,
    VK_RIGHT_ = 39,
    VK_DOWN_ = 40,
    VK_INSERT_ = 45,
    VK_DELETE_ = 46,
    VK_LWIN_ = 91,
    VK_RWIN_ = 92,
    VK_APPS_ = 93,
    VK_NUMPAD0_ = 96,       // the keypad digits follow up to 105
    VK_MULTIPLY_ = 106,
    VK_ADD_ = 107,
    VK_SUBTRACT_ = 109,
    VK_DECIMAL_ = 110,
    VK_DIVIDE_ = 111,
    VK_F1_ = 112,           // F1 ... F24 are 112 ... 135
    VK_F2_ = 113,
    VK_F3_ = 114,
    VK_F4_ = 115,
    VK_F8_ = 119,
    VK_F10_ = 121,
    VK_F11_ = 122,
    VK_F13_ = 124,
    VK_NUMLOCK_ = 144,
    VK_SCROLL_ = 145,
    // Punctuation, named after what a US layout puts on the key.
    VK_OEM_1_ = 186,        // ;
    VK_OEM_PLUS_ = 187,     // =
    VK_OEM_COMMA_ = 188,
    VK_OEM_MINUS_ = 189,
    VK_OEM_PERIOD_ = 190,
    VK_OEM_2_ = 191,        // /
    VK_OEM_3_ = 192,        // `
    VK_OEM_4_ = 219,        // [
    VK_OEM_5_ = 220,        // backslash
    VK_OEM_6_ = 221,        // ]
    VK_OEM_7_ = 222,        // '
};

} // namespace plat
