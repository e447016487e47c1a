#pragma once
// What the SDL back end as a whole goes by: which of SDL's video drivers
// it serves at all.

namespace plat {

// SDL's stand-in video drivers ("dummy", "offscreen", in any case): they
// show nothing anyone could see, so the headless back end serves instead.
bool IsHeadlessVideoDriver(const char* driver);

} // namespace plat
