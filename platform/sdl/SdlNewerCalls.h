#pragma once
// What SDLs newer than the oldest the game builds with (2.0.20, Ubuntu
// 22.04's) do better, each chosen at build time: the newer SDL's call where
// its headers have it, our own fallback otherwise. The fallbacks are built
// on every SDL, so that the tests try them wherever they run;
// CATGAME_SDL_FALLBACKS makes every choice take its fallback.
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace plat {

// The display under a screen point: the first whose bounds hold it, else
// the one nearest to it (the least distance from the point to its bounds,
// the first of equals); -1 without displays. Bounds are half-open: the
// right and bottom edges belong to the next display.
int DisplayUnderPoint(const std::vector<RectI>& displays, int x, int y);

// The display under a screen point, as SDL 2.24's SDL_GetPointDisplayIndex
// tells it where there is one; -1 without SDL's video.
int SdlDisplayUnderPoint(int x, int y);
// The fallback: DisplayUnderPoint over the bounds SDL gives each display.
int SdlDisplayUnderPointFromBounds(int x, int y);

// How SDL's video is told to try one driver alone. SDL 2.0.22 made the
// SDL_VIDEODRIVER environment variable a hint too, which a program may set
// without touching its environment, and SDL 2.24 can put a hint back as it
// was (SDL_ResetHint); before 2.24 the variable itself is set, and put
// back, since a hint set with the priority that passes over the variable
// could only be set again, never taken back.
enum class SdlDriverNaming {
    Hint,         // SDL 2.24 and later
    Environment,  // every SDL
};
extern const SdlDriverNaming kSdlDriverNaming;

// For its life, SDL's video starts on that driver alone (SDL_InitSubSystem
// with SDL_INIT_VIDEO, SDL_VideoInit without a driver); after it, as it did
// before. The environment way changes the process's environment: only
// while no other thread reads it (the start, before the game's threads).
// Where this SDL cannot take a hint back, the hint is asked for in vain:
// the environment is the way.
class SdlVideoDriverNamed {
public:
    explicit SdlVideoDriverNamed(const char* driver, SdlDriverNaming way = kSdlDriverNaming);
    ~SdlVideoDriverNamed();
    SdlVideoDriverNamed(const SdlVideoDriverNamed&) = delete;
    SdlVideoDriverNamed& operator=(const SdlVideoDriverNamed&) = delete;

private:
    SdlDriverNaming mWay;
    bool mHadValue = false;
    std::string mValue;
};

// The close of a window is a close, never a request to end as well, also
// when it is SDL's last window: SDL 2.0.22's hint
// SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE where there is one; before it SDL
// sends SDL_QUIT right after the last window's SDL_WINDOWEVENT_CLOSE,
// and the fallback drops that one. Before SDL's video starts.
void SdlTakeWindowClosesAsCloses();
// The fallback: from now on (or, with false, no longer) SDL drops an
// SDL_QUIT that comes straight after the close of its last window, through
// SDL's event filter (which this takes; what waits in the queue stays). A
// quit on its own still comes, also right after the close of a window that
// was not SDL's last, after which SDL sends none.
void SdlDropQuitAfterClose(bool drop);

} // namespace plat
