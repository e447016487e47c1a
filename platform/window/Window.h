#pragma once
// Windows and the message queue. The application sees its windows as it did
// on Windows: handles, styles, placement, timers, capture, and one queue of
// Windows-numbered messages that it pumps and dispatches to its own window
// procedure. Two back ends: SDL (a real window) and headless (records only,
// driven by tests).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

struct WindowObject;                      // owned by the window system
using WindowHandle = WindowObject*;

// Message numbers as Windows numbers them; demo files and game logic rely on it.
enum : uint32_t {
    WM_NULL_ = 0x0000,
    WM_DESTROY_ = 0x0002,
    WM_MOVE_ = 0x0003,
    WM_SIZE_ = 0x0005,
    WM_ENABLE_ = 0x000A,
    WM_PAINT_ = 0x000F,
    WM_CLOSE_ = 0x0010,
    WM_QUERYOPEN_ = 0x0013,
    WM_ERASEBKGND_ = 0x0014,
    WM_SYSCOLORCHANGE_ = 0x0015,
    WM_ENDSESSION_ = 0x0016,
    WM_ACTIVATEAPP_ = 0x001C,
    WM_SETCURSOR_ = 0x0020,
    WM_DISPLAYCHANGE_ = 0x007E,
    WM_NCLBUTTONDOWN_ = 0x00A1,
    WM_KEYDOWN_ = 0x0100,
    WM_KEYUP_ = 0x0101,
    WM_CHAR_ = 0x0102,
    WM_SYSKEYDOWN_ = 0x0104,
    WM_SYSKEYUP_ = 0x0105,
    WM_SYSCHAR_ = 0x0106,
    WM_SYSCOMMAND_ = 0x0112,
    WM_TIMER_ = 0x0113,
    WM_MOUSEMOVE_ = 0x0200,
    WM_LBUTTONDOWN_ = 0x0201,
    WM_LBUTTONUP_ = 0x0202,
    WM_LBUTTONDBLCLK_ = 0x0203,
    WM_RBUTTONDOWN_ = 0x0204,
    WM_RBUTTONUP_ = 0x0205,
    WM_RBUTTONDBLCLK_ = 0x0206,
    WM_MBUTTONDOWN_ = 0x0207,
    WM_MBUTTONUP_ = 0x0208,
    WM_MBUTTONDBLCLK_ = 0x0209,
    WM_MOUSEWHEEL_ = 0x020A,
};

// WM_SIZE wparam values.
enum : uintptr_t { SIZE_RESTORED_ = 0, SIZE_MINIMIZED_ = 1, SIZE_MAXIMIZED_ = 2 };
// Mouse-key state bits carried in the wparam of mouse messages.
enum : uintptr_t { MK_LBUTTON_ = 0x1, MK_RBUTTON_ = 0x2, MK_SHIFT_ = 0x4, MK_CONTROL_ = 0x8, MK_MBUTTON_ = 0x10 };
// WM_SYSCOMMAND codes the application looks at.
enum : uintptr_t { SC_SCREENSAVE_ = 0xF140, SC_MONITORPOWER_ = 0xF170 };

// Window styles (the values the window placement arithmetic uses).
enum : uint32_t {
    WS_POPUP_ = 0x80000000u,
    WS_VISIBLE_ = 0x10000000u,
    WS_CLIPCHILDREN_ = 0x02000000u,
    WS_CAPTION_ = 0x00C00000u,
    WS_SYSMENU_ = 0x00080000u,
    WS_MINIMIZEBOX_ = 0x00020000u,
    WS_MAXIMIZEBOX_ = 0x00010000u,
    WS_EX_TOPMOST_ = 0x00000008u,
};

// ShowWindow commands and placement show states.
enum : int {
    SW_HIDE_ = 0,
    SW_SHOWNORMAL_ = 1,
    SW_SHOWMINIMIZED_ = 2,
    SW_SHOWMAXIMIZED_ = 3,
    SW_SHOW_ = 5,
    SW_MINIMIZE_ = 6,
    SW_RESTORE_ = 9,
};

// System metrics the application asks for.
enum : int {
    SM_CXSCREEN_ = 0,
    SM_CYSCREEN_ = 1,
    SM_CXFULLSCREEN_ = 16,
    SM_CYFULLSCREEN_ = 17,
    SM_TABLETPC_ = 86,
};

struct PointI {
    int x = 0;
    int y = 0;
};

struct RectI {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// lparam packing of two signed 16-bit words, as mouse messages carry them.
inline intptr_t MakeLParam(int lo, int hi)
{
    return static_cast<intptr_t>(static_cast<uint32_t>((static_cast<uint32_t>(hi) & 0xFFFFu) << 16 | (static_cast<uint32_t>(lo) & 0xFFFFu)));
}
inline int LoWordSigned(intptr_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu); }
inline int HiWordSigned(intptr_t v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFFu); }

struct WindowDesc {
    std::string className;   // "MainWindow" or "InvisWindow"
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0;        // outer position
    int width = 0, height = 0;  // outer size
    bool hidden = false;     // a window that is never shown (the hidden second window)
};

struct WindowPlacement {
    int showCmd = SW_SHOWNORMAL_;
    RectI normalPosition;    // outer rectangle when neither minimised nor maximised
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool IsHeadless() const = 0;

    virtual WindowHandle CreateWindow(const WindowDesc& desc) = 0;
    // Queues WM_DESTROY for the window first, so the procedure sees it, then
    // frees it once that message was taken; later messages to it are dropped.
    virtual void DestroyWindow(WindowHandle window) = 0;
    virtual bool IsWindow(WindowHandle window) const = 0;

    virtual void SetUserData(WindowHandle window, void* data) = 0;
    virtual void* GetUserData(WindowHandle window) const = 0;
    virtual void SetTitle(WindowHandle window, std::string_view title) = 0;

    virtual void ShowWindow(WindowHandle window, int cmd) = 0;
    virtual bool IsVisible(WindowHandle window) const = 0;
    virtual void MoveWindow(WindowHandle window, int x, int y) = 0;  // outer position
    virtual bool GetWindowPlacement(WindowHandle window, WindowPlacement& out) const = 0;
    virtual RectI GetClientRectOnScreen(WindowHandle window) const = 0;

    virtual WindowHandle GetActiveWindow() const = 0;
    virtual void SetFocus(WindowHandle window) = 0;
    virtual void SetForegroundWindow(WindowHandle window) = 0;

    virtual void SetCapture(WindowHandle window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual WindowHandle GetCapture() const = 0;

    // Screen coordinates.
    virtual bool GetCursorPos(PointI& out) const = 0;
    virtual WindowHandle WindowFromPoint(PointI screen) const = 0;
    PointI ScreenToClient(WindowHandle window, PointI p) const;
    PointI ClientToScreen(WindowHandle window, PointI p) const;

    virtual int GetSystemMetric(int index) const = 0;
    virtual RectI GetWorkArea() const = 0;
    // Outer rectangle for a client rectangle with the given style; a window
    // manager draws any frame outside the client area here, so the two are
    // the same.
    virtual RectI AdjustWindowRect(RectI client, uint32_t style) const = 0;

    // A timer posts WM_TIMER (wparam = id) to the window every period; like
    // Windows, at most one timer message per timer waits in the queue.
    virtual bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(WindowHandle window, uintptr_t id) = 0;

    // Removes the oldest waiting message; false when none waits. Pumps the
    // back end's own events first. A request to end the program
    // (platform/window/QuitRequest.h) comes first, as WM_CLOSE to the main
    // window.
    virtual bool PeekMessage(Message& out) = 0;
    virtual void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

    // A message number shared by every process that registers the same name
    // (0xC000 to 0xFFFF), and a broadcast of it to the main windows of all
    // processes of this user that registered it, this one included.
    virtual uint32_t RegisterWindowMessage(std::string_view name) = 0;
    virtual void BroadcastMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// The process-wide window system, made by the process's back end
// (platform/Backend.h) at first use. Tests install their own.
WindowSystem& GetWindowSystem();
void SetWindowSystem(std::unique_ptr<WindowSystem> system);
std::unique_ptr<WindowSystem> CreateHeadlessWindowSystem();
// Null when SDL cannot open a display.
std::unique_ptr<WindowSystem> CreateSdlWindowSystem();

// The ids the window system hands one connection to make its windows with
// (X: a base, and any bits of a mask the server gives every connection).
// Empty (mask 0) where none is known.
struct WindowIdRange {
    uint32_t base = 0;
    uint32_t mask = 0;
    bool Empty() const { return mask == 0; }
};
// The range of this process's connection, noted by the back end as it
// makes a window there. Safe inside a fault: it only reads what was noted.
void NoteOwnWindowIdRange(WindowIdRange range);
WindowIdRange OwnWindowIdRange();

// Takes every shown top-level window made on another connection (a
// process that cannot do it itself: its own connection may be what
// faulted) off the screen, as that process hiding them would, through a
// connection of this process's own to the window system. Only the windows
// whose ids lie in that connection's range: no other program's, whatever
// it says of itself. False where the back end has no windows or none was
// found.
bool WithdrawWindowsOfConnection(WindowIdRange range);

// What a test drives on the headless back end.
class HeadlessWindowSystem : public WindowSystem {
public:
    virtual void SetScreenSize(int width, int height) = 0;
    virtual void SetWorkArea(RectI area) = 0;
    virtual void SetTabletPc(bool tablet) = 0;
    virtual void SetCursorPos(PointI screen) = 0;
    virtual void SetActiveWindow(WindowHandle window) = 0;
    // Messages a test hands in as if the user had acted.
    virtual void InjectMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

} // namespace plat
