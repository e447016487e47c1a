#include "platform/window/Window.h"

#include "platform/Backend.h"

namespace plat {
namespace {

BackendService<WindowSystem> gSystem{&Backend::createWindowSystem};

} // namespace

WindowSystem& GetWindowSystem() { return gSystem.Get(); }

void SetWindowSystem(std::unique_ptr<WindowSystem> system) { gSystem.Install(std::move(system)); }

bool WithdrawWindowsOfProcess(int process)
{
    const Backend& backend = GetBackend();
    return backend.withdrawProcessWindows != nullptr && backend.withdrawProcessWindows(process);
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
