/*
 * Measures and draws text from glyph pictures that are filtered, and where needed rescaled, out of
 * font data shared between copies of a font. Changing the size, scale or tags only marks the
 * active layers as stale; measuring and drawing call EnsureActiveLayers first, which rebuilds the
 * list and the metrics through BuildActiveLayers. Drawing takes two passes under one lock: the
 * first walks the text and queues a record for a character and active layer in a process-wide
 * pool, the second plays the queues back in draw order. Widths and positions are summed in 64 bits
 * and clamped to an int at the end.
 */
#include "media/fonts/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/threads/CriticalSection.h"
#include "core/app/ZestAppBase.h"
#include "media/archive/PakInterface.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

// Truncated toward zero; values beyond an int stop at its limits.
int32_t TruncToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, where converting it is undefined
    // behaviour.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One glyph of one layer waiting to be drawn.
struct DrawRecord {
    // Borrowed from the active layer; null when that layer has no picture, and the record then
    // draws nothing.
    Image* mImage = nullptr;
    int32_t mX = 0;
    int32_t mY = 0;
    Rect mSrcRect;
    int32_t mDrawMode = -1;
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 0;
    // The next record of the same bucket, in the order they were queued.
    DrawRecord* mNext = nullptr;
};

// One pool for every image font of the process, so drawing allocates
// nothing; its own lock, apart from the display's.
struct DrawPool {
    // Held for the whole of a draw, since records and buckets are reused by the next one.
    CriticalSection mLock;
    std::array<DrawRecord, ImageFont::kDrawPoolSize> mRecords;
    // Head and tail of one linked list per draw-order bucket; the tail makes appending
    // constant-time.
    std::array<DrawRecord*, 256> mFirst{};
    std::array<DrawRecord*, 256> mLast{};
};

// Built on first use; the language guarantees that a local static is initialised once even when
// threads race to it.
DrawPool& SharedDrawPool()
{
    static DrawPool pool;
    return pool;
}

int32_t LayerColor(int32_t mult, int32_t color, int32_t add)
{
    // The multiplier works as a fraction of 255, then the addend is applied: mult 128, color 200
    // and add 10 give 25600 / 255 = 100, plus 10 = 110. The product is formed in 64 bits so that
    // large settings cannot overflow.
    int64_t value = static_cast<int64_t>(mult) * color / 255 + add;
    return value >= 255 ? 255 : ClampToInt(value);
}

// A copy of an owned picture, made the way the application duplicates
// images; without an application, as a plain software image.
Image* CopyPicture(ZestAppBase* app, Image* picture)
{
    if (picture == nullptr)
        return nullptr;
    if (app != nullptr)
        return app->DuplicateImage(picture);
    auto* copy = new MemoryImage(static_cast<ZestAppBase*>(nullptr));
    copy->Create(picture->GetWidth(), picture->GetHeight());
    Graphics g(copy);
    g.DrawImage(picture, 0, 0);
    // Drawing carries over pixels only, so the cel grid is copied separately.
    picture->CopyCelGrid(copy);
    return copy;
}

// A character no active layer gives a picture or an advance is drawn as
// nothing and takes no room. The text's byte is named, as the caller wrote
// it, before the font's character map.
void ReportMissingChar(FontData& data, unsigned char byte)
{
    // The flags live in the shared data, so a font and its copies report a character once between
    // them.
    if (data.mMissingCharReported[byte])
        return;
    data.mMissingCharReported[byte] = true;
    std::fprintf(stderr, "font \"%s\" has no glyph for character %d (0x%02X); it is drawn as nothing\n",
                 data.mSourceFile.c_str(), byte, byte);
}

} // namespace

// --- active layers --------------------------------------------------------------

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer),
      mScaledImage(other.mScaledImage),
      mOwnsImage(other.mOwnsImage),
      mScaledCharImageRects(other.mScaledCharImageRects)
{
    // The initialiser list has copied the other layer's pointer. For an owned picture it must be
    // replaced here, or both destructors would delete the same image. A borrowed picture stays
    // shared.
    if (mOwnsImage) {
        ZestAppBase* app = mBaseFontLayer != nullptr && mBaseFontLayer->mFontData != nullptr
                               ? mBaseFontLayer->mFontData->mApp
                               : gAppBase;
        mScaledImage = CopyPicture(app, other.mScaledImage);
    }
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (mOwnsImage)
        delete mScaledImage;
}

// --- image font -----------------------------------------------------------------

ImageFont::ImageFont(ZestAppBase* app, const std::string& fontDescFileName) : mFontData(new FontData())
{
    // The data starts with a count of zero; this reference is the one the destructor gives back.
    mFontData->Ref();
    mFontData->Load(app, fontDescFileName);
    // The default size must be in place before the layers are built, because it decides which
    // layers qualify. If loading failed, BuildActiveLayers returns at once and the font has no
    // layers.
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(Image* fontImage, const std::string& fontDescFileName) : mFontData(new FontData())
{
    mFontData->Ref();
    mFontData->LoadLegacy(fontImage, fontDescFileName);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid),
      mScale(other.mScale)
{
    // The copy shares the data, so it needs a reference of its own. Valid active layers are copied
    // rather than rebuilt; a stale list is left empty and built at first use.
    mFontData->Ref();
    if (mActiveListValid) {
        for (const ActiveFontLayer& layer : other.mActiveLayerList)
            mActiveLayerList.emplace_back(layer);
    }
}

ImageFont::~ImageFont()
{
    // The active layers point into the shared data, so they go before the reference, which may be
    // the last one.
    mActiveLayerList.clear();
    mFontData->DeRef();
}

Font* ImageFont::Duplicate()
{
    return new ImageFont(*this);
}

double ImageFont::LayerRatio(const FontLayer& layer) const
{
    // A font at 24 points and scale 0.5 gives a 12-point layer the ratio 24 * 0.5 / 12 = 1. A
    // layer without a point size follows the scale alone.
    if (layer.mPointSize != 0)
        return mPointSize * mScale / layer.mPointSize;
    return mScale;
}

void ImageFont::BuildActiveLayers()
{
    if (!mFontData->mInitialized)
        return;
    // Clearing the list deletes the rescaled pictures of the previous selection; the metrics start
    // again from zero because they depend on the layers chosen below.
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;

    bool first = true;
    for (FontLayer& layer : mFontData->mFontLayerList) {
        // Both limits are inclusive: a layer for 8 to 12 points serves 8 and 12 but not 13. Only
        // the upper limit needs a test for -1, since a size of zero or more is never below a lower
        // limit of -1.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && layer.mMaxPointSize < mPointSize))
            continue;
        // Every required tag must be set on the font, and one excluded tag is enough to drop the
        // layer. Tags are compared exactly, which is why AddTag stores them in upper case.
        bool active = true;
        for (const std::string& tag : layer.mRequiredTags) {
            if (std::find(mTagVector.begin(), mTagVector.end(), tag) == mTagVector.end())
                active = false;
        }
        for (const std::string& tag : mTagVector) {
            if (std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) != layer.mExcludedTags.end())
                active = false;
        }
        if (!active)
            continue;

        ActiveFontLayer& activeLayer = mActiveLayerList.emplace_back();
        activeLayer.mBaseFontLayer = &layer;
        Image* picture = layer.mImage.GetImage();
        // At scale 1 and the layer's own size, or with no size given, the original picture and
        // rectangles are used as they are and nothing is owned. Otherwise a new picture is made.
        bool rescale = mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize);
        double ratio = 1.0;
        if (!rescale) {
            activeLayer.mScaledImage = picture;
            for (size_t c = 0; c < 256; ++c)
                activeLayer.mScaledCharImageRects[c] = layer.mCharData[c].mImageRect;
        } else {
            ratio = LayerRatio(layer);
            // The scaled glyphs are packed side by side in one row, each starting where the last
            // ended. With ratio 1.5, source widths 10 and 7 become 15 and 10, so the second begins
            // at x 15 and the row is 25 wide. The row is as high as the tallest scaled glyph.
            int64_t x = 0;
            int32_t tallest = 0;
            for (size_t c = 0; c < 256; ++c) {
                const Rect& source = layer.mCharData[c].mImageRect;
                int32_t width = std::max(0, TruncToInt(ratio * source.mWidth));
                int32_t height = std::max(0, TruncToInt(ratio * source.mHeight));
                activeLayer.mScaledCharImageRects[c] = Rect(ClampToInt(x), 0, width, height);
                x += width;
                tallest = std::max(tallest, height);
            }
            // A size no picture can have leaves the layer without one: its
            // glyphs still measure, but draw nothing.
            if (x > 0 && tallest > 0 && ImageLib::ImageSizeFits(x, tallest)) {
                auto* scaled = new MemoryImage(mFontData->mApp);
                scaled->Create(static_cast<int32_t>(x), tallest);
                if (picture != nullptr) {
                    Graphics g(scaled);
                    for (size_t c = 0; c < 256; ++c) {
                        const Rect& dest = activeLayer.mScaledCharImageRects[c];
                        // Truncation can shrink a small glyph to nothing, and many codes have no
                        // glyph at all; neither has anything to stretch.
                        if (dest.mWidth > 0 && dest.mHeight > 0)
                            g.DrawImageStretched(picture, dest, layer.mCharData[c].mImageRect);
                    }
                }
                scaled->Palletize();
                activeLayer.mScaledImage = scaled;
                // Set together with the picture, so that the layer's destructor deletes it.
                activeLayer.mOwnsImage = true;
            }
        }

        // Each metric is scaled and truncated for its layer before layers are compared, so the
        // font's values are those of whole pixels.
        int32_t ascent = TruncToInt(layer.mAscent * ratio);
        int32_t height = TruncToInt((layer.mHeight == 0 ? layer.mDefaultHeight : layer.mHeight) * ratio);
        int32_t padding = TruncToInt(layer.mAscentPadding * ratio);
        int32_t lineSpacing = TruncToInt(layer.mLineSpacingOffset * ratio);
        mAscent = std::max(mAscent, ascent);
        mHeight = std::max(mHeight, height);
        // The first layer sets padding and line spacing outright. Starting from zero, the minimum
        // could never rise above 0, and the maximum would hide line spacings that are all
        // negative.
        if (first) {
            mAscentPadding = padding;
            mLineSpacingOffset = lineSpacing;
            first = false;
        } else {
            mAscentPadding = std::min(mAscentPadding, padding);
            mLineSpacingOffset = std::max(mLineSpacingOffset, lineSpacing);
        }
    }
}

void ImageFont::EnsureActiveLayers()
{
    // Several changes in a row cost a single rebuild, at the next use. The flag is set even when
    // the data never loaded, so later calls do not try again.
    if (!mActiveListValid)
        BuildActiveLayers();
    mActiveListValid = true;
}

int32_t ImageFont::CharWidthKern(char c, char prev)
{
    EnsureActiveLayers();
    uint8_t code = mFontData->mCharMap[static_cast<unsigned char>(c)];
    // A zero prev means there is no character before this one, and then neither kerning nor
    // spacing is added.
    uint8_t prevCode = prev != 0 ? mFontData->mCharMap[static_cast<unsigned char>(prev)] : 0;
    int64_t widest = 0;
    bool first = true;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        double ratio = LayerRatio(layer);
        int64_t width = TruncToInt(layer.mCharData[code].mWidth * ratio);
        if (prev != 0) {
            // Kerning is stored with the earlier character and indexed by the later one. Advance
            // and kerning are truncated separately: width 10, kerning -2, spacing 1 and ratio 1.5
            // give 15 + (-1) = 14.
            int64_t kern = static_cast<int64_t>(layer.mCharData[prevCode].mKerningOffsets[code]) + layer.mSpacing;
            width += TruncToInt(static_cast<double>(kern) * ratio);
        }
        // The widest layer decides. Taking the first layer's width as it is lets a negative result
        // stand; with no active layers the width is 0.
        widest = first ? width : std::max(widest, width);
        first = false;
    }
    return ClampToInt(widest);
}

int32_t ImageFont::CharWidth(char c)
{
    return CharWidthKern(c, 0);
}

int32_t ImageFont::StringWidth(const std::string& text)
{
    int64_t width = 0;
    char prev = 0;
    for (char c : text) {
        // The raw bytes are passed on, as CharWidthKern applies the character map itself.
        width += CharWidthKern(c, prev);
        prev = c;
    }
    return ClampToInt(width);
}

void ImageFont::DrawString(Graphics* g, int32_t x, int32_t y, const std::string& text, const Color& color,
                           const Rect& clipRect)
{
    DrawStringWithRects(g, x, y, text, color, clipRect, nullptr, nullptr);
}

void ImageFont::DrawStringWithRects(Graphics* g, int32_t x, int32_t y, const std::string& text,
                                    const Color& color, const Rect&, std::vector<Rect>* drawnRects,
                                    int32_t* drawnWidth)
{
    DrawPool& pool = SharedDrawPool();
    AutoCrit lock(pool.mLock);
    // Emptying the lists is enough to reset the pool: each record is overwritten in full when it
    // is taken.
    pool.mFirst.fill(nullptr);
    pool.mLast.fill(nullptr);
    if (drawnRects != nullptr)
        drawnRects->clear();

    // Without loaded data the outputs still get defined values: no rectangles and a width of 0.
    if (!mFontData->mInitialized) {
        if (drawnWidth != nullptr)
            *drawnWidth = 0;
        return;
    }

    EnsureActiveLayers();
    bool oldTint = g->GetTintImages();
    g->SetTintImages(true);

    int32_t used = 0;
    int64_t penX = x;
    bool full = false;
    for (size_t i = 0; i < text.size() && !full; ++i) {
        uint8_t code = mFontData->mCharMap[static_cast<unsigned char>(text[i])];
        // Code 0 stands for no following character, so the last character gets neither kerning nor
        // spacing.
        uint8_t next = i + 1 < text.size() ? mFontData->mCharMap[static_cast<unsigned char>(text[i + 1])] : 0;
        // Each layer draws from the same pen position and the furthest end becomes the next one.
        // Starting at the pen means that a negative advance never moves it left.
        int64_t advanceEnd = penX;
        bool shown = false;
        for (const ActiveFontLayer& active : mActiveLayerList) {
            const FontLayer& layer = *active.mBaseFontLayer;
            const CharData& data = layer.mCharData[code];
            const Rect& glyph = active.mScaledCharImageRects[code];
            // A character with an advance but no picture, such as a space, counts as present.
            shown = shown || (glyph.mWidth > 0 && glyph.mHeight > 0) || data.mWidth != 0;
            double ratio = LayerRatio(layer);
            int64_t destX;
            int64_t destY;
            int64_t width;
            int64_t kern = 0;
            int64_t kernOffset = next != 0 ? static_cast<int64_t>(data.mKerningOffsets[next]) + layer.mSpacing : 0;
            if (ratio == 1.0) {
                destX = penX + data.mOffsetX + layer.mOffsetX;
                destY = static_cast<int64_t>(y) - layer.mAscent + data.mOffsetY + layer.mOffsetY;
                width = data.mWidth;
                kern = kernOffset;
            } else {
                // Offsets are added up before scaling, so that they are truncated once, not one by
                // one. Likewise for the height: ascent 11, offset 2 down and ratio 1.5 give 13.5,
                // so the glyph's top lies 13 pixels above y.
                destX = penX + TruncToInt(ratio * (static_cast<double>(data.mOffsetX) + layer.mOffsetX));
                destY = static_cast<int64_t>(y) -
                        TruncToInt(ratio * (static_cast<double>(layer.mAscent) - data.mOffsetY - layer.mOffsetY));
                width = TruncToInt(ratio * data.mWidth);
                if (next != 0)
                    kern = TruncToInt(ratio * static_cast<double>(kernOffset));
            }

            // Order 0 lands in bucket 128. Orders below -128 or above 127 share the first or last
            // bucket and keep their queueing order there.
            int64_t order = static_cast<int64_t>(data.mOrder) + layer.mBaseOrder;
            size_t bucket = static_cast<size_t>(std::clamp<int64_t>(order + 128, 0, 255));

            if (used >= kDrawPoolSize) {
                // Nothing more is drawn; the pen stays where it is.
                full = true;
                break;
            }
            DrawRecord& record = pool.mRecords[static_cast<size_t>(used++)];
            record.mImage = active.mScaledImage;
            record.mX = ClampToInt(destX);
            record.mY = ClampToInt(destY);
            record.mSrcRect = glyph;
            record.mDrawMode = layer.mDrawMode;
            record.mRed = LayerColor(layer.mColorMult.mRed, color.mRed, layer.mColorAdd.mRed);
            record.mGreen = LayerColor(layer.mColorMult.mGreen, color.mGreen, layer.mColorAdd.mGreen);
            record.mBlue = LayerColor(layer.mColorMult.mBlue, color.mBlue, layer.mColorAdd.mBlue);
            record.mAlpha = LayerColor(layer.mColorMult.mAlpha, color.mAlpha, layer.mColorAdd.mAlpha);
            record.mNext = nullptr;
            // Appending at the tail keeps text order within a bucket, so a later character covers
            // an earlier one where they overlap.
            if (pool.mLast[bucket] != nullptr)
                pool.mLast[bucket]->mNext = &record;
            else
                pool.mFirst[bucket] = &record;
            pool.mLast[bucket] = &record;

            // One rectangle goes out per record, even for an empty glyph, so the list runs by
            // character and then by active layer.
            if (drawnRects != nullptr)
                drawnRects->push_back(Rect(record.mX, record.mY, glyph.mWidth, glyph.mHeight));
            advanceEnd = std::max(advanceEnd, penX + width + kern);
        }
        // Leaves before the pen moves, so the reported width excludes this character, though
        // layers already queued for it are still drawn. With three active layers, 1365 characters
        // take 4095 records and the next one gets only its first layer.
        if (full)
            break;
        // With no active layers each character would count as missing, so nothing is reported
        // then.
        if (!shown && !mActiveLayerList.empty())
            ReportMissingChar(*mFontData, static_cast<unsigned char>(text[i]));
        penX = advanceEnd;
    }

    if (drawnWidth != nullptr)
        *drawnWidth = ClampToInt(penX - x);

    Color oldColor = g->GetColor();
    for (size_t bucket = 0; bucket < 256; ++bucket) {
        for (DrawRecord* record = pool.mFirst[bucket]; record != nullptr; record = record->mNext) {
            // The mode is saved and put back around each record, so that a record with -1 sees the
            // context's own mode and not the one its predecessor set.
            DrawMode oldMode = g->GetDrawMode();
            if (record->mDrawMode != -1)
                g->SetDrawMode(record->mDrawMode);
            g->SetColor(Color(record->mRed, record->mGreen, record->mBlue, record->mAlpha));
            if (record->mImage != nullptr)
                g->DrawImage(record->mImage, record->mX, record->mY, record->mSrcRect);
            g->SetDrawMode(oldMode);
        }
    }
    g->SetColor(oldColor);
    g->SetTintImages(oldTint);
}

void ImageFont::SetPointSize(int32_t pointSize)
{
    // The layers are not rebuilt here, so the base metrics keep their old values until
    // EnsureActiveLayers runs.
    mPointSize = pointSize;
    mActiveListValid = false;
}

int32_t ImageFont::GetPointSize()
{
    return mPointSize;
}

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveListValid = false;
}

int32_t ImageFont::GetDefaultPointSize()
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& tag)
{
    if (HasTag(tag))
        return false;
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    // Stored tags are upper case, so the name is raised first and may be given in any case.
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag)
{
    return std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
}

std::string ImageFont::GetDefine(const std::string& name)
{
    DataElement* define = mFontData->FindDefine(name);
    return define != nullptr ? DescParser::ElementToText(define) : std::string();
}

} // namespace Zest
