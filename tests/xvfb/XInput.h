#pragma once
// The X server's own input, made with the XTest extension: the pointer moved
// and buttons and keys pressed as a player's hand would, so they reach the
// game the way real input does (through SDL and the window procedure). The
// X headers stay in XInput.cpp: their macros (None, Bool, Status) would
// collide with the game's names.
#include <memory>
#include <string>

namespace xinput {

class XInput {
public:
    // A connection of its own to the display SDL uses ($DISPLAY).
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // False without a display or without the XTest extension.
    bool Usable() const;

    // Every call returns once the X server has acted on it.
    void MovePointer(int screenX, int screenY);
    void Button(int button, bool down);  // 1 left, 2 middle, 3 right
    // Keys by their X names: "Return", "Alt_L", "space".
    void Key(const char* keysymName, bool down);
    // A key by its place on the keyboard, as XKB names it ("RALT", "AE01"),
    // whatever the layout puts there.
    void KeyAt(const char* xkbKeyName, bool down);
    // Held keys repeated by the X server as on a player's desktop, the first
    // repeat after delayMs; or, with on false, not repeated at all, as every
    // XInput leaves the test's own server.
    void RepeatKeys(bool on, int delayMs);
    // The keyboard given to no window, as X leaves it when the window that
    // had it goes.
    void FocusNowhere();
    // The keyboard's layout group locked, as a player's switch between the
    // layouts of the desktop does: 0 the first layout, 1 the second.
    void LockGroup(int group);
    // The keyboard given to this X window, as a program asks for it.
    void GiveKeyboard(unsigned long window);
    // A window of this connection (another program to the game) with this
    // title, shown at the place given and given the keyboard, as a program
    // the player turned to takes it; the keyboard reverts to the root when
    // it goes. 0 where it could not be made.
    unsigned long ShowFocusedWindow(const char* title, int screenX, int screenY);
    // A window gone: one of this connection's, or another program's taken
    // away as `xdotool windowclose` takes it.
    void CloseWindow(unsigned long window);
    // A window of this connection says that it belongs to that process
    // (_NET_WM_PID), naming no machine: what any program may say.
    void ClaimProcess(unsigned long window, long process);

    // The client area of the first viewable window with this title, in
    // screen pixels; false while there is none.
    bool FindWindow(const char* title, int& screenX, int& screenY, int& width, int& height);

    // The X window of the first viewable window with this title; 0 while
    // there is none.
    unsigned long ViewableWindow(const char* title);
    // The X window the keyboard is given to (0 for none, 1 for the one
    // under the pointer).
    unsigned long FocusWindow();

    // A window's number, title and process, for messages.
    std::string DescribeWindow(unsigned long window);

    // Whether the window X gives the keyboard to is the first viewable
    // window with this title.
    bool HasFocus(const char* title);

    // Whether a window manager runs on the display (it has named its
    // check window on the root, as window managers do).
    bool WindowManagerRuns();

    // The clipboard's text as its owner hands it to a window of this
    // connection; false when nobody owns the clipboard or no answer came
    // within half a minute.
    bool ReadClipboard(std::string& text);
    // Asks the clipboard's owner for its text for a window of this
    // connection that is gone before the owner can answer, as a program
    // that quits in the middle of a paste leaves it; false when nobody owns
    // the clipboard.
    bool AskClipboardForAGoneWindow();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Whether an X connection (a Display*) is one of XInput's: an error that
// comes back on it (a window gone while it was looked at) is no failure of
// a test, and is passed over.
bool IsInputConnection(const void* display);

} // namespace xinput
