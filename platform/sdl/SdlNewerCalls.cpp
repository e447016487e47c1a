// The build-time choices between a newer SDL's call and our fallback. Each
// choice names the SDL version that brought the call, so that
// tools/check-imports (the test oldest_versions) finds the newer
// call only where the older SDL does without it.
#include "platform/sdl/SdlNewerCalls.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace plat {

int DisplayUnderPoint(const std::vector<RectI>& displays, int x, int y)
{
    int nearest = -1;
    int64_t nearestDistance = INT64_MAX;
    for (size_t i = 0; i < displays.size(); ++i) {
        const RectI& d = displays[i];
        if (x >= d.left && x < d.right && y >= d.top && y < d.bottom)
            return static_cast<int>(i);
        // From the point to the nearest pixel of the display.
        const int64_t dx = x < d.left ? int64_t{d.left} - x : x >= d.right ? int64_t{x} - (d.right - 1) : 0;
        const int64_t dy = y < d.top ? int64_t{d.top} - y : y >= d.bottom ? int64_t{y} - (d.bottom - 1) : 0;
        const int64_t distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int SdlDisplayUnderPointFromBounds(int x, int y)
{
    std::vector<RectI> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            bounds = SDL_Rect{0, 0, 0, 0};
        displays.push_back(RectI{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    }
    return DisplayUnderPoint(displays, x, y);
}

int SdlDisplayUnderPoint(int x, int y)
{
#if SDL_VERSION_ATLEAST(2, 24, 0) && !defined(CATGAME_SDL_FALLBACKS)
    const SDL_Point at{x, y};
    return SDL_GetPointDisplayIndex(&at);
#else
    return SdlDisplayUnderPointFromBounds(x, y);
#endif
}

namespace {

// SDL_HINT_VIDEODRIVER, which SDL's headers define only from 2.0.22 on.
constexpr const char* kVideoDriverVariable = "SDL_VIDEODRIVER";

} // namespace

#if SDL_VERSION_ATLEAST(2, 24, 0) && !defined(CATGAME_SDL_FALLBACKS)
const SdlDriverNaming kSdlDriverNaming = SdlDriverNaming::Hint;
#else
const SdlDriverNaming kSdlDriverNaming = SdlDriverNaming::Environment;
#endif

SdlVideoDriverNamed::SdlVideoDriverNamed(const char* driver, SdlDriverNaming way)
    : mWay(kSdlDriverNaming == SdlDriverNaming::Hint ? way : SdlDriverNaming::Environment)
{
    if (mWay == SdlDriverNaming::Hint) {
        // Above the environment variable, which SDL otherwise takes over a
        // lesser hint even where it is empty.
        SDL_SetHintWithPriority(kVideoDriverVariable, driver, SDL_HINT_OVERRIDE);
        return;
    }
    if (const char* value = std::getenv(kVideoDriverVariable)) {
        mHadValue = true;
        mValue = value;
    }
    setenv(kVideoDriverVariable, driver, 1);
}

SdlVideoDriverNamed::~SdlVideoDriverNamed()
{
    if (mWay == SdlDriverNaming::Hint) {
#if SDL_VERSION_ATLEAST(2, 24, 0) && !defined(CATGAME_SDL_FALLBACKS)
        SDL_ResetHint(kVideoDriverVariable);
#endif
        return;
    }
    if (mHadValue)
        setenv(kVideoDriverVariable, mValue.c_str(), 1);
    else
        unsetenv(kVideoDriverVariable);
}

namespace {

// Whether the last event SDL was given was the close of its last window;
// SDL gives events on the thread that reads the window system, and the
// filter may be asked from another that pushes one.
std::atomic<bool> gLastCloseJustCame{false};
// The highest id of a window an event has named: every window SDL shows
// tells of it through the filter.
std::atomic<Uint32> gHighestWindowId{0};
// How many ids past the highest one an event named (or the one closing)
// the scan reads. SDL numbers its windows 1, 2, ... in the order it makes
// them and never gives an id again, and hidden windows tell no event: a
// hidden window may live past any number of ids left free by windows made
// and destroyed, shown or hidden. A program would have to make and destroy
// this many in a row, none of them shown, to hide a window from the scan;
// each id asked walks SDL's short list of windows, and only as one closes.
constexpr Uint32 kIdsPastTheNamed = 1u << 16;

// Whether the window closing is the only one SDL has, hidden ones counted,
// as SDL asks before it sends its quit. SDL gives no list of its windows,
// only the window of an id, so every id is asked, from the first to well
// past the highest an event named (the GL device makes a hidden window
// before its first shown one; others may come after every shown one).
bool IsSdlsOnlyWindow(Uint32 closing)
{
    if (SDL_GetWindowFromID(closing) == nullptr)
        return false;
    const Uint32 named = std::max(gHighestWindowId.load(), closing);
    const Uint32 last = named > UINT32_MAX - kIdsPastTheNamed ? UINT32_MAX : named + kIdsPastTheNamed;
    for (Uint32 id = 1;; ++id) {
        if (id != closing && SDL_GetWindowFromID(id) != nullptr)
            return false;
        if (id == last)
            return true;
    }
}

int DropQuitAfterLastClose(void*, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT) {
        Uint32 highest = gHighestWindowId.load();
        while (event->window.windowID > highest &&
               !gHighestWindowId.compare_exchange_weak(highest, event->window.windowID)) {
        }
    }
    const bool lastClose = event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
                           IsSdlsOnlyWindow(event->window.windowID);
    const bool echo = event->type == SDL_QUIT && gLastCloseJustCame.load();
    gLastCloseJustCame.store(lastClose);
    return echo ? 0 : 1;
}

} // namespace

void SdlDropQuitAfterClose(bool drop)
{
    // SDL empties its queue as it takes a filter: what waits there is kept
    // aside and put back past the filter.
    std::vector<SDL_Event> waiting;
    SDL_Event batch[64];
    int got = 0;
    while ((got = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        waiting.insert(waiting.end(), batch, batch + got);
    gLastCloseJustCame.store(false);
    SDL_SetEventFilter(drop ? &DropQuitAfterLastClose : nullptr, nullptr);
    if (!waiting.empty())
        SDL_PeepEvents(waiting.data(), static_cast<int>(waiting.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void SdlTakeWindowClosesAsCloses()
{
#if SDL_VERSION_ATLEAST(2, 0, 22) && !defined(CATGAME_SDL_FALLBACKS)
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#else
    SdlDropQuitAfterClose(true);
#endif
}

} // namespace plat
