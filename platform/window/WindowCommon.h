#pragma once
// What both window back ends share: the window records, the message queue
// with its timers and paint requests, the active and capture windows, and the
// registered messages with their cross-process broadcast. A back end adds only
// what its own windows need (an SDL window, a fake screen).
//
// The cursor thread asks for the cursor and the main window's client origin
// while the main thread pumps, destroys and recreates windows, so every record
// is read and written under one lock, and a handle is only ever compared,
// never followed, until it was found among the live records.
#include "platform/window/Window.h"
#include "platform/posix/BroadcastChannel.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace plat {

struct WindowObject {
    std::string className;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    RectI normal;                  // outer rectangle in the normal state
    RectI onScreen;                // where the window is now (outer == client here)
    int showState = SW_SHOWNORMAL_;  // SW_SHOWNORMAL_, SW_SHOWMINIMIZED_ or SW_SHOWMAXIMIZED_
    bool visible = false;
    bool neverShown = false;       // the hidden helper window: never on screen
    bool destroying = false;       // WM_DESTROY waits; freed once it was taken
    bool needsPaint = false;
    uint64_t zOrder = 0;           // higher is nearer the viewer
    void* userData = nullptr;
    void* native = nullptr;        // the back end's own window (SDL_Window*), if any
};

class WindowCore {
public:
    WindowCore();
    ~WindowCore();
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    WindowHandle Create(const WindowDesc& desc, void* native);
    // Forgets the window everywhere, drops what waits for it and queues its
    // WM_DESTROY. Returns false for a handle that is not a live window; on
    // success `native` receives the back end's window for it to release.
    bool BeginDestroy(WindowHandle window, void*& native);
    bool IsLive(WindowHandle window) const;

    // Runs f on the record under the lock; false when the handle is not a
    // window (a window being destroyed still counts until it is freed).
    // f must not call back into the core.
    template <class F>
    bool Update(WindowHandle window, F&& f)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        WindowObject* w = Find(window);
        if (!w)
            return false;
        f(*w);
        return true;
    }
    template <class F>
    bool Read(WindowHandle window, F&& f) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const WindowObject* w = Find(window);
        if (!w)
            return false;
        f(static_cast<const WindowObject&>(*w));
        return true;
    }
    template <class F>
    void ForEach(F&& f)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& w : mWindows)
            f(*w);
    }

    WindowHandle FindByNative(const void* native) const;
    // The window a broadcast or a back-end event goes to: the first created
    // window that is meant to be seen, else the first window.
    WindowHandle MainWindow() const;

    // Show state, visibility, activation and stacking after a ShowWindow.
    void ApplyShow(WindowHandle window, int cmd);
    void BringToFront(WindowHandle window);

    void SetActive(WindowHandle window);
    WindowHandle GetActive() const;
    void SetCapture(WindowHandle window);
    WindowHandle GetCapture() const;
    void SetCursor(PointI p);
    PointI GetCursor() const;

    // The topmost visible, not minimised window whose rectangle holds p.
    WindowHandle WindowAt(PointI p) const;

    void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void Invalidate(WindowHandle window);
    bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs);
    void KillTimer(WindowHandle window, uintptr_t id);
    // A request to end not yet told (as the main window's WM_CLOSE) first,
    // then posted messages, then one pending paint, then one due timer.
    bool Take(Message& out);

    uint32_t Register(std::string_view name);
    void Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    struct Timer {
        WindowHandle window;
        uintptr_t id;
        uint32_t period;
        uint32_t due;
    };

    WindowObject* Find(WindowHandle window) const;
    WindowHandle MainWindowLocked() const;
    void PostLocked(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ReceiveBroadcasts();
    bool TakeTimer(Message& out);

    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<WindowObject>> mWindows;  // creation order
    std::deque<Message> mQueue;
    std::vector<Timer> mTimers;
    WindowHandle mActive = nullptr;
    WindowHandle mCapture = nullptr;
    PointI mCursor;
    uint64_t mNextZ = 1;
    std::set<uint32_t> mRegistered;
    BroadcastChannel mChannel;
    // How many requests to end (platform/window/QuitRequest.h) the main
    // window was told of.
    uint32_t mQuitsTold = 0;
};

// The operations that read the same on both back ends.
template <class Interface>
class WindowSystemBase : public Interface {
public:
    bool IsWindow(WindowHandle window) const override { return mCore.IsLive(window); }

    void SetUserData(WindowHandle window, void* data) override
    {
        mCore.Update(window, [&](WindowObject& w) { w.userData = data; });
    }
    void* GetUserData(WindowHandle window) const override
    {
        void* data = nullptr;
        mCore.Read(window, [&](const WindowObject& w) { data = w.userData; });
        return data;
    }
    bool IsVisible(WindowHandle window) const override
    {
        bool visible = false;
        mCore.Read(window, [&](const WindowObject& w) { visible = w.visible && !w.destroying; });
        return visible;
    }
    RectI GetClientRectOnScreen(WindowHandle window) const override
    {
        RectI r;
        mCore.Read(window, [&](const WindowObject& w) { r = w.onScreen; });
        return r;
    }

    WindowHandle GetActiveWindow() const override { return mCore.GetActive(); }
    WindowHandle GetCapture() const override { return mCore.GetCapture(); }
    WindowHandle WindowFromPoint(PointI screen) const override { return mCore.WindowAt(screen); }

    // The window manager draws any frame outside the client area, so the
    // outer rectangle is the client rectangle whatever the style.
    RectI AdjustWindowRect(RectI client, uint32_t) const override { return client; }

    bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) override
    {
        return mCore.SetTimer(window, id, periodMs);
    }
    void KillTimer(WindowHandle window, uintptr_t id) override { mCore.KillTimer(window, id); }
    void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        mCore.Post(window, message, wParam, lParam);
    }
    uint32_t RegisterWindowMessage(std::string_view name) override { return mCore.Register(name); }
    void BroadcastMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        mCore.Broadcast(message, wParam, lParam);
    }

protected:
    mutable WindowCore mCore;
};

} // namespace plat
