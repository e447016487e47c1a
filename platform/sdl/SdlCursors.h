#pragma once
// Windows cursor masks in SDL's terms: transparent (AND 1, XOR 0) becomes
// data 0 mask 0, black (0, 0) data 1 mask 1, white (0, 1) data 0 mask 1,
// the inverted screen (1, 1) data 1 mask 0.
#include <cstdint>
#include <vector>

namespace plat {

void CursorMasksToSdl(const std::vector<uint8_t>& andMask, const std::vector<uint8_t>& xorMask,
                      std::vector<uint8_t>& data, std::vector<uint8_t>& mask);

} // namespace plat
