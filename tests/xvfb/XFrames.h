#pragma once
// What the X server says of a window's frame and of the keyboard's focus,
// asked on a connection of its own. The X headers stay in XFrames.cpp, as
// in XInput.cpp.

struct SDL_Window;

namespace xframes {

// The size of SDL's first display (the virtual X server's screen); 0 x 0
// where SDL has none.
void ScreenSize(int& width, int& height);

// Whether that screen is width x height: the real-window tests about one
// screen shape skip on the others.
bool ScreenIs(int width, int height);

// The X window of an SDL window; 0 on another video driver.
unsigned long XWindowOf(SDL_Window* window);

// The X connection an SDL window was made on (SDL's one connection for all
// its windows); null on another video driver.
void* XConnectionOf(SDL_Window* window);
// How many requests this process has sent on that connection so far, read
// from any thread.
unsigned long RequestsSent(void* connection);

// The rectangle on the screen of the window's outermost ancestor below the
// root: the frame a window manager put around it, or the window itself
// where none did. False when the window is not there.
bool OuterRect(unsigned long window, int& x, int& y, int& width, int& height);

// The keyboard given to whichever window the pointer is over, as an X
// server starts.
void FocusFollowsPointer();

// Ends the X connection of the program that shows a top-level window with
// this title, unless it is this process (by the window's _NET_WM_PID): how
// a test gets rid of another program's window that input cannot close.
// False when there is no such window.
bool EndOtherClientWithWindow(const char* title);

} // namespace xframes
