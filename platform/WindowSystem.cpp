/*
 * Holds the process's current WindowSystem, made on first use or installed from outside, and
 * converts points between screen and client coordinates using the window's client rectangle on
 * screen.
 */
#include "platform/Window.h"

#include <mutex>

namespace plat {
namespace {

std::mutex gSystemMutex;
std::unique_ptr<WindowSystem> gSystem;

} // namespace

WindowSystem& GetWindowSystem()
{
    std::lock_guard<std::mutex> lock(gSystemMutex);
    if (!gSystem) {
        gSystem = CreateSdlWindowSystem();
        if (!gSystem)
            gSystem = CreateHeadlessWindowSystem();
    }
    return *gSystem;
}

void SetWindowSystem(std::unique_ptr<WindowSystem> system)
{
    // Declared outside the locked scope so the replaced system is destroyed after the mutex is
    // released; its destructor may call GetWindowSystem without deadlock.
    std::unique_ptr<WindowSystem> old;
    {
        std::lock_guard<std::mutex> lock(gSystemMutex);
        old = std::move(gSystem);
        gSystem = std::move(system);
    }
}

PointI WindowSystem::ScreenToClient(WindowHandle window, PointI p) const
{
    RectI r = GetClientRectOnScreen(window);
    return PointI{p.x - r.left, p.y - r.top};
}

PointI WindowSystem::ClientToScreen(WindowHandle window, PointI p) const
{
    RectI r = GetClientRectOnScreen(window);
    return PointI{p.x + r.left, p.y + r.top};
}

} // namespace plat
