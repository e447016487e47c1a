// The software texture-coordinate draws against the 3-D device: the same
// draw on a software image and on the renderer's target gives the same
// pixels, so the masked menu water looks alike on both displays.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "tests/display/D3DRendererFixture.h"

namespace {

class UVDrawAgreementTest : public d3dtest::D3DRendererTest {
protected:
    // Every pixel of the region on the software image against the target,
    // each channel within the tolerance.
    void Compare(Zest::MemoryImage& soft, const Zest::Rect& region, int tolerance)
    {
        const uint32_t* bits = soft.GetBits();
        for (int32_t y = region.mY; y < region.mY + region.mHeight; ++y) {
            for (int32_t x = region.mX; x < region.mX + region.mWidth; ++x) {
                // The alpha byte is masked off, as just the three colour channels are compared.
                const uint32_t a = bits[y * soft.mWidth + x] & 0x00FFFFFFu;
                const uint32_t b = Pixel(x, y);
                for (int shift = 0; shift < 24; shift += 8) {
                    const int ca = static_cast<int>((a >> shift) & 0xFF);
                    const int cb = static_cast<int>((b >> shift) & 0xFF);
                    if (std::abs(ca - cb) > tolerance) {
                        ADD_FAILURE() << "at " << x << "," << y << std::hex << ": software " << a << ", device " << b;
                        // Stops at the first differing pixel, so a wrong draw reports one place
                        // and not hundreds.
                        return;
                    }
                }
            }
        }
    }
};

TEST_F(UVDrawAgreementTest, StretchedRange)
{
    START_RENDERER();
    Zest::MemoryImage* texture = MakeBands(8, 4, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    struct Case {
        const char* name;
        Zest::Color color;
        Zest::DrawMode mode;
        // Left end of the texture range. The right end is left + 2.5, so the texture repeats
        // across the width; -0.6 also begins below zero.
        float left;
        int tolerance;
    };
    // Draws without blending must agree exactly. Where alpha or addition mixes with the
    // background, the two sides may round differently, so a channel may be off by up to 3 or 2.
    const Case cases[] = {
        {"opaque", Zest::Color(255, 255, 255), Zest::DRAWMODE_NORMAL, 0.3f, 0},
        {"tinted", Zest::Color(200, 100, 50), Zest::DRAWMODE_NORMAL, -0.6f, 0},
        {"half alpha", Zest::Color(255, 255, 255, 128), Zest::DRAWMODE_NORMAL, 0.1f, 3},
        {"additive", Zest::Color(255, 255, 255, 200), Zest::DRAWMODE_ADDITIVE, 0.7f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides start from the same colour, 0x204060, in each case, because the blended modes
        // mix with what is already there.
        Zest::MemoryImage* soft = MakeFilled(kWidth, kHeight, 0xFF204060u);
        mRenderer->FillRect(Zest::Rect(0, 0, kWidth, kHeight), Zest::Color(0x20, 0x40, 0x60), Zest::DRAWMODE_NORMAL);
        // The same rectangle, colour and range go to both calls; just the software version takes
        // an extra flag after the mode.
        soft->StretchBltUV(texture, 5, 3, 40, 12, c.color, c.mode, false, c.left, 0, c.left + 2.5f, 1.5f);
        mRenderer->StretchBltUV(texture, 5, 3, 40, 12, c.color, c.mode, c.left, 0, c.left + 2.5f, 1.5f);
        // The draw covers x 5 to 44 and y 3 to 14. The compared region is larger, so a pixel
        // written outside the rectangle is noticed as well.
        Compare(*soft, Zest::Rect(0, 0, 60, 20), c.tolerance);
    }
}

TEST_F(UVDrawAgreementTest, DualTexture)
{
    START_RENDERER();
    std::vector<uint32_t> pixels(16 * 8);
    // Grey pixels whose alpha runs through 255, 128 and 0. A row of 16 is not a multiple of 3, so
    // the pattern shifts from row to row and gives no plain stripes.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 3 == 0 ? 0xFF000000u : i % 3 == 1 ? 0x80000000u : 0x00000000u) | 0x00808080u;
    Zest::MemoryImage* image = MakeImage(16, 8, pixels);
    Zest::MemoryImage* second = MakeBands(8, 8, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    Zest::MemoryImage* soft = MakeFilled(kWidth, kHeight, 0xFF204060u);
    mRenderer->FillRect(Zest::Rect(0, 0, kWidth, kHeight), Zest::Color(0x20, 0x40, 0x60), Zest::DRAWMODE_NORMAL);
    const Zest::Color color(10, 20, 30, 255);
    // The second texture comes after the mode here but directly after the image in the renderer's
    // call; the remaining values are the same.
    soft->BltDualTexture(image, 4, 2, 16, 8, Zest::Rect(0, 0, 16, 8), color, Zest::DRAWMODE_NORMAL, second, 0.25f,
                         0.5f, 2.25f, 1.5f, 0);
    mRenderer->BltDualTexture(image, second, 4, 2, Zest::Rect(0, 0, 16, 8), color, Zest::DRAWMODE_NORMAL, 0.25f, 0.5f,
                              2.25f, 1.5f, 0);
    // The 16 x 8 draw at (4, 2) ends at (20, 10), so this region again includes an untouched
    // border.
    Compare(*soft, Zest::Rect(0, 0, 30, 14), 2);
}

} // namespace
