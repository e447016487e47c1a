#pragma once
// Root of the widget tree and the one place where input enters it. The
// widget tree itself grows here; for now the manager keeps the layout, the
// key table, the screen image and the frame entry points the loop calls.
#include <cstdint>

#include "media/Rect.h"

namespace Zest {

class ZestAppBase;
class Image;

class WidgetManager {
public:
    explicit WidgetManager(ZestAppBase* app);
    virtual ~WidgetManager();

    // Window coordinates inside the source rectangle map onto the destination.
    void Resize(const Rect& mouseSource, const Rect& mouseDest);
    void RemapMouse(int& x, int& y) const;

    // One fixed update of the tree; true when something became dirty.
    bool UpdateFrame();
    // Draws the dirty top-level widgets into the screen image; true when
    // anything was drawn.
    bool DrawScreen();
    void MarkAllDirty();

    void GotFocus();
    void LostFocus();
    void CancelMousePress();

    // Input, in widget-area pixels. Click codes: 1 left, 2 left double,
    // -1 right, -2 right double, 3 middle.
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int clickCount);
    bool MouseUp(int x, int y, int clickCount);
    bool MouseWheel(int delta);
    bool MouseExit();
    bool KeyDown(int key);
    bool KeyUp(int key);
    bool KeyChar(int character);

    ZestAppBase* mApp = nullptr;
    Image* mImage = nullptr;        // the screen image
    bool mHasFocus = true;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mUpdateCnt = 0;
    int32_t mDownButtons = 0;
    int32_t mActualDownButtons = 0;
    bool mKeyDown[255] = {};
    bool mDirty = false;
    bool mMouseIn = false;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
};

} // namespace Zest
