/*
 * Holds the windows, message queue, timers, capture and active window, and hands messages out one
 * at a time through Take: quit requests first, then queued messages, paints and due timers. A
 * window dies in two steps: BeginDestroy marks it and queues WM_DESTROY, and Take removes it when
 * that message is taken. In between it is still in the list, so the methods test its destroying
 * flag. One mutex guards this state; Find, MainWindowLocked, PostLocked, TakeTimer and
 * ReceiveBroadcasts do not lock it and need a caller that does.
 */
#include "platform/window/WindowCommon.h"

#include "base/AsciiCase.h"

#include "platform/system/Clock.h"
#include "platform/window/QuitRequest.h"

#include <algorithm>

namespace plat {
namespace {

// Windows raises shorter periods to its own minimum; keeping that means a
// period of 0 cannot turn the queue into a stream of timer messages.
constexpr uint32_t kMinTimerPeriod = 10;

bool Contains(const RectI& r, PointI p)
{
    // The right and bottom edges lie outside: a window from 0 to 100 holds x = 99 but not 100, so
    // two windows side by side share no point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Ticks wrap at 2^32, so "reached" is a signed difference.
bool Reached(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

} // namespace

WindowCore::WindowCore() = default;
WindowCore::~WindowCore() = default;

// The handle is only compared with the addresses of owned windows, never read through, so one left
// over from a freed window may be passed in. A window being destroyed is still found.
WindowObject* WindowCore::Find(WindowHandle window) const
{
    if (!window)
        return nullptr;
    for (const auto& w : mWindows)
        if (w.get() == window)
            return w.get();
    return nullptr;
}

WindowHandle WindowCore::Create(const WindowDesc& desc, void* native)
{
    auto w = std::make_unique<WindowObject>();
    w->className = desc.className;
    w->title = desc.title;
    w->style = desc.style;
    w->exStyle = desc.exStyle;
    // Position and size become edges: x = 100 with width 640 gives right = 740.
    w->normal = RectI{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
    w->onScreen = w->normal;
    w->neverShown = desc.hidden;
    w->visible = (desc.style & WS_VISIBLE_) != 0;
    w->native = native;
    std::lock_guard<std::mutex> lock(mMutex);
    w->zOrder = mNextZ++;
    mWindows.push_back(std::move(w));
    // The vector owns pointers, so the object stays where it is and the handle holds when the
    // vector grows.
    return mWindows.back().get();
}

bool WindowCore::BeginDestroy(WindowHandle window, void*& native)
{
    std::lock_guard<std::mutex> lock(mMutex);
    WindowObject* w = Find(window);
    if (!w || w->destroying)
        return false;
    w->destroying = true;
    w->visible = false;
    w->needsPaint = false;
    // The native pointer goes to the caller once and is cleared here, so FindByNative no longer
    // matches this window and a second call returns false.
    native = w->native;
    w->native = nullptr;
    // Waiting messages go before WM_DESTROY is queued, and PostLocked refuses new ones from now
    // on, so WM_DESTROY is the last message the window gets.
    std::erase_if(mQueue, [&](const Message& m) { return m.window == window; });
    std::erase_if(mTimers, [&](const Timer& t) { return t.window == window; });
    if (mActive == window)
        mActive = nullptr;
    if (mCapture == window)
        mCapture = nullptr;
    // Pushed directly, because PostLocked drops messages to a window being destroyed.
    mQueue.push_back(Message{window, WM_DESTROY_, 0, 0});
    return true;
}

bool WindowCore::IsLive(WindowHandle window) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const WindowObject* w = Find(window);
    return w && !w->destroying;
}

WindowHandle WindowCore::FindByNative(const void* native) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Windows without a native pointer hold null, so a null search would otherwise match one of
    // them.
    if (!native)
        return nullptr;
    for (const auto& w : mWindows)
        if (w->native == native && !w->destroying)
            return w.get();
    return nullptr;
}

// Takes the oldest window that may be shown; failing that the oldest never-shown one, and null
// when no live window is left.
WindowHandle WindowCore::MainWindowLocked() const
{
    WindowHandle first = nullptr;
    for (const auto& w : mWindows) {
        if (w->destroying)
            continue;
        if (!w->neverShown)
            return w.get();
        if (!first)
            first = w.get();
    }
    return first;
}

WindowHandle WindowCore::MainWindow() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return MainWindowLocked();
}

void WindowCore::ApplyShow(WindowHandle window, int cmd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    WindowObject* w = Find(window);
    if (!w || w->destroying)
        return;
    bool activate = false;
    switch (cmd) {
    case SW_HIDE_:
        w->visible = false;
        break;
    case SW_SHOWNORMAL_:
    case SW_RESTORE_:
        w->visible = true;
        w->showState = SW_SHOWNORMAL_;
        activate = true;
        break;
    case SW_SHOW_:
        // The show state is kept, so a maximised window that was hidden comes back maximised,
        // where SW_RESTORE_ would make it normal.
        w->visible = true;
        activate = true;
        break;
    case SW_SHOWMAXIMIZED_:
        w->visible = true;
        w->showState = SW_SHOWMAXIMIZED_;
        activate = true;
        break;
    case SW_SHOWMINIMIZED_:
    case SW_MINIMIZE_:
        // A minimised window still counts as visible; WindowAt leaves it out by its show state.
        w->visible = true;
        w->showState = SW_SHOWMINIMIZED_;
        break;
    default:
        return;
    }
    if (activate) {
        mActive = window;
        w->zOrder = mNextZ++;
    }
}

void WindowCore::BringToFront(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (WindowObject* w = Find(window); w && !w->destroying)
        w->zOrder = mNextZ++;
}

void WindowCore::SetActive(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(mMutex);
    WindowObject* w = Find(window);
    // Null clears the active window, but an unknown or dying handle changes nothing.
    if (window && (!w || w->destroying))
        return;
    mActive = window;
    if (w)
        w->zOrder = mNextZ++;
}

WindowHandle WindowCore::GetActive() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mActive;
}

void WindowCore::SetCapture(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(mMutex);
    WindowObject* w = Find(window);
    // Null releases the capture; an unknown or dying handle leaves it with its present holder.
    if (window && (!w || w->destroying))
        return;
    mCapture = window;
}

WindowHandle WindowCore::GetCapture() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCapture;
}

void WindowCore::SetCursor(PointI p)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCursor = p;
}

PointI WindowCore::GetCursor() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCursor;
}

WindowHandle WindowCore::WindowAt(PointI p) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const WindowObject* top = nullptr;
    for (const auto& w : mWindows) {
        if (!w->visible || w->neverShown || w->destroying || w->showState == SW_SHOWMINIMIZED_)
            continue;
        if (!Contains(w->onScreen, p))
            continue;
        // The list is in order of creation, not of stacking. zOrder comes from a counter that
        // grows with each raise, so the highest number is the topmost window.
        if (!top || w->zOrder > top->zOrder)
            top = w.get();
    }
    return const_cast<WindowObject*>(top);
}

void WindowCore::PostLocked(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A null window stands for the thread itself, as on Windows.
    if (window) {
        const WindowObject* w = Find(window);
        if (!w || w->destroying)
            return;
    }
    mQueue.push_back(Message{window, message, wParam, lParam});
}

void WindowCore::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(mMutex);
    PostLocked(window, message, wParam, lParam);
}

void WindowCore::Invalidate(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (WindowObject* w = Find(window); w && !w->destroying)
        w->needsPaint = true;
}

bool WindowCore::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs)
{
    uint32_t period = std::max(periodMs, kMinTimerPeriod);
    uint32_t now = GetClock().Ticks();
    std::lock_guard<std::mutex> lock(mMutex);
    const WindowObject* w = Find(window);
    if (!w || w->destroying)
        return false;
    for (Timer& t : mTimers) {
        // Setting a timer again under the same window and id restarts it with the new period
        // instead of adding a second one.
        if (t.window == window && t.id == id) {
            t.period = period;
            t.due = now + period;
            return true;
        }
    }
    mTimers.push_back(Timer{window, id, period, now + period});
    return true;
}

void WindowCore::KillTimer(WindowHandle window, uintptr_t id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The queue needs no clearing, as it holds no timer messages from TakeTimer.
    std::erase_if(mTimers, [&](const Timer& t) { return t.window == window && t.id == id; });
}

// Timer messages are made when asked for, never queued, so at most one per
// timer can ever wait, however long the application did not pump.
bool WindowCore::TakeTimer(Message& out)
{
    uint32_t now = GetClock().Ticks();
    Timer* pick = nullptr;
    for (Timer& t : mTimers) {
        if (!Reached(now, t.due))
            continue;
        // Picks the timer longest overdue, again by signed difference so that the order holds
        // across the wrap. Its due time then moves on, which gives the other timers their turn.
        if (!pick || static_cast<int32_t>(t.due - pick->due) < 0)
            pick = &t;
    }
    if (!pick)
        return false;
    // Keep the cadence when only a little late; a timer that missed whole
    // periods fires once and starts again from now.
    uint32_t next = pick->due + pick->period;
    // With due 1000 and period 100, a call at 1030 keeps the beat and sets 1100; a call at 1250
    // finds 1100 already past and sets 1350.
    pick->due = Reached(now, next) ? now + pick->period : next;
    out = Message{pick->window, WM_TIMER_, pick->id, 0};
    return true;
}

void WindowCore::ReceiveBroadcasts()
{
    // Take already holds the mutex, hence the Locked forms. A message number not registered here
    // is dropped.
    mChannel.Receive([this](uint32_t message, uint64_t wParam, int64_t lParam) {
        WindowHandle target = MainWindowLocked();
        if (target && mRegistered.count(message))
            PostLocked(target, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam));
    });
}

bool WindowCore::Take(Message& out)
{
    std::unique_ptr<WindowObject> freed;  // released after the lock
    std::lock_guard<std::mutex> lock(mMutex);
    // Done before the queue is read, so a broadcast that has arrived can be handed out by this
    // same call.
    ReceiveBroadcasts();
    // Each request to end is the main window's close. It is handed out as
    // it is taken, not left in the queue, where the main window's making
    // anew (every mode switch) would drop it with the old window's messages.
    const uint32_t quits = QuitRequestCount();
    if (quits < mQuitsTold)
        mQuitsTold = quits;  // the requests were forgotten
    if (quits > mQuitsTold) {
        // Without a main window the count is not marked as told, so the request waits for the
        // first window made. Requests that came in together are told as one close.
        if (WindowHandle main = MainWindowLocked()) {
            mQuitsTold = quits;
            out = Message{main, WM_CLOSE_, 0, 0};
            return true;
        }
    }
    while (!mQueue.empty()) {
        Message m = mQueue.front();
        mQueue.pop_front();
        WindowObject* w = Find(m.window);
        // A message with a null window belongs to the thread and passes; one whose window is gone
        // is skipped.
        if (m.window && !w)
            continue;
        if (w && w->destroying) {
            if (m.message != WM_DESTROY_)
                continue;
            auto it = std::find_if(mWindows.begin(), mWindows.end(),
                                   [&](const auto& p) { return p.get() == w; });
            // The object is freed as this call returns, so the handle in the message is then a
            // value to compare, not an object to read.
            freed = std::move(*it);
            mWindows.erase(it);
        }
        out = m;
        return true;
    }
    for (auto& w : mWindows) {
        if (w->needsPaint && !w->destroying) {
            // Cleared as the message is handed out, so the window is not painted again until the
            // next Invalidate.
            w->needsPaint = false;
            out = Message{w.get(), WM_PAINT_, 0, 0};
            return true;
        }
    }
    return TakeTimer(out);
}

uint32_t WindowCore::Register(std::string_view name)
{
    if (name.empty())
        return 0;
    // FNV-1a over the name folded to lower case (Windows compares these
    // names without case), so every process computes the same number.
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(base::AsciiLower(c));
        h *= 16777619u;
    }
    // The low 14 bits of the hash are set on top of 0xC000, so the result stays within 0xC000 to
    // 0xFFFF: bits 0x0123 give 0xC123. The 0 for an empty name lies outside that range.
    uint32_t id = 0xC000u | (h & 0x3FFFu);
    std::lock_guard<std::mutex> lock(mMutex);
    mRegistered.insert(id);
    mChannel.Open();
    return id;
}

void WindowCore::Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // This process's main window gets the message through its own queue; the channel carries it to
    // the others, with both parameters widened to 64 bits, which ReceiveBroadcasts casts back.
    if (WindowHandle target = MainWindowLocked())
        PostLocked(target, message, wParam, lParam);
    mChannel.Send(message, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam));
}

} // namespace plat
