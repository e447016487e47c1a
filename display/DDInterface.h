#pragma once
// The display: owns the window's surfaces and presents frames. It grows into
// the full surface service; the application object already owns it, starts
// it, presents through it and hands it the mouse position.
#include <cstdint>
#include <string>

#include "core/Common.h"
#include "media/Rect.h"
#include "platform/Window.h"

namespace Zest {

class ZestAppBase;
class Image;

class DDInterface {
public:
    enum Result {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7,
    };

    explicit DDInterface(ZestAppBase* app);
    virtual ~DDInterface();

    // Creates (or re-creates) everything for the window; 0 on success.
    int Init(plat::WindowHandle window, bool windowed);
    static std::string ResultToString(int result);

    Image* GetScreenImage() { return mScreenImage; }
    bool Redraw(const Rect* dirty);
    void MoveCursor(int x, int y);
    void RestoreDisplayMode() {}

    ZestAppBase* mApp = nullptr;
    plat::WindowHandle mWindow = nullptr;
    bool mIs3D = false;
    bool mIsWindowed = true;
    std::string mErrorString;
    int32_t mDisplayWidth = 0;
    int32_t mDisplayHeight = 0;
    Rect mPresentationRect;
    int32_t mRefreshRate = 60;
    int32_t mMillisecondsPerRefresh = 16;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
    int32_t mNextCursorX = 0;
    int32_t mNextCursorY = 0;
    Image* mScreenImage = nullptr;
    // Guards surfaces, textures, the image set and the shared images against
    // the cursor and loading threads.
    CriticalSection mCritSect;
};

} // namespace Zest
