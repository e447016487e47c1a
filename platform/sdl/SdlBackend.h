#pragma once
// What the SDL back end's parts share: its video drivers and its boxes.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/surface/StretchRule.h"
#include "platform/window/Window.h"

struct SDL_Window;
struct SDL_Rect;
struct SDL_SysWMmsg;

namespace plat {

// SDL's stand-in video drivers ("dummy", "offscreen", in any case): they
// show nothing anyone could see, so the headless back end serves instead.
bool IsHeadlessVideoDriver(const char* driver);

struct BoxButton;
// SDL's message box with the buttons given (platform/window/MessageBox.h); where
// SDL cannot show one, the headless box answers.
int ShowSdlButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                     const BoxButton* buttons, size_t count);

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

class FormModel;
// The form in an SDL window of its own, drawn by us, until it is done; false
// when no window could be made. Main thread only: it reads the event queue
// the main loop reads (platform/system/Thread.h, RunOnMainThread).
bool RunSdlForm(FormModel& form);

// Whose an X resource id is, by the ranges the X server hands out: each
// connection makes its resources with ids of its own base and any bits of
// the one mask the server gives every connection; what the server made
// itself (each screen's root window and default colour map) lies under base
// 0, as if made by a connection of its own; no id has bits above 29.
enum class XIdOwner {
    Nobody,         // 0 (None)
    Server,         // the server's own; PointerRoot (1) among them
    Us,             // made on our connection (ourBase)
    AnotherClient,  // in another connection's range
    NotAnId,        // no connection could have made it
};
XIdOwner OwnerOfXId(uint64_t id, uint32_t ourBase, uint32_t mask);

// Takes every shown top-level window made on the X connection of that
// range of ids (OwnerOfXId) off the screen (withdrawn, as the process itself
// would hide it), through an X connection of this process's own; false
// where none was found or the video driver is not X.
bool WithdrawSdlConnectionWindows(uint32_t idBase, uint32_t idMask);

// From here on, an X error about a window (or other resource) of another
// program is noted and passed over instead of ending the process; errors
// about our own go on to SDL's handler. For the process's life once SDL's
// video runs; nothing on other video drivers.
void TolerateOtherProgramsXErrors();

// True only on an X display where no window manager runs (none names a
// check window on the root that is still there): nobody there acts on SDL's
// request to make a window full screen.
bool SdlDisplayLacksWindowManager(SDL_Window* window);
// The range of resource ids the X server gave the connection the window was
// made on (OwnerOfXId); false where it cannot be read (another video
// driver, X errors not taken in hand yet).
bool SdlXIdRange(SDL_Window* window, uint32_t& base, uint32_t& mask);
// Notes the range of the connection the window was made on as the
// process's own (platform/window/Window.h), for a crash report run to find
// this process's windows by.
void NoteSdlWindowIdRange(SDL_Window* window);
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
// The frame (left, top, right and bottom extents) a window manager puts
// around a window of ours that has not shown yet, as it answers when asked
// (_NET_REQUEST_FRAME_EXTENTS); none where no window manager runs, and a
// title bar of 32 and edges of 4 where it does not answer or does not list
// the request among what it supports (it is not asked then). Asked once per
// process, window manager and kind of window: the answer is kept.
RectI SdlFrameOfHiddenWindow(SDL_Window* window);
// Whether a key is held on the window's display now: 1 held, 0 not, -1
// where that cannot be asked (another video driver, a key known neither by
// its X keycode nor by a keysym of its own). The key goes by its X keycode
// where that is known (xKeycode, not 0), which names the same key on every
// layout; else by the keysym of its SDL key code, which does only for keys
// whose symbol no layout changes (modifiers, arrows, function keys).
int SdlKeyIsDown(SDL_Window* window, unsigned xKeycode, int32_t sdlKey);
// The X keysym of every key the game knows by an SDL key code; 0 for others.
unsigned long X11KeysymOfSdlKey(int32_t sdlKey);
// A key event as the X server sent it, seen (through SDL's system-window
// events) before SDL acts on it. SDL passes on no key let go in a window
// already destroyed, nor one it no longer takes as held; and the modifiers
// it names are those it takes as held when it handles the event: its own
// reading of the keyboard as a window gains the focus reflects the keyboard
// of that moment, ahead of the events still queued, and may have let Alt go
// before the Enter pressed with it arrives.
struct RawKeyEvent {
    bool press = false;
    // The key itself, as the X server numbers it: SDL's scancode is made
    // from it, and it stays the same key whatever the layout, its group
    // and the modifiers held make it type.
    unsigned keycode = 0;
    bool alt = false;    // held as the key went down or up
    bool ctrl = false;
    bool altGr = false;  // the layout's third level (AltGr) held
    // Whether the server repeats the key while it is held: a press of a
    // key it does not repeat is always a new one.
    bool repeats = true;
};
// What key events need of an X display's keyboard beyond the events
// themselves: which keys the server repeats and which modifier AltGr sets.
// Asked of the server at the first key event and again only after the
// server said the keyboard changed (a layout or mapping loaded, repeat
// turned on or off), never at every key.
struct X11KeyboardFacts {
    const void* display = nullptr;  // the connection they were asked on; null: to be asked
    int xkbEventType = -1;          // the XKB extension's events there, -1 without it
    bool repeatOn = true;           // the server repeats held keys at all
    std::bitset<256> repeatingKeys = std::bitset<256>().set();  // by keycode
    unsigned altGrMask = 0;         // the modifier bits of AltGr's key (level three, mode switch)
};
// Has SDL pass on the X server's events; false on another video driver.
bool EnableRawKeyEvents();
// The key event in one of SDL's system-window events; false for any other.
// The server's word that its keyboard changed leaves facts to be asked
// again at the next key.
bool RawKeyEventOf(const SDL_SysWMmsg* message, X11KeyboardFacts& facts, RawKeyEvent& out);
// The keyboard in one of SDL's system-window events: the X server's word of
// which keys were held (by keycode) as a window of ours gained the keyboard
// or the pointer, at that place in the order of its events (KeymapNotify,
// which follows every FocusIn and EnterNotify); false for any other event.
bool KeymapEventOf(const SDL_SysWMmsg* message, std::bitset<256>& held);

// The window made borderless over its whole display, its place before kept
// in before; false when it did not get there.
bool CoverDisplay(SDL_Window* window, SDL_Rect& before);
void UncoverDisplay(SDL_Window* window, const SDL_Rect& before);

// A window that shows a picture scaled by that rule (a full-screen display
// mode of another size than the screen) names the picture's size on the
// window, so that the window's pointer and mouse messages are in the
// picture's pixels. Both presenters place the picture by this rule alone;
// nothing else scales the events.
void SetWindowPictureSize(SDL_Window* window, int width, int height);
// Window pixels to the picture's for such a window; false, the point
// unchanged, for any other.
bool WindowToPicture(SDL_Window* window, int& x, int& y);

class Presenter;
// What shows the software device's primary in an SDL window: the picture
// scaled by that rule straight into the window's own pixels, black bars
// beside it. Called on the thread that presents.
std::unique_ptr<Presenter> CreateSdlPresenter(SDL_Window* window);

} // namespace plat
