#include "display/DDInterface.h"

#include "core/ZestAppBase.h"

namespace Zest {

DDInterface::DDInterface(ZestAppBase* app) : mApp(app) {}

DDInterface::~DDInterface() = default;

int DDInterface::Init(plat::WindowHandle window, bool windowed)
{
    AutoCrit guard(mCritSect);
    mWindow = window;
    mIsWindowed = windowed;
    mErrorString.clear();
    mDisplayWidth = mApp->mWidth;
    mDisplayHeight = mApp->mHeight;
    mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    mRefreshRate = 60;
    mMillisecondsPerRefresh = 1000 / mRefreshRate;
    return RESULT_OK;
}

std::string DDInterface::ResultToString(int result)
{
    switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

bool DDInterface::Redraw(const Rect* dirty)
{
    (void)dirty;
    return mWindow != nullptr;
}

void DDInterface::MoveCursor(int x, int y)
{
    AutoCrit guard(mCritSect);
    mNextCursorX = x;
    mNextCursorY = y;
    if (!mIsWindowed) {
        mCursorX = x;
        mCursorY = y;
    }
}

} // namespace Zest
