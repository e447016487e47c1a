/*
 * Draws text with a system font made from a face, size and style, or from an existing description.
 * DrawString first offers the text to a display hook that can render straight onto the destination
 * surface; when there is no hook or it declines, the text is rendered into two memory buffers,
 * merged into one ARGB picture by RebuildTextPixel and drawn through the graphics context. Both
 * ways go through RenderText, which adds the shadow and the simulated bold.
 */
#include "media/fonts/SysFont.h"

#include <algorithm>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "media/images/DisplayImageHooks.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

// a * b / c rounded half away from zero, through 64 bits; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    bool negative = (product < 0) != (c < 0);
    // The division works on magnitudes and the sign is put back at the end, so negative values
    // round as the mirror of positive ones. For 10 points at 96 dots per inch, 10 * 96 = 960 and
    // (960 + 36) / 72 gives 13.
    int64_t num = product < 0 ? -product : product;
    int64_t den = c < 0 ? -static_cast<int64_t>(c) : c;
    int64_t result = (num + den / 2) / den;
    return static_cast<int32_t>(negative ? -result : result);
}

uint32_t ColorRGB(const Color& color)
{
    // Packs the low eight bits of each channel as 0xRRGGBB and leaves out alpha: red 255, green
    // 128, blue 0 give 0xFF8000.
    return (static_cast<uint32_t>(color.mRed) & 0xFF) << 16 | (static_cast<uint32_t>(color.mGreen) & 0xFF) << 8 |
           (static_cast<uint32_t>(color.mBlue) & 0xFF);
}

int32_t Truncate(float value)
{
    return static_cast<int32_t>(value);
}

} // namespace

SysFont::SysFont(const std::string& face, int32_t pointSize, bool bold, bool italic, bool underline)
{
    // The last argument fixes the resolution at 96 dots per inch, so this font's pixel size does
    // not depend on the screen; the next constructor uses the screen's own.
    CreateGdiFont(gAppBase, bold, face, pointSize, plat::kAnsiCharSet, italic, underline, false);
}

SysFont::SysFont(ZestAppBase* app, const std::string& face, int32_t pointSize, int32_t charSet)
{
    CreateGdiFont(app, false, face, pointSize, charSet, false, false, true);
}

SysFont::SysFont(ZestAppBase* app, const plat::FontDesc& desc, int32_t ascent, int32_t height)
    : mHFont(plat::SystemFont::Create(desc)), mApp(app)
{
    // The metrics come from the caller instead of the new system font, which lets Duplicate hand
    // over its own values.
    mAscent = ascent;
    mHeight = height;
}

SysFont::~SysFont() = default;

void SysFont::CreateGdiFont(ZestAppBase* app, bool bold, const std::string& face, int32_t pointSize,
                            int32_t charSet, bool italic, bool underline, bool useScreenResolution)
{
    mApp = app;
    int32_t resolution = useScreenResolution ? plat::ScreenDotsPerInch() : 96;
    plat::FontDesc desc;
    desc.face = face;
    // Negative: the size is the character height, not the cell height.
    desc.height = -MulDiv(pointSize, resolution, 72);
    desc.weight = bold ? plat::kFontWeightBold : plat::kFontWeightNormal;
    desc.italic = italic;
    desc.underline = underline;
    desc.charSet = charSet;
    mHFont = plat::SystemFont::Create(desc);
    // The metrics can only be read once the system font exists.
    mAscent = mHFont->GetAscent();
    mHeight = mHFont->GetHeight();
    mDrawShadow = false;
    mSimulateBold = false;
}

int32_t SysFont::StringWidth(const std::string& text)
{
    return mHFont->TextWidth(text);
}

Font* SysFont::Duplicate()
{
    return new SysFont(mApp, mHFont->GetDesc(), mAscent, mHeight);
}

void SysFont::RenderText(const plat::TextTarget& target, int32_t x, int32_t y, const std::string& text,
                         const Color& color, const plat::RectI& clip)
{
    // The shadow goes first, in black and one pixel right and down, so that the text covers it.
    // Simulated bold is a second strike one pixel to the right, for the shadow as well as the
    // text.
    if (mDrawShadow) {
        mHFont->DrawText(target, x + 1, y + 1, text, 0, clip);
        if (mSimulateBold)
            mHFont->DrawText(target, x + 2, y + 1, text, 0, clip);
    }
    uint32_t rgb = ColorRGB(color);
    mHFont->DrawText(target, x, y, text, rgb, clip);
    if (mSimulateBold)
        mHFont->DrawText(target, x + 1, y, text, rgb, clip);
}

uint32_t RebuildTextPixel(uint32_t onWhite, uint32_t onBlack)
{
    uint32_t w = onWhite & 0xFFFFFF;
    uint32_t k = onBlack & 0xFFFFFF;
    // A pixel that looks the same on both backgrounds hides them completely, so it is opaque in
    // that colour.
    if (w == k)
        return 0xFF000000u | w;
    // Still white on white and black on black: no text touched this pixel, so it is fully
    // transparent.
    if (w == 0xFFFFFF && (w & k) == 0)
        return 0;
    uint32_t alpha = 255;
    uint32_t pixel = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int32_t wc = static_cast<int32_t>((w >> shift) & 0xFF);
        int32_t kc = static_cast<int32_t>((k >> shift) & 0xFF);
        // With coverage a, white shows through as 255 * (1 - a) and black as nothing, so the
        // difference leaves 255 * a. For 0xFF8080 on white and 0x800000 on black, red gets alpha
        // 128 and value 128 * 255 / 128 = 255, green and blue get alpha 127 and value 0, and the
        // result is 0x7FFF0000.
        int32_t channelAlpha = std::clamp(kc - wc + 255, 0, 255);
        // A channel that shows no coverage at all carries no colour; the
        // pixel's alpha (the smallest channel's) is then 0 as well.
        int32_t value = channelAlpha > 0 ? std::min(kc * 255 / channelAlpha, 255) : 0;
        // A pixel holds one alpha for all three channels, and the smallest is kept.
        alpha = std::min(alpha, static_cast<uint32_t>(channelAlpha));
        pixel |= static_cast<uint32_t>(value) << shift;
    }
    return alpha << 24 | pixel;
}

void SysFont::DrawString(Graphics* g, int32_t x, int32_t y, const std::string& text, const Color& color,
                         const Rect& clipRect)
{
    Image* dest = g->mDestImage;
    float tx = g->mTransX;
    float ty = g->mTransY;
    int32_t top = y - mAscent + 1;

    const DisplayImageHooks& hooks = GetDisplayImageHooks();
    // The hook returns false when it did not draw, and the text then takes the buffered way below.
    if (hooks.mDrawOnSurface != nullptr) {
        bool onSurface = hooks.mDrawOnSurface(dest, [&](const plat::SurfaceDesc& locked) {
            plat::TextTarget target;
            target.bits = locked.surface;
            target.pitch = locked.pitch;
            target.width = locked.width;
            target.height = locked.height;
            target.format = locked.pixelFormat;
            // The clip rectangle is turned from a size into edges: x 10 and width 100 become left
            // 10 and right 110.
            plat::RectI clip{clipRect.mX, clipRect.mY, clipRect.mX + clipRect.mWidth, clipRect.mY + clipRect.mHeight};
            // Positions are worked out in float, as the translation is.
            int32_t left = Truncate(static_cast<float>(x) + tx);
            int32_t row = Truncate(static_cast<float>(top) + ty);
            RenderText(target, left, row, text, color, clip);
        });
        if (onSurface)
            return;
    }

    if (dest == gNullImage)
        return;
    int32_t width = StringWidth(text);
    int32_t height = mHeight;
    // Empty text ends here, before any zero-sized buffer or picture is made.
    if (width <= 0 || height <= 0)
        return;

    // Rendered once on white and once on black: the pair tells, channel by
    // channel, how much of the text covers each pixel and in what colour,
    // which gives straight ARGB pixels that blend like the text itself.
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> onWhite(count, 0xFFFFFFu);
    std::vector<uint32_t> onBlack(count, 0u);
    plat::RectI whole{0, 0, width, height};
    // Both passes must use identical text, position and colour, as any difference between the
    // buffers is read as transparency. The pitch is in bytes, four to a pixel.
    for (std::vector<uint32_t>* pixels : {&onWhite, &onBlack}) {
        plat::TextTarget target;
        target.bits = pixels->data();
        target.pitch = width * 4;
        target.width = width;
        target.height = height;
        target.format = plat::kFormatX8R8G8B8;
        RenderText(target, 0, 0, text, color, whole);
    }
    std::vector<uint32_t> rebuilt(count);
    for (size_t i = 0; i < count; ++i)
        rebuilt[i] = RebuildTextPixel(onWhite[i], onBlack[i]);

    MemoryImage* image = new MemoryImage(mApp);
    image->SetBits(rebuilt.data(), width, height, true);
    // The picture's top row belongs one ascent above the base line.
    g->DrawImage(image, x, y - mAscent);
    delete image;
}

} // namespace Zest
