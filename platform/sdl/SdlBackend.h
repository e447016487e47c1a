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

// The SDL window of the application's main window; null while there is
// none.
SDL_Window* SdlMainWindow();

class FormModel;
// The form in an SDL window of its own, drawn by us, until it is done; false
// when no window could be made. Main thread only: it reads the event queue
// the main loop reads (platform/system/Thread.h, RunOnMainThread).
bool RunSdlForm(FormModel& form);

// Takes every shown top-level window of that process of this machine off
// the screen (withdrawn, as the process itself would hide it), through an X
// connection of this process's own; false where none was found or the
// video driver is not X.
bool WithdrawSdlProcessWindows(int process);

// From here on, an X error about a window (or other resource) of another
// program is noted and passed over instead of ending the process; errors
// about our own go on to SDL's handler. For the process's life once SDL's
// video runs; nothing on other video drivers.
void TolerateOtherProgramsXErrors();

// True only on an X display where no window manager runs (none names a
// check window on the root that is still there): nobody there acts on SDL's
// request to make a window full screen.
bool SdlDisplayLacksWindowManager(SDL_Window* window);
// Gives the window the keyboard, as the X server has it, where nobody else
// hands it out (no window manager runs): from any window when
// fromAnyWindow, else only from nobody and from the owner (the window that
// had it before). A window not yet viewable cannot have it. Whether the
// window has the keyboard now, as the server answers.
bool SdlTakeKeyboard(SDL_Window* window, SDL_Window* owner, bool fromAnyWindow);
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
