/*
 * Runs the root of the widget tree: it starts the update and draw walks with the flag masks in
 * force, and turns window input into calls on the widget that is hovered, pressed or focused.
 * Those three pointers, the base modal widget and the button masks are the shared state. A
 * callback may change the tree or that state, so a pointer is usually cleared or set before the
 * widget hears of it. Overlays deferred during a draw wait in a list that is flushed after the
 * children, while the frame's graphics object still exists.
 */
#include "core/widgets/WidgetManager.h"

#include "core/app/ZestAppBase.h"
#include "display/surface/DDImage.h"
#include "media/images/Graphics.h"
#include "platform/window/VirtualKeys.h"

namespace Zest {

namespace {

// The button bit a click code stands for: 1 left, 2 right, 4 middle.
int32_t ButtonBit(int32_t clickCode)
{
    // The sign is tested before the value, so -1 and -2 both give bit 2. Codes other than 3 that
    // are not negative, such as 1 and 2, share bit 1.
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    return 1;
}

} // namespace

WidgetManager::WidgetManager(ZestAppBase* app) : mApp(app)
{
    // The manager is the root of its own tree, so the pointer it inherits as a container names
    // itself.
    mWidgetManager = this;
}

WidgetManager::~WidgetManager()
{
    // Widgets the owners still hold must not point at a manager that is gone.
    RemoveAllWidgets(false, false);
    mPreModalInfoList.clear();
}

void WidgetManager::Resize(const Rect& mouseSource, const Rect& mouseDest)
{
    mMouseSourceRect = mouseSource;
    mMouseDestRect = mouseDest;
    // The area spans the destination plus an equal margin on both sides: a destination at x 80
    // that is 640 wide gives 640 + 2 * 80 = 800.
    mWidth = mouseDest.mWidth + 2 * mouseDest.mX;
    mHeight = mouseDest.mHeight + 2 * mouseDest.mY;
}

// Maps a position from the source rectangle to the destination in place, multiplying before the
// integer division to keep precision. With a source at 0 of width 1600 and a destination at 80 of
// width 800, x = 400 becomes 400 * 800 / 1600 + 80 = 280. The axes are handled apart, so one may
// be mapped while the other is left alone.
void WidgetManager::RemapMouse(int& x, int& y) const
{
    // A degenerate source (no display yet) leaves the position alone rather
    // than divide by zero.
    if (mMouseSourceRect.mWidth != 0)
        x = (x - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth + mMouseDestRect.mX;
    if (mMouseSourceRect.mHeight != 0)
        y = (y - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight + mMouseDestRect.mY;
}

// --- frame ---------------------------------------------------------------

int32_t WidgetManager::GetWidgetFlags()
{
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

void WidgetManager::InitModalFlags(ModalFlags* flags)
{
    // Without a base-modal widget the walk starts in the above state, so the below mask is not
    // used even if a modifier from an earlier modal is still stored.
    flags->mAbove = mBaseModalWidget == nullptr;
    flags->mFlagsAbove = GetWidgetFlags();
    // Derived from the above mask, so what the loss of the window focus takes away is taken from
    // both sides.
    flags->mFlagsBelow = mBelowModalFlagsMod.Apply(flags->mFlagsAbove);
}

bool WidgetManager::UpdateFrame()
{
    ModalFlags flags;
    InitModalFlags(&flags);
    // Counted before the walk, so nodes updated in this frame see the new number.
    ++mUpdateCnt;
    // The manager's own Update never runs.
    mLastManagerUpdate = mUpdateCnt;
    UpdateAll(&flags);
    return mDirty;
}

bool WidgetManager::UpdateFrameFraction(float fraction)
{
    ModalFlags flags;
    InitModalFlags(&flags);
    UpdateFractionAll(&flags, fraction);
    return mDirty;
}

// The display's screen image stays locked for the whole frame, so the
// widgets' drawing does not lock and unlock its surface call by call. A
// software screen image (without a display) draws without a lock.
bool WidgetManager::LockScreenSurface()
{
    auto* surfaceImage = dynamic_cast<DDImage*>(mImage);
    // True means a lock was really taken; the caller unlocks on that result alone, which keeps the
    // two calls paired.
    return surfaceImage != nullptr && surfaceImage->LockSurface();
}

void WidgetManager::UnlockScreenSurface()
{
    if (auto* surfaceImage = dynamic_cast<DDImage*>(mImage))
        surfaceImage->UnlockSurface();
}

// Draws the dirty, visible children bottom first, then the deferred overlays. The result tells
// whether a child was drawn; overlays alone do not make it true.
bool WidgetManager::DrawScreen()
{
    ModalFlags flags;
    InitModalFlags(&flags);
    int32_t dirtyCount = 0;
    for (Widget* widget : mWidgets) {
        if (widget->mDirty)
            ++dirtyCount;
    }

    // INT32_MAX stands for an empty list. Overlays left over from an earlier frame are dropped
    // here.
    mMinDeferredOverlayPriority = INT32_MAX;
    mDeferredOverlayWidgets.clear();

    Graphics g(mImage);
    mCurG = &g;
    bool locked = LockScreenSurface();
    bool drew = false;

    if (dirtyCount > 0) {
        Graphics screen(g);
        screen.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
        ChildWalk walk(this, mWidgets.begin());
        while (walk.mPos != mWidgets.end()) {
            walk.mModified = false;
            Widget* widget = *walk.mPos;
            // The switch comes before the draw, so the modal widget itself counts as above. It
            // also comes before the dirty test, because a clean or hidden modal widget must still
            // raise the flags for what follows it.
            if (widget == mBaseModalWidget)
                flags.mAbove = true;
            if (widget->mDirty && widget->mVisible) {
                // A fresh copy per child keeps its translation and stretch settings from reaching
                // the next one.
                Graphics copy(screen);
                copy.SetUnfilteredStretch(!is3D);
                copy.SetBilinear(is3D);
                copy.Translate(widget->mX, widget->mY);
                widget->DrawAll(&flags, &copy);
                drew = true;
                // When the walk was modified, the drawn child may have left the list or be gone,
                // so it is not touched again, and the position already stands on the next child.
                if (!walk.mModified)
                    widget->mDirty = false;
            }
            if (!walk.mModified)
                ++walk.mPos;
        }
    }

    // Must run while the surface is still locked and mCurG is set, since the flush draws through
    // mCurG.
    FlushDeferredOverlays(INT32_MAX);

    if (locked)
        UnlockScreenSurface();
    mCurG = nullptr;
    return drew;
}

void WidgetManager::DeferOverlay(Widget* widget, int32_t priority)
{
    if (widget == nullptr)
        return;
    mDeferredOverlayWidgets.emplace_back(widget, priority);
    if (priority < mMinDeferredOverlayPriority)
        mMinDeferredOverlayPriority = priority;
}

// Draws the waiting overlays in batches, lowest priority first, and in the order of deferral
// within a batch. With priorities 3, 1, 3 the 1 goes first, then both 3s; if drawing the 1 defers
// a 2, that 2 is drawn before the 3s. Outside DrawScreen there is nothing to draw on and the list
// is left as it is.
void WidgetManager::FlushDeferredOverlays(int32_t limit)
{
    if (mCurG == nullptr)
        return;
    while (!mDeferredOverlayWidgets.empty()) {
        const int32_t priority = mMinDeferredOverlayPriority;
        // Taken out before they draw: an overlay may defer further ones.
        std::vector<Widget*> due;
        for (auto it = mDeferredOverlayWidgets.begin(); it != mDeferredOverlayWidgets.end();) {
            if (it->second == priority) {
                due.push_back(it->first);
                it = mDeferredOverlayWidgets.erase(it);
            } else {
                ++it;
            }
        }
        for (Widget* widget : due) {
            // A widget that left the tree since is forgotten by then.
            bool pending = widget->mWidgetManager == this;
            if (!pending)
                continue;
            Graphics copy(*mCurG);
            // mCurG carries no offset of its own, as DrawScreen shifts a separate copy, so the
            // screen origin is applied again before the widget's absolute position.
            copy.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
            Point at = widget->GetAbsolutePos();
            copy.Translate(at.mX, at.mY);
            widget->DrawOverlay(&copy, priority);
        }
        // Found afresh after the batch, because the old minimum has been used up and DeferOverlay
        // can lower the value but not raise it.
        mMinDeferredOverlayPriority = INT32_MAX;
        for (const auto& entry : mDeferredOverlayWidgets) {
            if (entry.second < mMinDeferredOverlayPriority)
                mMinDeferredOverlayPriority = entry.second;
        }
        if (mDeferredOverlayWidgets.empty() || mMinDeferredOverlayPriority >= limit)
            break;
    }
}

// --- focus and modality ----------------------------------------------------

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old != nullptr)
        old->LostFocus();
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        // Without the window focus the widget is merely remembered; the manager's GotFocus
        // notifies it later.
        if (mHasFocus)
            widget->GotFocus();
    }
}

void WidgetManager::ReleaseLastDown()
{
    // The hold ends before the releases go out, so a widget that reacts to
    // them by leaving the tree finds nothing left to release.
    Widget* widget = mLastDownWidget;
    int32_t buttons = mDownButtons;
    mDownButtons = 0;
    mLastDownWidget = nullptr;
    if (widget != nullptr)
        SendMouseUps(widget, buttons);
}

// Drops the references the manager holds to a widget as hovered, pressed, focused, base modal,
// default tab or waiting overlay. The first three end with their usual notices, so the widget must
// still be able to take calls here.
void WidgetManager::DisableWidget(Widget* widget)
{
    if (widget == nullptr)
        return;
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mLastDownWidget)
        ReleaseLastDown();
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mBaseModalWidget)
        mBaseModalWidget = nullptr;
    if (widget == mDefaultTab)
        mDefaultTab = nullptr;
    for (auto it = mDeferredOverlayWidgets.begin(); it != mDeferredOverlayWidgets.end();) {
        if (it->first == widget)
            it = mDeferredOverlayWidgets.erase(it);
        else
            ++it;
    }
}

void WidgetManager::SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod)
{
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowFlagsMod;
    // Nothing lies below no widget.
    if (widget == nullptr)
        return;
    // Hover and press are ended just when the modifier takes the mouse away, and just for widgets
    // that come before the modal one in the walk; those inside or above it keep theirs.
    if (belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget)) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        if (mLastDownWidget != nullptr && IsBelow(mLastDownWidget, widget))
            ReleaseLastDown();
    }
    if ((belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::AddBaseModal(Widget* widget)
{
    AddBaseModal(widget, mDefaultBelowModalFlagsMod);
}

void WidgetManager::AddBaseModal(Widget* widget, const FlagsMod& belowFlagsMod)
{
    // The state is recorded before SetBaseModal runs, because that call may clear the focus which
    // RemoveBaseModal is to give back.
    PreModalInfo info;
    info.mBaseModalWidget = widget;
    info.mPrevBaseModalWidget = mBaseModalWidget;
    info.mPrevFocusWidget = mFocusWidget;
    info.mPrevBelowModalFlagsMod = mBelowModalFlagsMod;
    mPreModalInfoList.push_back(info);
    SetBaseModal(widget, belowFlagsMod);
}

void WidgetManager::RemoveBaseModal(Widget* widget)
{
    // Modals close in reverse order of opening: a widget that is not on top of the stack is
    // ignored.
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mBaseModalWidget != widget)
        return;
    // Entries whose earlier modal widget left the tree go with this one.
    while (!mPreModalInfoList.empty()) {
        auto last = std::prev(mPreModalInfoList.end());
        PreModalInfo info = *last;
        // Worked out before the entry is erased, so a size of 1 means this is the last one. The
        // loop goes on while an entry restores no modal widget and older entries remain.
        bool stop = info.mPrevBaseModalWidget != nullptr || mPreModalInfoList.size() == 1;
        SetBaseModal(info.mPrevBaseModalWidget, info.mPrevBelowModalFlagsMod);
        // As with SetFocus, the widget hears of the focus only while the
        // window has it; GotFocus tells it when the window comes back.
        if (mFocusWidget == nullptr && info.mPrevFocusWidget != nullptr &&
            info.mPrevFocusWidget->mWidgetManager == this) {
            mFocusWidget = info.mPrevFocusWidget;
            if (mHasFocus)
                mFocusWidget->GotFocus();
        }
        mPreModalInfoList.erase(last);
        if (stop)
            break;
    }
    // The widgets the modal one cut off may have the mouse again: the one
    // under a still mouse hears of it now, not at the next move, so a hover
    // it kept from before the modal one opened is set right at once.
    RehupMouse();
}

// --- queries -----------------------------------------------------------------

Widget* WidgetManager::GetWidgetAt(int32_t x, int32_t y, int32_t* widgetX, int32_t* widgetY)
{
    return FindWidgetAt(x, y, GetWidgetFlags(), widgetX, widgetY);
}

Widget* WidgetManager::GetEnabledWidgetAt(int32_t x, int32_t y, int32_t* widgetX, int32_t* widgetY)
{
    Widget* widget = GetWidgetAt(x, y, widgetX, widgetY);
    // A disabled widget hides what lies beneath it: the answer is null, not the next widget down.
    // The out coordinates may have been written all the same.
    if (widget != nullptr && widget->mDisabled)
        return nullptr;
    return widget;
}

// --- mouse -------------------------------------------------------------------

void WidgetManager::EnterWidget(Widget* widget)
{
    // Set before the callback, so MouseEnter already sees the widget as hovered.
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mHandCursor)
        widget->ShowHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mHandCursor)
        widget->ShowHandCursor(false);
}

// Brings the hover up to date for a position: the old widget is left before the new one is
// entered. A newly entered widget also gets a move, even under a still mouse, while an unchanged
// one gets a move just when the position differs.
void WidgetManager::MousePosition(int32_t x, int32_t y)
{
    int32_t oldX = mLastMouseX;
    int32_t oldY = mLastMouseY;
    // Stored before any callback runs, since RehupMouse and SendMouseUps work from the last
    // position.
    mLastMouseX = x;
    mLastMouseY = y;

    int32_t widgetX = 0;
    int32_t widgetY = 0;
    Widget* widget = GetEnabledWidgetAt(x, y, &widgetX, &widgetY);
    if (widget != mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        if (old != nullptr)
            LeaveWidget(old);
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(widgetX, widgetY);
        }
    } else if ((oldX != x || oldY != y) && widget != nullptr) {
        widget->MouseMove(widgetX, widgetY);
    }
}

void WidgetManager::RehupMouse()
{
    // During a press no other widget may gain the hover, so the hover can just be ended here, when
    // the mouse is no longer over the pressed widget.
    if (mLastDownWidget != nullptr) {
        if (mOverWidget != nullptr &&
            GetEnabledWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mLastDownWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (mMouseIn) {
        MousePosition(mLastMouseX, mLastMouseY);
    }
}

bool WidgetManager::MouseMove(int32_t x, int32_t y)
{
    // A press on empty space sets a button bit too, so moves count as drags, and no widget gains
    // the hover from them, until the buttons are up.
    if (mDownButtons != 0) {
        MouseDrag(x, y);
    } else {
        mMouseIn = true;
        MousePosition(x, y);
    }
    return true;
}

void WidgetManager::MouseDrag(int32_t x, int32_t y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;

    if (mOverWidget != nullptr && mOverWidget != mLastDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (mLastDownWidget == nullptr)
        return;

    Point at = mLastDownWidget->GetAbsolutePos();
    // The point is relative to the pressed widget and may be negative or beyond its size, as the
    // drag follows the mouse outside it.
    mLastDownWidget->MouseDrag(x - at.mX, y - at.mY);
    // The drag may have ended the hold.
    if (mLastDownWidget == nullptr)
        return;
    // The hover follows the pressed widget alone: it is left when the mouse drags off it and
    // entered again when the mouse comes back.
    if (GetEnabledWidgetAt(x, y, nullptr, nullptr) == mLastDownWidget) {
        if (mOverWidget == nullptr) {
            mOverWidget = mLastDownWidget;
            EnterWidget(mOverWidget);
        }
    } else if (mOverWidget != nullptr) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

bool WidgetManager::MouseDown(int32_t x, int32_t y, int32_t clickCode)
{
    const int32_t bit = ButtonBit(clickCode);
    // This mask follows the button events themselves; mDownButtons follows the hold, which
    // ReleaseLastDown can end while a button is still physically down.
    mActualDownButtons |= bit;
    MousePosition(x, y);

    int32_t widgetX = 0;
    int32_t widgetY = 0;
    // Looked up after MousePosition, whose callbacks may have moved or removed widgets.
    Widget* widget = GetEnabledWidgetAt(x, y, &widgetX, &widgetY);
    // The widget pressed first keeps the mouse until every button is up.
    if (mLastDownWidget != nullptr) {
        widget = mLastDownWidget;
        Point at = widget->GetAbsolutePos();
        widgetX = x - at.mX;
        widgetY = y - at.mY;
    }
    mDownButtons |= bit;
    mLastDownWidget = widget;
    if (widget != nullptr) {
        // The focus moves before the press is delivered, so MouseDown runs with the focus already
        // settled.
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDown(widgetX, widgetY, clickCode);
    }
    return true;
}

bool WidgetManager::MouseUp(int32_t x, int32_t y, int32_t clickCode)
{
    const int32_t bit = ButtonBit(clickCode);
    mActualDownButtons &= ~bit;
    // A release whose hold was ended earlier fails this test, so the widget does not get a second
    // MouseUp.
    if (mLastDownWidget != nullptr && (mDownButtons & bit) != 0) {
        Widget* widget = mLastDownWidget;
        // With left and right held the mask is 3; releasing left leaves 3 & ~1 = 2, so the widget
        // keeps the mouse. At 0 the hold ends, before the callback runs.
        mDownButtons &= ~bit;
        if (mDownButtons == 0)
            mLastDownWidget = nullptr;
        widget->mIsDown = false;
        Point at = widget->GetAbsolutePos();
        widget->MouseUp(x - at.mX, y - at.mY, clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    // Now that the hold may be over, the widget under the mouse can take the hover without waiting
    // for a move.
    MousePosition(x, y);
    return true;
}

void WidgetManager::SendMouseUps(Widget* widget, int32_t buttons)
{
    // Index i belongs to bit 1 << i, the inverse of ButtonBit: a mask of 5 sends code 1, then code
    // 3.
    static const int32_t kCodes[3] = {1, -1, 3};
    for (int32_t i = 0; i < 3; ++i) {
        if ((buttons & (1 << i)) == 0)
            continue;
        widget->mIsDown = false;
        Point at = widget->GetAbsolutePos();
        widget->MouseUp(mLastMouseX - at.mX, mLastMouseY - at.mY, kCodes[i]);
    }
}

void WidgetManager::CancelMousePress()
{
    ReleaseLastDown();
}

// Ends the hover but not a press, so a drag can go on outside the window.
bool WidgetManager::MouseExit()
{
    mMouseIn = false;
    if (mOverWidget != nullptr) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    return true;
}

bool WidgetManager::MouseWheel(int32_t notches)
{
    // The wheel goes to the focused widget, not to the one under the mouse.
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(notches);
    return true;
}

// --- keys ----------------------------------------------------------------------

bool WidgetManager::KeyDown(int32_t key)
{
    // The bound keeps the index inside the key table; a key outside it is still passed to the
    // focused widget.
    if (key >= 0 && key <= 254)
        mKeyDown[key] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int32_t key)
{
    if (key >= 0 && key <= 254)
        mKeyDown[key] = false;
    // The release of a Tab pressed with Control is swallowed, matching KeyChar, which sends that
    // Tab to mDefaultTab instead of the focused widget.
    if (key == plat::VK_TAB_ && mKeyDown[plat::VK_CONTROL_])
        return true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(int32_t character)
{
    // With Control held the Tab is consumed even when no default tab widget is set.
    if (character == plat::VK_TAB_ && mKeyDown[plat::VK_CONTROL_]) {
        if (mDefaultTab != nullptr)
            mDefaultTab->KeyChar(plat::VK_TAB_);
        return true;
    }
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyChar(character);
    return true;
}

void WidgetManager::GotFocus()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->GotFocus();
}

void WidgetManager::LostFocus()
{
    if (!mHasFocus)
        return;
    mActualDownButtons = 0;
    // Keys still held are released while the focused widget can hear it, before its own LostFocus,
    // because their real releases may go to another window. KeyUp clears the table entries on the
    // way.
    for (int32_t key = 0; key < 255; ++key) {
        if (mKeyDown[key])
            KeyUp(key);
    }
    mHasFocus = false;
    // The widget stays stored in mFocusWidget, so GotFocus can notify it when the window returns.
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
}

} // namespace Zest
