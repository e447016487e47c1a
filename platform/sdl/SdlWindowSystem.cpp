// Real windows through SDL2 video. SDL's events become the Windows-numbered
// messages the application's window procedure expects, posted to the window
// they happened in (the main window when SDL names none of ours).
#include "platform/sdl/SdlWindowSystem.h"

#include "platform/gl/GlDevice3D.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlKeyMessages.h"
#include "platform/sdl/SdlNewerCalls.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlWindowManager.h"
#include "platform/sdl/x11/XKeyboard.h"
#include "platform/sdl/x11/XOwnership.h"
#include "platform/surface/Surface.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/window/PointerPlaceMemory.h"
#include "platform/window/QuitRequest.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowCommon.h"
// Xlib's names (None, Window, Status...) after every header of ours.
#include "platform/sdl/x11/Xlib.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {
namespace {

uintptr_t MouseKeyBits(uint32_t sdlButtons, uint16_t mod)
{
    uintptr_t bits = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) bits |= MK_LBUTTON_;
    if (sdlButtons & SDL_BUTTON_RMASK) bits |= MK_RBUTTON_;
    if (sdlButtons & SDL_BUTTON_MMASK) bits |= MK_MBUTTON_;
    if (mod & KMOD_SHIFT) bits |= MK_SHIFT_;
    if (mod & KMOD_CTRL) bits |= MK_CONTROL_;
    return bits;
}

// The process's window system, through which a box finds the main window
// to hand the keyboard back to; made and ended while a box may ask for it.
class SdlWindows;
std::mutex gSdlWindowsMutex;
SdlWindows* gSdlWindows = nullptr;

class SdlWindows final : public WindowSystemBase<WindowSystem> {
public:
    SdlWindows()
    {
        std::lock_guard<std::mutex> lock(gSdlWindowsMutex);
        gSdlWindows = this;
        EnableRawKeyEvents();
    }

    ~SdlWindows() override
    {
        {
            std::lock_guard<std::mutex> lock(gSdlWindowsMutex);
            if (gSdlWindows == this)
                gSdlWindows = nullptr;
        }
        mCore.ForEach([](WindowObject& w) {
            if (w.native) {
                ForgetHeldSdlWindow(static_cast<SDL_Window*>(w.native));
                SDL_DestroyWindow(static_cast<SDL_Window*>(w.native));
            }
            w.native = nullptr;
        });
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool IsHeadless() const override { return false; }

    WindowHandle CreateWindow(const WindowDesc& desc) override
    {
        SDL_Window* native = nullptr;
        // The hidden helper window only receives messages: no SDL window.
        if (!desc.hidden) {
            // Shown only by ShowWindow, so the application places it first.
            Uint32 flags = SDL_WINDOW_HIDDEN;
            if ((desc.style & WS_CAPTION_) != WS_CAPTION_)
                flags |= SDL_WINDOW_BORDERLESS;
            // Made for GL where hardware devices may be used, so the GL
            // device can draw into it; without GL, as a plain window.
            if (HardwareDevicesAllowed())
                native = CreateGlWindow(desc.title.c_str(), desc.x, desc.y, std::max(desc.width, 1),
                                        std::max(desc.height, 1), flags);
            if (!native)
                native = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, std::max(desc.width, 1),
                                          std::max(desc.height, 1), flags);
            if (!native)
                return nullptr;
            // A crash report run finds this process's windows by it.
            NoteSdlWindowIdRange(native);
            NoteHeldSdlWindow(native);
        }
        WindowHandle window = mCore.Create(desc, native);
        if (desc.style & WS_VISIBLE_)
            ShowWindow(window, SW_SHOW_);
        return window;
    }

    void DestroyWindow(WindowHandle window) override
    {
        bool hadCapture = window && mCore.GetCapture() == window;
        void* native = nullptr;
        if (!mCore.BeginDestroy(window, native))
            return;
        if (hadCapture)
            SDL_CaptureMouse(SDL_FALSE);
        if (native) {
            // This SDL keeps a window's renderer, its textures and its
            // buffers after the window is gone: every mode switch, which
            // makes the main window anew, would leave one behind.
            ForgetHeldSdlWindow(static_cast<SDL_Window*>(native));
            if (SDL_Renderer* renderer = SDL_GetRenderer(static_cast<SDL_Window*>(native)))
                SDL_DestroyRenderer(renderer);
            SDL_DestroyWindow(static_cast<SDL_Window*>(native));
        }
    }

    void SetTitle(WindowHandle window, std::string_view title) override
    {
        mCore.Update(window, [&](WindowObject& w) { w.title = title; });
        if (SDL_Window* native = Native(window))
            SDL_SetWindowTitle(native, std::string(title).c_str());
    }

    void ShowWindow(WindowHandle window, int cmd) override
    {
        if (SDL_Window* native = Native(window)) {
            // A renderer attached while the window was hidden may have made
            // the window anew at its first position; put it where it was
            // moved to before it first appears.
            if (cmd != SW_HIDE_ && !(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN)) {
                RectI normal;
                bool known = mCore.Read(window, [&](const WindowObject& w) { normal = w.normal; });
                if (known)
                    SDL_SetWindowPosition(native, normal.left, normal.top);
            }
            switch (cmd) {
            case SW_HIDE_:
                SDL_HideWindow(native);
                break;
            case SW_SHOWNORMAL_:
            case SW_RESTORE_:
                SDL_ShowWindow(native);
                SDL_RestoreWindow(native);
                SDL_RaiseWindow(native);
                break;
            case SW_SHOW_:
                SDL_ShowWindow(native);
                SDL_RaiseWindow(native);
                break;
            case SW_SHOWMAXIMIZED_:
                SDL_ShowWindow(native);
                SDL_MaximizeWindow(native);
                SDL_RaiseWindow(native);
                break;
            case SW_SHOWMINIMIZED_:
            case SW_MINIMIZE_:
                SDL_ShowWindow(native);
                SDL_MinimizeWindow(native);
                break;
            default:
                break;
            }
        }
        // The window manager answers later with events; until then the
        // record says what was asked for.
        mCore.ApplyShow(window, cmd);
        SyncRect(window);
    }

    // The place is the outer one, the window manager's frame included, as
    // the window was made at and as its placement says.
    void MoveWindow(WindowHandle window, int x, int y) override
    {
        SDL_Window* native = Native(window);
        const RectI frame = FrameOf(native);
        // SDL places the client area.
        if (native)
            SDL_SetWindowPosition(native, x + frame.left, y + frame.top);
        mCore.Update(window, [&](WindowObject& w) {
            int width = w.normal.right - w.normal.left;
            int height = w.normal.bottom - w.normal.top;
            w.normal = RectI{x, y, x + width, y + height};
            if (w.showState == SW_SHOWNORMAL_)
                w.onScreen = RectI{x + frame.left, y + frame.top, x + width - frame.right, y + height - frame.bottom};
        });
    }

    bool GetWindowPlacement(WindowHandle window, WindowPlacement& out) const override
    {
        // The frame may have come after the window last moved.
        SyncRect(window);
        return mCore.Read(window, [&](const WindowObject& w) {
            out.showCmd = w.showState;
            out.normalPosition = w.normal;
        });
    }

    // Keyboard focus follows the window manager's activation of our window.
    void SetFocus(WindowHandle) override {}

    void SetForegroundWindow(WindowHandle window) override
    {
        if (!mCore.IsLive(window))
            return;
        if (SDL_Window* native = Native(window))
            SDL_RaiseWindow(native);
        mCore.SetActive(window);
    }

    void SetCapture(WindowHandle window) override
    {
        if (!mCore.IsLive(window))
            return;
        mCore.SetCapture(window);
        if (Native(window) && IsMainThread())
            SDL_CaptureMouse(SDL_TRUE);
    }

    void ReleaseCapture() override
    {
        mCore.SetCapture(nullptr);
        if (IsMainThread())
            SDL_CaptureMouse(SDL_FALSE);
    }

    // Other threads (the cursor thread) get the position the main thread
    // last saw, which every mouse move refreshes; SDL's video calls belong
    // to the thread that pumps events.
    bool GetCursorPos(PointI& out) const override
    {
        if (IsMainThread())
            mCore.SetCursor(PointerNow());
        out = mCore.GetCursor();
        return true;
    }

    int GetSystemMetric(int index) const override
    {
        switch (index) {
        case SM_CXSCREEN_:
        case SM_CYSCREEN_: {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
                return 0;
            return index == SM_CXSCREEN_ ? mode.w : mode.h;
        }
        case SM_CXFULLSCREEN_: {
            RectI work = GetWorkArea();
            return work.right - work.left;
        }
        case SM_CYFULLSCREEN_: {
            RectI work = GetWorkArea();
            return work.bottom - work.top;
        }
        default:
            return 0;  // SM_TABLETPC among them: no tablet here
        }
    }

    RectI GetWorkArea() const override
    {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(0, &r) != 0)
            return RectI{};
        return RectI{r.x, r.y, r.x + r.w, r.y + r.h};
    }

    bool PeekMessage(Message& out) override
    {
        if (IsMainThread())
            Pump();
        return mCore.Take(out);
    }

    SDL_Window* MainNative() const { return Native(mCore.MainWindow()); }
    std::bitset<256> KeysDown() const { return mKeyboard.KeysDown(); }

private:
    // Over one of SDL's windows the pointer is where that window's events
    // put it: SDL's global position is a cache that some X servers refresh
    // only on a button press. A window that shows its picture scaled (a
    // full-screen display mode of another size) is addressed in the
    // picture's pixels, as the mouse messages are and as a screen of that
    // mode would be.
    static PointI PointerNow()
    {
        SDL_Window* over = SDL_GetMouseFocus();
        if (over == nullptr) {
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            return PointI{x, y};
        }
        int left = 0, top = 0, x = 0, y = 0;
        SDL_GetWindowPosition(over, &left, &top);
        SDL_GetMouseState(&x, &y);
        WindowToPicture(over, x, y);
        return PointI{left + x, top + y};
    }

    SDL_Window* Native(WindowHandle window) const
    {
        SDL_Window* native = nullptr;
        mCore.Read(window, [&](const WindowObject& w) { native = static_cast<SDL_Window*>(w.native); });
        return native;
    }

    // A window SDL no longer knows is gone: what SDL still says for it (the
    // release of every held key and the focus lost as it is destroyed)
    // reaches no window, as messages to a destroyed window reach none.
    bool Gone(Uint32 windowId) const { return windowId != 0 && SDL_GetWindowFromID(windowId) == nullptr; }

    WindowHandle Target(Uint32 windowId) const { return SdlEventTarget(mCore, windowId); }

    // The frame a window manager put around the window's client area, as
    // SDL knows it: the extents left, top, right and bottom; none before
    // the window was first shown, and none where no window manager runs.
    static RectI FrameOf(SDL_Window* native)
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (native == nullptr || !(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) ||
            SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) != 0)
            return RectI{};
        return RectI{left, top, right, bottom};
    }

    // The window's place as SDL knows it: the client area on the screen,
    // and the outer rectangle (the frame's) that the normal place is,
    // which follows only while the window is neither minimised nor
    // maximised. SDL's own position is the client area's; taking it for
    // the outer one would move the window by its frame at every remaking.
    void SyncRect(WindowHandle window) const
    {
        SDL_Window* native = Native(window);
        if (!native || !IsMainThread())
            return;
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(native, &x, &y);
        SDL_GetWindowSize(native, &width, &height);
        const RectI r{x, y, x + width, y + height};
        const RectI frame = FrameOf(native);
        const RectI outer{r.left - frame.left, r.top - frame.top, r.right + frame.right, r.bottom + frame.bottom};
        mCore.Update(window, [&](WindowObject& w) {
            w.onScreen = r;
            if (w.showState == SW_SHOWNORMAL_)
                w.normal = outer;
        });
    }

    void SetShowState(WindowHandle window, int state)
    {
        mCore.Update(window, [&](WindowObject& w) { w.showState = state; });
    }

    intptr_t ClientSize(WindowHandle window) const
    {
        int width = 0, height = 0;
        if (SDL_Window* native = Native(window))
            SDL_GetWindowSize(native, &width, &height);
        return MakeLParam(width, height);
    }

    void Pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Translate(e);
        mKeyboard.Settle();
    }

    void Translate(const SDL_Event& e)
    {
        if (mKeyboard.Take(e, Gone(WindowIdOf(e))))
            return;
        switch (e.type) {
        case SDL_QUIT:
            // Told to the main window as it is taken, whichever window is
            // the main one by then; remembered until there is one.
            RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_MOUSEMOTION: {
            mCore.SetCursor(PointerNow());
            SDL_Window* native = SDL_GetWindowFromID(e.motion.windowID);
            // A window made or moved under the resting pointer reports it
            // too, at another point of the picture: no move of the player's.
            // The window's place is SDL's cached one, no question to the
            // display. A button's own message carries its place.
            PointI onScreen{e.motion.x, e.motion.y};
            if (native != nullptr) {
                int left = 0, top = 0;
                SDL_GetWindowPosition(native, &left, &top);
                onScreen.x += left;
                onScreen.y += top;
            }
            if (!mPointerPlace.MovedTo(onScreen))
                break;
            int x = e.motion.x, y = e.motion.y;
            WindowToPicture(native, x, y);
            mCore.Post(Target(e.motion.windowID), WM_MOUSEMOVE_,
                       MouseKeyBits(e.motion.state, static_cast<uint16_t>(SDL_GetModState())), MakeLParam(x, y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TranslateButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            TranslateWheel(e.wheel);
            break;
        default:
            break;
        }
    }

    static Uint32 WindowIdOf(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        default: return 0;
        }
    }

    void TranslateWindowEvent(const SDL_WindowEvent& we)
    {
        WindowHandle w = Target(we.windowID);
        if (!w)
            return;
        switch (we.event) {
        case SDL_WINDOWEVENT_CLOSE:
            mCore.Post(w, WM_CLOSE_, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mKeyboard.FocusGained(we.windowID);
            mCore.SetActive(w);
            mCore.Post(w, WM_ACTIVATEAPP_, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (mCore.GetActive() == w)
                mCore.SetActive(nullptr);
            mCore.Post(w, WM_ACTIVATEAPP_, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            SetShowState(w, SW_SHOWMINIMIZED_);
            mCore.Post(w, WM_SIZE_, SIZE_MINIMIZED_, ClientSize(w));
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            SetShowState(w, SW_SHOWMAXIMIZED_);
            SyncRect(w);
            mCore.Post(w, WM_SIZE_, SIZE_MAXIMIZED_, ClientSize(w));
            break;
        case SDL_WINDOWEVENT_RESTORED:
            SetShowState(w, SW_SHOWNORMAL_);
            SyncRect(w);
            mCore.Post(w, WM_SIZE_, SIZE_RESTORED_, ClientSize(w));
            break;
        case SDL_WINDOWEVENT_MOVED:
            SyncRect(w);
            mCore.Post(w, WM_MOVE_, 0, MakeLParam(we.data1, we.data2));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            SyncRect(w);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            mCore.Invalidate(w);
            break;
        default:
            break;
        }
    }

    void TranslateButton(const SDL_MouseButtonEvent& be)
    {
        uint32_t downMsg, upMsg, dblMsg;
        switch (be.button) {
        case SDL_BUTTON_LEFT:
            downMsg = WM_LBUTTONDOWN_, upMsg = WM_LBUTTONUP_, dblMsg = WM_LBUTTONDBLCLK_;
            break;
        case SDL_BUTTON_RIGHT:
            downMsg = WM_RBUTTONDOWN_, upMsg = WM_RBUTTONUP_, dblMsg = WM_RBUTTONDBLCLK_;
            break;
        case SDL_BUTTON_MIDDLE:
            downMsg = WM_MBUTTONDOWN_, upMsg = WM_MBUTTONUP_, dblMsg = WM_MBUTTONDBLCLK_;
            break;
        default:
            return;
        }
        bool down = be.type == SDL_MOUSEBUTTONDOWN;
        // Without a window manager a click gives no window the keyboard;
        // the game's window takes it, as a window manager would give it.
        if (down) {
            SDL_Window* clicked = SDL_GetWindowFromID(be.windowID);
            if (clicked != nullptr && SDL_GetKeyboardFocus() != clicked && mCore.FindByNative(clicked) &&
                SdlDisplayLacksWindowManager(clicked))
                SDL_SetWindowInputFocus(clicked);
        }
        // Kept from the events themselves: SDL's current state may already
        // be ahead of the event being translated.
        if (down)
            mButtons |= SDL_BUTTON(be.button);
        else
            mButtons &= ~SDL_BUTTON(be.button);
        uint32_t message = !down ? upMsg : (be.clicks == 2 ? dblMsg : downMsg);
        int x = be.x, y = be.y;
        WindowToPicture(SDL_GetWindowFromID(be.windowID), x, y);
        mCore.Post(Target(be.windowID), message, MouseKeyBits(mButtons, static_cast<uint16_t>(SDL_GetModState())),
                   MakeLParam(x, y));
    }

    void TranslateWheel(const SDL_MouseWheelEvent& we)
    {
        int notches = we.direction == SDL_MOUSEWHEEL_FLIPPED ? -we.y : we.y;
        if (notches == 0)
            return;
        uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * 120));
        uintptr_t wparam = static_cast<uintptr_t>(delta << 16)
                           | MouseKeyBits(mButtons, static_cast<uint16_t>(SDL_GetModState()));
        // Like Windows, the wheel's position is given in screen coordinates.
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        mCore.Post(Target(we.windowID), WM_MOUSEWHEEL_, wparam, MakeLParam(x, y));
    }

    uint32_t mButtons = 0;
    // Where on the screen the last move told of left the pointer.
    PointerPlaceMemory mPointerPlace;
    // The keyboard's events, and what the application was told of it.
    SdlKeyMessages mKeyboard{mCore};
};

#if defined(SDL_VIDEO_DRIVER_X11)
// When the X server goes away, Xlib's own handler calls exit(), whose
// static destructors then ask SDL to close the window over the dead
// connection, and that waits for a reply for ever at full speed. The game
// can do nothing more on a lost display, and every file it writes is
// written beside and renamed, so it leaves at once instead.
int LeaveOnLostDisplay(Display* /*display*/)
{
    EndProcessAtOnce(1, "catgame: the connection to the display was lost\n");
}
#endif

// The handler is set in the Xlib SDL has in the process; other video
// drivers have no such handler.
void HandleLostX11Display()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    const XlibCalls* x = SdlXlib();
    if (x != nullptr && x->setIOErrorHandler != nullptr)
        x->setIOErrorHandler(LeaveOnLostDisplay);
#endif
}

} // namespace

WindowHandle SdlEventTarget(const WindowCore& core, uint32_t windowId)
{
    if (WindowHandle w = core.FindByNative(SDL_GetWindowFromID(windowId)))
        return w;
    return core.MainWindow();
}

SDL_Window* SdlMainWindow()
{
    std::lock_guard<std::mutex> lock(gSdlWindowsMutex);
    return gSdlWindows != nullptr ? gSdlWindows->MainNative() : nullptr;
}

std::bitset<256> SdlKeysHeldForTheApplication()
{
    std::lock_guard<std::mutex> lock(gSdlWindowsMutex);
    return gSdlWindows != nullptr ? gSdlWindows->KeysDown() : std::bitset<256>();
}

std::unique_ptr<WindowSystem> CreateSdlWindowSystem()
{
    if (IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return nullptr;
    // A closed window is a WM_CLOSE for the application to act on, not a
    // second quit request on top of it.
    SdlTakeWindowClosesAsCloses();
    // The click that activates the window reaches it too, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (InitSdlVideo() != 0)
        return nullptr;
    // Without a display SDL falls back to its off-screen driver by itself;
    // that is no window anyone could see, so the headless back end serves.
    if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()) || SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    HandleLostX11Display();
    SDL_StartTextInput();
    return std::make_unique<SdlWindows>();
}

namespace {
constexpr const char* kPictureSizeKey = "catgame.picture-size";
} // namespace

void SetWindowPictureSize(SDL_Window* window, int width, int height)
{
    const uintptr_t packed = (static_cast<uintptr_t>(width & 0xFFFF) << 16) | static_cast<uintptr_t>(height & 0xFFFF);
    SDL_SetWindowData(window, kPictureSizeKey, reinterpret_cast<void*>(packed));
}

bool WindowToPicture(SDL_Window* window, int& x, int& y)
{
    if (window == nullptr)
        return false;
    const auto packed = reinterpret_cast<uintptr_t>(SDL_GetWindowData(window, kPictureSizeKey));
    const int pictureWidth = static_cast<int>(packed >> 16);
    const int pictureHeight = static_cast<int>(packed & 0xFFFF);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return false;
    const PictureRect r = LetterboxRect(windowWidth, windowHeight, pictureWidth, pictureHeight);
    if (r.width <= 0 || r.height <= 0)
        return false;
    x = static_cast<int>(std::floor(static_cast<float>(x - r.x) * static_cast<float>(pictureWidth) /
                                    static_cast<float>(r.width)));
    y = static_cast<int>(std::floor(static_cast<float>(y - r.y) * static_cast<float>(pictureHeight) /
                                    static_cast<float>(r.height)));
    return true;
}

} // namespace plat
