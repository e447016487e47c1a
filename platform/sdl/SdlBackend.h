#pragma once
// What the SDL back end's parts share: its video drivers and its boxes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// SDL's stand-in video drivers ("dummy", "offscreen", in any case): they
// show nothing anyone could see, so the headless back end serves instead.
bool IsHeadlessVideoDriver(const char* driver);

struct BoxButton;
// SDL's message box with the buttons given (platform/MessageBox.h); where
// SDL cannot show one, the headless box answers.
int ShowSdlButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                     const BoxButton* buttons, size_t count);

} // namespace plat
