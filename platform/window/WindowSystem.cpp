/*
 * Holds the process-wide window system, records the range of this process's own window ids, and
 * converts points using the window's on-screen client rectangle.
 */
#include "platform/window/Window.h"

#include "platform/Backend.h"

#include <atomic>

namespace plat {
namespace {

BackendService<WindowSystem> gSystem{&Backend::createWindowSystem};

} // namespace

WindowSystem& GetWindowSystem() { return gSystem.Get(); }

void SetWindowSystem(std::unique_ptr<WindowSystem> system) { gSystem.Install(std::move(system)); }

namespace {

// Lock-free, so a fault handler may read them.
std::atomic<uint32_t> gOwnIdBase{0};
std::atomic<uint32_t> gOwnIdMask{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

} // namespace

void NoteOwnWindowIdRange(WindowIdRange range)
{
    // The mask last, so a range read with a mask has its base.
    gOwnIdMask.store(0);
    gOwnIdBase.store(range.base);
    gOwnIdMask.store(range.mask);
}

WindowIdRange OwnWindowIdRange()
{
    WindowIdRange range;
    // Loaded before the base, the reverse of the store order, so a newly stored mask seen here
    // comes with a base at least as new.
    range.mask = gOwnIdMask.load();
    range.base = gOwnIdBase.load();
    return range;
}

bool WithdrawWindowsOfConnection(WindowIdRange range)
{
    const Backend& backend = GetBackend();
    // An empty range or a back end without this hook gives false, and nothing is called.
    return !range.Empty() && backend.withdrawConnectionWindows != nullptr &&
           backend.withdrawConnectionWindows(range.base, range.mask);
}

PointI WindowSystem::ScreenToClient(WindowHandle window, PointI p) const
{
    RectI r = GetClientRectOnScreen(window);
    // With the client area at left 100, top 50, screen point (130, 70) becomes (30, 20).
    return PointI{p.x - r.left, p.y - r.top};
}

PointI WindowSystem::ClientToScreen(WindowHandle window, PointI p) const
{
    RectI r = GetClientRectOnScreen(window);
    return PointI{p.x + r.left, p.y + r.top};
}

} // namespace plat
