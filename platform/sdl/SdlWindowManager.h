#pragma once
// What SDL leaves to an X window manager, done where none runs or asked of
// the one that does: whether one runs, the frame it puts around a window,
// a window over the whole display, and the keyboard given to a window of
// ours and heard of as it moves.
#include "platform/window/Window.h"

struct SDL_Window;
struct SDL_Rect;
struct SDL_SysWMmsg;

namespace plat {

// True only on an X display where no window manager runs (none names a
// check window on the root that is still there): nobody there acts on SDL's
// request to make a window full screen.
bool SdlDisplayLacksWindowManager(SDL_Window* window);
// The frame (left, top, right and bottom extents) a window manager puts
// around a window of ours that has not shown yet, as it answers when asked
// (_NET_REQUEST_FRAME_EXTENTS); none where no window manager runs, and a
// title bar of 32 and edges of 4 where it does not answer or does not list
// the request among what it supports (it is not asked then). Asked once per
// process, window manager and kind of window: the answer is kept.
RectI SdlFrameOfHiddenWindow(SDL_Window* window);

// The window made borderless over its whole display, its place before kept
// in before; false when it did not get there.
bool CoverDisplay(SDL_Window* window, SDL_Rect& before);
void UncoverDisplay(SDL_Window* window, const SDL_Rect& before);

// Gives the window the keyboard, as the X server has it, where nobody else
// hands it out (no window manager runs): only from nobody (no window, the
// window under the pointer, a root window) and from a window of ours,
// never from another program's, which took it itself. A window not yet
// viewable cannot have it. Whether the window has the keyboard now, as the
// server answers: a round trip or three.
bool SdlTakeKeyboard(SDL_Window* window);
// Shows a hidden window as SDL would, but for the keyboard, which SDL gives
// a window it shows where no window manager runs, whoever had it; SDL hears
// that the window shows from the server. False on another video driver.
bool SdlShowKeepingKeyboard(SDL_Window* window);
// While a box holds the keyboard itself, the keyboard's moves are heard of:
// the X server is asked to tell those to and from nobody too (the focus
// events of the root), besides those to and from our windows, which SDL's
// windows hear of anyway, all through SDL's system-window events, which are
// turned on. What was heard before is kept, and heard again after the stop.
struct FocusHearing {
    bool rootSet = false;
    long rootMask = 0;
    bool windowEventsOn = false;
};
FocusHearing SdlHearFocusMoves(SDL_Window* window);
void SdlStopHearingFocusMoves(SDL_Window* window, const FocusHearing& was);
// Whether one of SDL's system-window events says the keyboard moved: from
// or to a window of ours, to or from nobody.
bool IsFocusMove(const SDL_SysWMmsg* message);

} // namespace plat
