// The application's two image collections: the set of every live software
// image (so that display-dependent data can be dropped and rebuilt when the
// display is created again) and the images shared by name. The loading
// thread and the main thread both touch them; the display's critical
// section guards them.
//
// The images made here are software images; the display's own surface image
// takes their place once the display has one.
#include <memory>
#include <string>

#include "core/threads/CriticalSection.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "media/images/Graphics.h"
#include "media/imagefiles/ImageLib.h"
#include "display/surface/DDImage.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

// Holds the display's critical section when there is a display; before the
// display exists only the main thread makes images.
class ImageLock {
public:
    explicit ImageLock(ZestAppBase& app) : mSection(app.mDDInterface != nullptr ? &app.mDDInterface->mCritSect : nullptr)
    {
        if (mSection != nullptr)
            mSection->Enter();
    }
    ~ImageLock()
    {
        if (mSection != nullptr)
            mSection->Leave();
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

private:
    CriticalSection* mSection;
};


} // namespace

void ZestAppBase::AddMemoryImage(MemoryImage* image)
{
    ImageLock lock(*this);
    mImageSet.insert(image);
}

void ZestAppBase::RemoveMemoryImage(MemoryImage* image)
{
    ImageLock lock(*this);
    mImageSet.erase(image);
    Remove3DData(image);
}

void ZestAppBase::Remove3DData(MemoryImage* image)
{
    if (mDDInterface != nullptr)
        mDDInterface->RemoveImageData(image);
}

// The set is walked under the lock here too: the loading thread may still be
// making images while the display starts again.
void ZestAppBase::ReleaseNativeImageData()
{
    ImageLock lock(*this);
    for (MemoryImage* image : mImageSet)
        image->FreeNativeData();
}

void ZestAppBase::ReapplyImageOptions()
{
    ImageLock lock(*this);
    for (MemoryImage* image : mImageSet)
        image->ApplyLoadOptions();
}

void ZestAppBase::ReleaseImageCaches()
{
    ImageLock lock(*this);
    for (MemoryImage* image : mImageSet)
        image->FreeAllCaches();
}

SharedImageHandle ZestAppBase::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew)
{
    std::pair<std::string, std::string> key(ToUpperCase(name), ToUpperCase(variant));
    SharedImageHandle handle;
    SharedImageEntry* entry = nullptr;
    bool inserted = false;
    {
        ImageLock lock(*this);
        auto [it, added] = mSharedImageMap.try_emplace(key);
        entry = &it->second;
        inserted = added;
        handle = entry;
    }
    if (isNew != nullptr)
        *isNew = inserted;

    if (inserted) {
        // Loading happens outside the lock; the entry stays even when the
        // file cannot be read, so the next request gets the same null image.
        Image* image = !name.empty() && name[0] == '!' ? NewDisplayImage() : LoadImageFile(name, false);
        ImageLock lock(*this);
        entry->mImage = image;
    }
    return handle;
}

MemoryImage* ZestAppBase::NewDisplayImage()
{
    // Images live on the display's surfaces; an application without a
    // display (tools, some tests) keeps them in memory only.
    if (mDDInterface != nullptr)
        return new DDImage(mDDInterface);
    return new MemoryImage(this);
}

MemoryImage* ZestAppBase::LoadImageFile(const std::string& path, bool commit)
{
    std::unique_ptr<ImageLib::Image> read = ImageLib::ReadImage(path, true);
    if (!read)
        return nullptr;
    MemoryImage* image = NewDisplayImage();
    image->mFilePath = path;
    image->SetBits(read->GetBits(), read->mWidth, read->mHeight, commit);
    image->mFilePath = path;
    return image;
}

MemoryImage* ZestAppBase::DuplicateImage(Image* image)
{
    return DuplicateImage(image, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

MemoryImage* ZestAppBase::DuplicateImage(Image* image, const Rect& rect)
{
    MemoryImage* copy = NewDisplayImage();
    copy->Create(rect.mWidth, rect.mHeight);
    Graphics g(copy);
    g.DrawImage(image, -rect.mX, -rect.mY);
    image->CopyCelGrid(copy);
    return copy;
}

void ZestAppBase::CleanupSharedImages()
{
    ImageLock lock(*this);
    if (!mCleanupSharedImages)
        return;
    for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
        if (it->second.mRefCount == 0) {
            delete it->second.mImage;
            it = mSharedImageMap.erase(it);
        } else {
            ++it;
        }
    }
    mCleanupSharedImages = false;
}

void ZestAppBase::DeleteSharedImages()
{
    ImageLock lock(*this);
    for (auto& [key, entry] : mSharedImageMap)
        delete entry.mImage;
    mSharedImageMap.clear();
}

} // namespace Zest
