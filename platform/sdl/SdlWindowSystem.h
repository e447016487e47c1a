#pragma once
// The SDL window system's windows as the back end's other parts see them:
// the main window, the window of ours an event names, and the keys the
// application was told of as held.
#include <bitset>
#include <cstdint>

#include "platform/window/Window.h"

struct SDL_Window;

namespace plat {

class WindowCore;
// The window of ours an SDL event names by SDL's window id; the main window
// where it names none of ours.
WindowHandle SdlEventTarget(const WindowCore& core, uint32_t windowId);

// The SDL window of the application's main window; null while there is
// none.
SDL_Window* SdlMainWindow();
// The display's numbers (X keycodes) of the keys the application was told
// of as down and not yet as up; none without the SDL window system.
std::bitset<256> SdlKeysHeldForTheApplication();

} // namespace plat
