#pragma once
// The application's window as the real-window tests of boxes and keys make
// it: a captioned window at (40, 40), 640 x 480, shown and brought to the
// front, for a box or a prompt to open over.
#include <chrono>
#include <thread>

#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"

namespace xvfbwindow {

// readMs: for that many milliseconds after it shows, its events are read,
// as a running game reads them. Null when it cannot be made.
inline plat::WindowHandle ShowOwnerWindow(plat::WindowSystem& windows, const char* title, int readMs)
{
    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.title = title;
    desc.style = plat::WS_POPUP_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_;
    desc.x = 40;
    desc.y = 40;
    desc.width = 640;
    desc.height = 480;
    const plat::WindowHandle window = windows.CreateWindow(desc);
    if (window == nullptr)
        return nullptr;
    windows.ShowWindow(window, plat::SW_SHOWNORMAL_);
    windows.SetForegroundWindow(window);
    plat::Message m;
    for (int step = 0; step < readMs; ++step) {
        while (windows.PeekMessage(m)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return window;
}

// Reads what the window system still holds for windows gone.
inline void DrainMessages(plat::WindowSystem& windows)
{
    plat::Message m;
    while (windows.PeekMessage(m)) {
    }
}

} // namespace xvfbwindow
