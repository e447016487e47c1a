/*
 * Builds a one-pixel-wide 32-bit TGA with one row per frame, and can pass the bytes on to be
 * written as a game file.
 */
#include "tools/AnimationStrip.h"

#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"

namespace fixtures {

std::vector<uint8_t> MakeAnimationStrip(int32_t frames, uint32_t colour)
{
    TgaLayout layout;
    layout.imageType = 2;
    layout.depth = 32;
    layout.width = 1;
    // Zero or negative counts give height 0, matching the loop, which then adds no pixels.
    layout.height = static_cast<uint16_t>(frames > 0 ? frames : 0);
    layout.descriptor = 0x28;  // rows top first, 8 alpha bits
    for (int32_t k = 0; k < frames; ++k) {
        // The sum carries between channels: 0xFF0000FF at k = 1 becomes 0xFF000100.
        const uint32_t pixel = colour + static_cast<uint32_t>(k);
        // Low byte first gives TGA's blue, green, red, alpha order, so colour reads as 0xAARRGGBB.
        layout.pixels.push_back(static_cast<uint8_t>(pixel));
        layout.pixels.push_back(static_cast<uint8_t>(pixel >> 8));
        layout.pixels.push_back(static_cast<uint8_t>(pixel >> 16));
        layout.pixels.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    return MakeTga(layout);
}

bool WriteAnimationStrip(const std::string& gamePath, int32_t frames, uint32_t colour)
{
    return WriteGameFile(gamePath, MakeAnimationStrip(frames, colour));
}

} // namespace fixtures
