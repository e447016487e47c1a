/*
 * Turns SDL's key identifiers into Windows virtual-key codes and UTF-8 text into Windows-1252
 * bytes, for the key and character messages SdlKeyMessages posts. A key is looked up in stages,
 * and the first that recognises it wins: the digit row and fixed keys by position, then letters
 * and punctuation by what the layout types, then the US meaning of the position. Text is decoded
 * one code point at a time, and whatever is malformed or has no Windows-1252 byte is dropped
 * without a substitute. Neither path keeps state between calls.
 */
#include "platform/sdl/SdlKeys.h"

#include "platform/window/VirtualKeys.h"

#include <SDL.h>

namespace plat {
namespace {

// Keys that sit in the same place on every layout go by scancode.
uint8_t FromScancode(int sc)
{
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<uint8_t>(VK_F1_ + (sc - SDL_SCANCODE_F1));
    // SDL numbers F13 to F24 in a block apart from F1 to F12, so one range cannot cover both.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return static_cast<uint8_t>(VK_F13_ + (sc - SDL_SCANCODE_F13));
    // SDL places keypad 0 after keypad 9, so 1 to 9 are computed here and 0 has its own case
    // below. Num Lock is not consulted: keypad 7 gives VK_NUMPAD0_ + 7 either way.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<uint8_t>(VK_NUMPAD0_ + 1 + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return VK_BACK_;
    case SDL_SCANCODE_TAB: return VK_TAB_;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN_;
    // Left and right share one code here, so a caller that must tell them apart needs the scancode
    // too, as TranslateKey passes on in its PhysicalKey.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT_;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL_;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU_;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE_;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL_;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE_;
    case SDL_SCANCODE_SPACE: return VK_SPACE_;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR_;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT_;
    case SDL_SCANCODE_END: return VK_END_;
    case SDL_SCANCODE_HOME: return VK_HOME_;
    case SDL_SCANCODE_LEFT: return VK_LEFT_;
    case SDL_SCANCODE_UP: return VK_UP_;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT_;
    case SDL_SCANCODE_DOWN: return VK_DOWN_;
    case SDL_SCANCODE_INSERT: return VK_INSERT_;
    case SDL_SCANCODE_DELETE: return VK_DELETE_;
    case SDL_SCANCODE_LGUI: return VK_LWIN_;
    case SDL_SCANCODE_RGUI: return VK_RWIN_;
    case SDL_SCANCODE_APPLICATION: return VK_APPS_;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0_;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY_;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD_;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT_;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL_;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE_;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK_;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL_;
    default: return 0;
    }
}

// Punctuation keys by the character they type (US names), as Windows
// names its OEM keys after what the layout puts on them.
uint8_t OemFromKeycode(int32_t key)
{
    switch (key) {
    case SDLK_SEMICOLON: return VK_OEM_1_;
    case SDLK_EQUALS: return VK_OEM_PLUS_;
    case SDLK_COMMA: return VK_OEM_COMMA_;
    case SDLK_MINUS: return VK_OEM_MINUS_;
    case SDLK_PERIOD: return VK_OEM_PERIOD_;
    case SDLK_SLASH: return VK_OEM_2_;
    case SDLK_BACKQUOTE: return VK_OEM_3_;
    case SDLK_LEFTBRACKET: return VK_OEM_4_;
    case SDLK_BACKSLASH: return VK_OEM_5_;
    case SDLK_RIGHTBRACKET: return VK_OEM_6_;
    case SDLK_QUOTE: return VK_OEM_7_;
    default: return 0;
    }
}

// Where the layout's character says nothing (a Cyrillic letter, a dead key),
// the US meaning of the key's position stands in.
uint8_t PrintableFromScancode(int sc)
{
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<uint8_t>('A' + (sc - SDL_SCANCODE_A));
    switch (sc) {
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1_;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS_;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA_;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS_;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD_;
    case SDL_SCANCODE_SLASH: return VK_OEM_2_;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3_;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4_;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5_;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6_;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7_;
    default: return 0;
    }
}

// The code points Windows-1252 puts at 0x80..0x9F; 0 where it has none.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Leaves out untouched when it returns false, so the caller may use the byte only on true.
bool ToWindows1252(uint32_t cp, unsigned char& out)
{
    // ASCII and 0xA0..0xFF have the same numbers in both sets. The code points 0x80..0x9F are
    // controls in Unicode and fall through to the table, which holds none of them.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<unsigned char>(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) {
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

// Returns 0 for a key no stage knows; TranslateKey then drops the press unless that key is already
// held.
uint8_t VirtualKeyFromSdl(int32_t keycode, int scancode)
{
    // The digit row is positional on Windows even where the layout types
    // other characters there without Shift.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint8_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (uint8_t vk = FromScancode(scancode))
        return vk;
    // The layout's letter goes ahead of the position: on a French layout the key at SDL_SCANCODE_Q
    // reports SDLK_a and gives 'A', not 'Q'.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<uint8_t>('A' + (keycode - SDLK_a));
    if (uint8_t vk = OemFromKeycode(keycode))
        return vk;
    return PrintableFromScancode(scancode);
}

// The result can be shorter than the input, or empty. The euro sign, E2 82 AC, decodes to 0x20AC
// and comes out as the single byte 0x80.
std::string Windows1252FromUtf8(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        size_t len;
        // The smallest code point that needs this many bytes; a lower result is an overlong form
        // and is rejected below.
        uint32_t min;
        if (lead < 0x80) {
            cp = lead;
            len = 1;
            min = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            ++i;  // a stray continuation byte or an invalid lead
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < utf8.size(); ++k) {
            unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (k < len) {
            // k is at least 1, so the loop always advances. In E2 82 41 the third byte stops it at
            // k = 2, and the 41 is then read afresh as 'A'.
            i += k;  // cut short: resume at the byte that broke it
            continue;
        }
        i += len;
        // Drops overlong forms (C0 80 decodes to 0, below 0x80), values past Unicode's end and
        // UTF-16 surrogates. i has already moved past the whole sequence.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        unsigned char byte;
        if (ToWindows1252(cp, byte))
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

} // namespace plat
