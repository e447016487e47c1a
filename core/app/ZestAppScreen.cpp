// The screen image the widget manager draws into: the display's own (a
// surface image over its draw surface, drawn on directly and presented as it
// is). Without a display, or before its first start succeeded, the widgets
// draw into a software image of the game size that nothing shows.
#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "display/surface/DDImage.h"
#include "media/images/MemoryImage.h"

namespace Zest {

Image* ZestAppBase::GetWidgetScreenImage()
{
    if (mDDInterface != nullptr && mDDInterface->GetScreenImage() != nullptr)
        return mDDInterface->GetScreenImage();
    if (mSoftwareScreenImage == nullptr || mSoftwareScreenImage->GetWidth() != mWidth ||
        mSoftwareScreenImage->GetHeight() != mHeight) {
        if (mWidgetManager != nullptr && mWidgetManager->mImage == mSoftwareScreenImage)
            mWidgetManager->mImage = nullptr;
        delete mSoftwareScreenImage;
        mSoftwareScreenImage = new MemoryImage(this);
        mSoftwareScreenImage->Create(mWidth, mHeight);
    }
    return mSoftwareScreenImage;
}

} // namespace Zest
