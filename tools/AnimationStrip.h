#pragma once
// Tiny animation strips for tests: frames stacked in the rows of an image
// one pixel wide, so an animation of N frames read with a time of N x 10 ms
// moves one frame per 10 ms tick and ends as it does in play.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A 32-bit TGA of 1 x frames pixels, rows top first; row k is
// 0xAARRGGBB colour + k (so frames differ), alpha 255.
std::vector<uint8_t> MakeAnimationStrip(int32_t frames, uint32_t colour = 0xFF808080u);
// Writes it to a game path (see WriteGameFile).
bool WriteAnimationStrip(const std::string& gamePath, int32_t frames, uint32_t colour = 0xFF808080u);

} // namespace fixtures
