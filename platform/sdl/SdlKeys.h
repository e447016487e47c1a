#pragma once
// Keyboard translation for the SDL back end: SDL keys to Windows virtual-key
// codes, and typed text to the single-byte characters the game's widgets take.
// Plain numbers in and out, so the header needs no SDL.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The Windows virtual-key code for an SDL key (keycode and scancode), or 0
// when the key has none the game could know.
uint8_t VirtualKeyFromSdl(int32_t keycode, int scancode);

// Every code point of the UTF-8 text that Windows-1252 can hold, as its byte;
// other code points and malformed sequences are left out.
std::string Windows1252FromUtf8(std::string_view utf8);

} // namespace plat
