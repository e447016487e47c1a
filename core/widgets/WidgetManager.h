#pragma once
// Root of the widget tree and the one place where input enters it. It keeps
// the focus widget, the widget under the mouse, the widget that holds the
// mouse while buttons are down, a stack of modal widgets with the flag masks
// that cut off everything below them, the state of every key, and draws the
// dirty top-level widgets into the screen image.
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "core/widgets/Widget.h"
#include "core/widgets/WidgetContainer.h"
#include "media/Rect.h"

namespace Zest {

class ZestAppBase;
class Image;
class Graphics;

// What a base-modal widget replaced, restored when it goes.
struct PreModalInfo {
    Widget* mBaseModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsMod mPrevBelowModalFlagsMod;
};

class WidgetManager : public WidgetContainer {
public:
    explicit WidgetManager(ZestAppBase* app);
    // Lets the remaining top-level widgets go, so none keeps a pointer here.
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    // Window coordinates inside the source rectangle map onto the destination.
    void Resize(const Rect& mouseSource, const Rect& mouseDest);
    void RemapMouse(int& x, int& y) const;

    // One fixed update of the tree; the manager's dirty flag.
    bool UpdateFrame();
    bool UpdateFrameFraction(float fraction);
    // Draws the dirty top-level widgets into the screen image; true when
    // anything was drawn.
    bool DrawScreen();

    void AddBaseModal(Widget* widget);
    void AddBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);
    void RemoveBaseModal(Widget* widget);

    Widget* GetWidgetAt(int32_t x, int32_t y, int32_t* widgetX, int32_t* widgetY);
    Widget* GetEnabledWidgetAt(int32_t x, int32_t y, int32_t* widgetX, int32_t* widgetY);
    int32_t GetWidgetFlags();
    void InitModalFlags(ModalFlags* flags);

    // Draws the widget's overlay once everything below the priority is drawn.
    void DeferOverlay(Widget* widget, int32_t priority);
    void FlushDeferredOverlays(int32_t limit);

    void GotFocus();
    void LostFocus();
    // Sends the holder of the mouse its releases and ends the hold.
    void CancelMousePress();

    // Input, in widget-area pixels. Click codes: 1 left, 2 left double,
    // -1 right, -2 right double, 3 middle.
    bool MouseMove(int32_t x, int32_t y);
    bool MouseDown(int32_t x, int32_t y, int32_t clickCode);
    bool MouseUp(int32_t x, int32_t y, int32_t clickCode);
    bool MouseWheel(int32_t notches);
    bool MouseExit();
    bool KeyDown(int32_t key);
    bool KeyUp(int32_t key);
    bool KeyChar(int32_t character);

    // After the tree changed: the widget under the mouse may be another one.
    void RehupMouse();
    void MousePosition(int32_t x, int32_t y);
    void MouseDrag(int32_t x, int32_t y);
    void SendMouseUps(Widget* widget, int32_t buttons);

    Widget* mDefaultTab = nullptr;
    Graphics* mCurG = nullptr;
    ZestAppBase* mApp = nullptr;
    Image* mImage = nullptr;  // the screen image
    std::vector<std::pair<Widget*, int32_t>> mDeferredOverlayWidgets;
    int32_t mMinDeferredOverlayPriority = INT32_MAX;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagsMod mLostFocusFlagsMod;
    FlagsMod mBelowModalFlagsMod;
    FlagsMod mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::list<PreModalInfo> mPreModalInfoList;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
    int32_t mDownButtons = 0;        // bit 1 left, 2 right, 4 middle
    int32_t mActualDownButtons = 0;
    bool mKeyDown[255] = {};
    int32_t mWidgetFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE |
                           WIDGETFLAGS_ALLOW_FOCUS;

private:
    void SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    // Ends the hold of the mouse and sends the holder its releases.
    void ReleaseLastDown();

    // The display's surface image has to be locked while it is drawn into;
    // the software screen image needs no lock. True when a lock was taken.
    bool LockScreenSurface();
    void UnlockScreenSurface();
};

} // namespace Zest
