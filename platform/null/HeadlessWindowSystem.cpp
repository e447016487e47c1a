// Windows as plain records on a screen that exists only in numbers. Tests
// drive it: they set the screen, the cursor and the active window, and hand
// in messages as if a user had acted.
#include "platform/window/WindowCommon.h"

#include <atomic>

namespace plat {
namespace {

// A typical small desktop, with a task bar of 40 pixels at the bottom.
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
// The bottom edge is 768 - 40 = 728. It is written out here, so a change to the default screen
// size has to be made in this rectangle too.
constexpr RectI kDefaultWorkArea{0, 0, 1024, 728};
// SM_CYFULLSCREEN leaves out a caption bar of this height, as Windows does.
constexpr int kCaptionHeight = 23;

// Keeps window records, the cursor, activation, capture and the message queue in mCore, and only
// the screen's numbers in this class. The calls the program makes and those a test makes meet in
// that core: a message handed to InjectMessage comes out of PeekMessage.
class HeadlessWindows final : public WindowSystemBase<HeadlessWindowSystem> {
public:
    bool IsHeadless() const override { return true; }

    WindowHandle CreateWindow(const WindowDesc& desc) override
    {
        WindowHandle window = mCore.Create(desc, nullptr);
        if (desc.style & WS_VISIBLE_)
            mCore.ApplyShow(window, SW_SHOW_);
        return window;
    }

    void DestroyWindow(WindowHandle window) override
    {
        // BeginDestroy hands back the native window here; it is dropped, since windows are created
        // with a null one.
        void* native = nullptr;
        mCore.BeginDestroy(window, native);
    }

    void SetTitle(WindowHandle window, std::string_view title) override
    {
        mCore.Update(window, [&](WindowObject& w) { w.title = title; });
    }

    void ShowWindow(WindowHandle window, int cmd) override
    {
        // Must come before the update below, which reads the new showState to choose the
        // rectangle.
        mCore.ApplyShow(window, cmd);
        // Fetched before the update, so the screen mutex is not held while the core works on the
        // record.
        RectI work = GetWorkArea();
        mCore.Update(window, [&](WindowObject& w) {
            w.onScreen = w.showState == SW_SHOWMAXIMIZED_ ? work : w.normal;
        });
    }

    void MoveWindow(WindowHandle window, int x, int y) override
    {
        mCore.Update(window, [&](WindowObject& w) {
            // Moving keeps the size: {10, 20, 110, 70} moved to 200, 300 becomes {200, 300, 300,
            // 350}.
            int width = w.normal.right - w.normal.left;
            int height = w.normal.bottom - w.normal.top;
            w.normal = RectI{x, y, x + width, y + height};
            // A maximized window stays where it is on screen; the new place is kept in normal and
            // used when it is shown unmaximized.
            if (w.showState != SW_SHOWMAXIMIZED_)
                w.onScreen = w.normal;
        });
    }

    bool GetWindowPlacement(WindowHandle window, WindowPlacement& out) const override
    {
        return mCore.Read(window, [&](const WindowObject& w) {
            out.showCmd = w.showState;
            out.normalPosition = w.normal;
        });
    }

    // Focus has no record of its own here; activation is what tests observe.
    void SetFocus(WindowHandle) override {}
    // Does the same as the test's SetActiveWindow: the request is not refused in favour of another
    // window.
    void SetForegroundWindow(WindowHandle window) override { mCore.SetActive(window); }

    void SetCapture(WindowHandle window) override { mCore.SetCapture(window); }
    // Releasing is capturing with no window.
    void ReleaseCapture() override { mCore.SetCapture(nullptr); }

    bool GetCursorPos(PointI& out) const override
    {
        out = mCore.GetCursor();
        return true;
    }

    int GetSystemMetric(int index) const override
    {
        // The full-screen metrics follow the work area, not the screen: by default 1024 wide and
        // 728 - 0 - 23 = 705 high. An index not listed gives 0.
        RectI work = GetWorkArea();
        switch (index) {
        case SM_CXSCREEN_: return mScreenWidth.load();
        case SM_CYSCREEN_: return mScreenHeight.load();
        case SM_CXFULLSCREEN_: return work.right - work.left;
        case SM_CYFULLSCREEN_: return work.bottom - work.top - kCaptionHeight;
        case SM_TABLETPC_: return mTabletPc.load() ? 1 : 0;
        default: return 0;
        }
    }

    RectI GetWorkArea() const override
    {
        std::lock_guard<std::mutex> lock(mScreenMutex);
        return mWorkArea;
    }

    bool PeekMessage(Message& out) override { return mCore.Take(out); }

    void SetScreenSize(int width, int height) override
    {
        // The work area does not follow, so a test that changes the screen size sets the area as
        // well if it needs the two to agree.
        mScreenWidth = width;
        mScreenHeight = height;
    }
    void SetWorkArea(RectI area) override
    {
        std::lock_guard<std::mutex> lock(mScreenMutex);
        mWorkArea = area;
    }
    void SetTabletPc(bool tablet) override { mTabletPc = tablet; }
    void SetCursorPos(PointI screen) override { mCore.SetCursor(screen); }
    void SetActiveWindow(WindowHandle window) override { mCore.SetActive(window); }
    void InjectMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        mCore.Post(window, message, wParam, lParam);
    }

private:
    std::atomic<int> mScreenWidth{kDefaultScreenWidth};
    std::atomic<int> mScreenHeight{kDefaultScreenHeight};
    std::atomic<bool> mTabletPc{false};
    // Guards mWorkArea, whose four edges must be read together; the other screen values are single
    // atomics.
    mutable std::mutex mScreenMutex;
    RectI mWorkArea = kDefaultWorkArea;
};

} // namespace

std::unique_ptr<WindowSystem> CreateHeadlessWindowSystem()
{
    return std::make_unique<HeadlessWindows>();
}

} // namespace plat
