#pragma once
// The box shown when no back end with a window has installed its own: the
// text goes to standard error and a scripted (or the default) answer comes
// back at once.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {
struct BoxButton;
}

namespace plat::null {

int ShowHeadlessMessageBox(std::string_view text, std::string_view caption, uint32_t style);
int ShowHeadlessButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                          const BoxButton* buttons, size_t count);

} // namespace plat::null
