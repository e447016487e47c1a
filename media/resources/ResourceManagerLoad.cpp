// The manager turning its records into objects group by group, and the
// lookups by id.
#include <memory>

#include "base/SystemVersion.h"
#include "core/app/ZestAppBase.h"
#include "media/fonts/ImageFont.h"
#include "media/fonts/SysFont.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/DisplayImageHooks.h"
#include "media/images/MemoryImage.h"
#include "media/resources/ResourceManager.h"
#include "media/sound/SoundManager.h"

namespace Zest {

namespace {

bool IsLoaded(const ResourceManager::BaseRes* res)
{
    switch (res->mType) {
    case ResourceManager::ResType_Image:
        return static_cast<const ResourceManager::ImageRes*>(res)->mImage.GetImage() != nullptr;
    case ResourceManager::ResType_Sound:
        return static_cast<const ResourceManager::SoundRes*>(res)->mSoundId != -1;
    case ResourceManager::ResType_Font:
        return static_cast<const ResourceManager::FontRes*>(res)->mFont != nullptr;
    }
    return false;
}

// The image reader's colour for pixels of an image that has only an alpha
// file, set for one load and put back afterwards on every path.
class AlphaColorScope {
public:
    explicit AlphaColorScope(uint32_t color) { ImageLib::gAlphaImageColor = color; }
    ~AlphaColorScope() { ImageLib::gAlphaImageColor = 0xFFFFFF; }
    AlphaColorScope(const AlphaColorScope&) = delete;
    AlphaColorScope& operator=(const AlphaColorScope&) = delete;
};

} // namespace

void ResourceManager::StartLoadGroup(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    mCurResGroup = group;
    mLoadResGroupList = &mResGroupMap[group];
    mCurResGroupListItr = mLoadResGroupList->begin();
}

bool ResourceManager::LoadNextResource()
{
    if (mHasFailed || mLoadResGroupList == nullptr)
        return false;
    while (mCurResGroupListItr != mLoadResGroupList->end()) {
        BaseRes* res = *mCurResGroupListItr++;
        if (res->mFromProgram || IsLoaded(res))
            continue;
        switch (res->mType) {
        case ResType_Image:
            return LoadImageRes(static_cast<ImageRes*>(res));
        case ResType_Sound:
            return LoadSoundRes(static_cast<SoundRes*>(res));
        case ResType_Font:
            return LoadFontRes(static_cast<FontRes*>(res));
        }
    }
    return false;
}

bool ResourceManager::LoadGroup(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    StartLoadGroup(group);
    while (LoadNextResource()) {
    }
    if (mHasFailed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::OnResourceLoaded(BaseRes*) {}

bool ResourceManager::ApplyAlphaImage(ImageRes* res, Image* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::ReadImage(res->mAlphaImage, true);
    if (!alpha)
        return SetError("Failed to load image: " + res->mAlphaImage);
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    if (alpha->mWidth != image->GetWidth() || alpha->mHeight != image->GetHeight() || memoryImage == nullptr)
        return SetError("AlphaImage size mismatch between " + res->mPath + " and " + res->mAlphaImage);
    uint32_t* bits = memoryImage->GetBits();
    const uint32_t* alphaBits = alpha->GetBits();
    if (bits == nullptr || alphaBits == nullptr)
        return SetError("Failed to load image: " + res->mAlphaImage);
    size_t count = static_cast<size_t>(alpha->mWidth) * static_cast<size_t>(alpha->mHeight);
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | (alphaBits[i] & 0xFFu) << 24;
    memoryImage->OnBitsChanged();
    return true;
}

bool ResourceManager::ApplyAlphaGrid(ImageRes* res, Image* image)
{
    std::unique_ptr<ImageLib::Image> grid = ImageLib::ReadImage(res->mAlphaGridImage, true);
    if (!grid)
        return SetError("Failed to load image: " + res->mAlphaGridImage);
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    int32_t celWidth = image->GetWidth() / res->mCols;
    int32_t celHeight = image->GetHeight() / res->mRows;
    if (grid->mWidth != celWidth || grid->mHeight != celHeight || memoryImage == nullptr)
        return SetError("GridAlphaImage size mismatch between " + res->mPath + " and " + res->mAlphaGridImage);
    uint32_t* bits = memoryImage->GetBits();
    const uint32_t* gridBits = grid->GetBits();
    if (bits == nullptr || gridBits == nullptr)
        return SetError("Failed to load image: " + res->mAlphaGridImage);
    size_t imageWidth = static_cast<size_t>(image->GetWidth());
    for (int32_t row = 0; row < res->mRows; ++row) {
        for (int32_t col = 0; col < res->mCols; ++col) {
            for (int32_t y = 0; y < celHeight; ++y) {
                size_t destRow = static_cast<size_t>(row * celHeight + y) * imageWidth;
                size_t srcRow = static_cast<size_t>(y) * static_cast<size_t>(celWidth);
                for (int32_t x = 0; x < celWidth; ++x) {
                    uint32_t& pixel = bits[destRow + static_cast<size_t>(col * celWidth + x)];
                    pixel = (pixel & 0x00FFFFFFu) | (gridBits[srcRow + static_cast<size_t>(x)] & 0xFFu) << 24;
                }
            }
        }
    }
    memoryImage->OnBitsChanged();
    return true;
}

bool ResourceManager::LoadImageRes(ImageRes* res)
{
    if (mApp == nullptr)
        return SetError("Failed to load image: " + res->mPath);
    bool isNew = false;
    SharedImageHandle handle;
    {
        AlphaColorScope alphaColor(res->mAlphaColor);
        handle = mApp->GetSharedImage(res->mPath, res->mVariant, &isNew);
    }
    Image* image = handle.GetImage();
    if (image == nullptr)
        return SetError("Failed to load image: " + res->mPath);

    if (isNew) {
        if (!res->mAlphaImage.empty() && !ApplyAlphaImage(res, image))
            return false;
        if (!res->mAlphaGridImage.empty() && !ApplyAlphaGrid(res, image))
            return false;
    }

    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    if (memoryImage != nullptr)
        memoryImage->UpdateAlphaFlags();
    res->mImage = handle;

    const DisplayImageHooks& hooks = GetDisplayImageHooks();
    if (memoryImage != nullptr) {
        memoryImage->mPurgeBits = res->mPurgeBits;
        if (res->mDDSurface) {
            memoryImage->UpdateAlphaFlags();
            if (!memoryImage->mHasAlpha && hooks.mRequestSurface != nullptr) {
                hooks.mRequestSurface(memoryImage);
                memoryImage->mPurgeBits = true;
            }
        }
        if (res->mPalletize) {
            // A surface image palletizes when its load options are applied.
            if (hooks.mHasSurface != nullptr && hooks.mHasSurface(memoryImage))
                memoryImage->mWantPal = true;
            else
                memoryImage->Palletize();
        }
        if (res->mA4R4G4B4)
            memoryImage->mD3DFlags |= 4;
        if (res->mA8R8G8B8)
            memoryImage->mD3DFlags |= 8;
        if (res->mMinSubdivide)
            memoryImage->mD3DFlags |= 1;
    }

    if (res->mAnimInfo.mAnimType != AnimType_None) {
        delete image->mAnimInfo;
        image->mAnimInfo = new ImageAnim(res->mAnimInfo);
    }
    image->mNumRows = res->mRows;
    image->mNumCols = res->mCols;

    if (memoryImage != nullptr && memoryImage->mPurgeBits)
        memoryImage->ReleaseBits();

    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::LoadSoundRes(SoundRes* res)
{
    // Without a sound manager there is no id to load into.
    SoundManager* sounds = mApp != nullptr ? mApp->mSoundManager : nullptr;
    int32_t id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
    if (id < 0)
        return SetError("Out of free sound ids");
    if (!sounds->LoadSound(id, res->mPath))
        return SetError("Failed to load sound: " + res->mPath);
    if (res->mVolume >= 0)
        sounds->SetBaseVolume(id, res->mVolume);
    if (res->mPanning != 0)
        sounds->SetBasePan(id, res->mPanning);
    res->mSoundId = id;
    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::LoadFontRes(FontRes* res)
{
    Font* font = nullptr;
    if (res->mSysFont) {
        // The Windows 9x family drew its own bold badly; there the bold is
        // drawn twice instead.
        bool win9x = IsWin9x();
        auto* sysFont = new SysFont(res->mPath, res->mSize, res->mBold && !win9x, res->mItalic, res->mUnderline);
        sysFont->mSimulateBold = win9x && res->mBold;
        sysFont->mDrawShadow = res->mShadow;
        font = sysFont;
    } else if (!res->mImagePath.empty()) {
        MemoryImage* picture = mApp != nullptr ? mApp->LoadImageFile(res->mImagePath, true) : nullptr;
        if (picture == nullptr)
            return SetError("Failed to load image: " + res->mImagePath);
        delete res->mImage;
        res->mImage = picture;
        font = new ImageFont(picture, res->mPath);
    } else if (res->mPath.rfind("!ref:", 0) == 0) {
        std::string refId = res->mPath.substr(5);
        Font* ref = GetFontIfLoaded(refId);
        if (ref == nullptr)
            return SetError("Ref font not found: " + refId);
        font = ref->Duplicate();
    } else {
        font = new ImageFont(mApp, res->mPath);
    }

    if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
        if (imageFont->mFontData == nullptr || !imageFont->mFontData->mInitialized) {
            delete font;
            delete res->mImage;
            res->mImage = nullptr;
            return SetError("Failed to load font: " + res->mPath);
        }
        if (!res->mTags.empty()) {
            std::string tag;
            auto addTag = [&]() {
                if (!tag.empty())
                    imageFont->AddTag(tag);
                tag.clear();
            };
            for (char c : res->mTags) {
                if (c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t')
                    addTag();
                else
                    tag += c;
            }
            addTag();
            imageFont->EnsureActiveLayers();
        }
    }

    res->mFont = font;
    OnResourceLoaded(res);
    return true;
}

void ResourceManager::DeleteResources(const std::string& group)
{
    DeleteGroupFromMap(mImageMap, group);
    DeleteGroupFromMap(mSoundMap, group);
    DeleteGroupFromMap(mFontMap, group);
    mLoadedGroups.erase(group);
}

void ResourceManager::DeleteGroupFromMap(ResMap& map, const std::string& group)
{
    for (auto& [id, res] : map) {
        if (group.empty() || res->mResGroup == group)
            res->DeleteResource();
    }
}

SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id)
{
    auto it = mImageMap.find(id);
    if (it != mImageMap.end() && !it->second->mFromProgram) {
        auto* res = static_cast<ImageRes*>(it->second);
        if (res->mImage.GetImage() != nullptr)
            return res->mImage;
    }
    SetError("Image resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

int32_t ResourceManager::GetSoundOrThrow(const std::string& id)
{
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end() && !it->second->mFromProgram) {
        auto* res = static_cast<SoundRes*>(it->second);
        if (res->mSoundId != -1)
            return res->mSoundId;
    }
    SetError("Sound resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontOrThrow(const std::string& id)
{
    if (Font* font = GetFontIfLoaded(id))
        return font;
    SetError("Font resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontIfLoaded(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it == mFontMap.end() || it->second->mFromProgram)
        return nullptr;
    return static_cast<FontRes*>(it->second)->mFont;
}

int32_t ResourceManager::CountGroupEntries(ResMap& map, const std::string& group)
{
    if (group.empty())
        return static_cast<int32_t>(map.size());
    int32_t count = 0;
    for (const auto& [id, res] : map) {
        if (!res->mFromProgram && res->mResGroup == group)
            ++count;
    }
    return count;
}

int32_t ResourceManager::CountGroupSounds(const std::string& group)
{
    return CountGroupEntries(mSoundMap, group);
}

} // namespace Zest
