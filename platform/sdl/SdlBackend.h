#pragma once
// What the SDL back end as a whole goes by: which of SDL's video drivers
// it serves at all.

namespace plat {

// SDL's stand-in video drivers ("dummy", "offscreen", in any case): they
// show nothing anyone could see, so the headless back end serves instead.
bool IsHeadlessVideoDriver(const char* driver);

// SDL's video started (SDL_InitSubSystem with SDL_INIT_VIDEO) as every
// start of the back end starts it: without the GL context SDL 2.0.20 makes
// at its start to try the display's GL. SDL's answer.
int InitSdlVideo();

} // namespace plat
