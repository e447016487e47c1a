#pragma once
// Writes ".cln" collision files (a level's collision lines) for tests, fuzz
// seeds and sample data: a version byte, a signed 32-bit line count, then 21
// bytes per line (x1, y1, x2, y2 as floats, a signed 32-bit value, a flags
// byte), little-endian, no alignment.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace clntools {

struct ClnLine {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t value = 0;
    uint8_t flags = 0;
};

struct ClnLayout {
    uint8_t version = 3;
    // The count field; unset writes the number of lines given. Other values
    // (negative ones too) make files whose count disagrees with their records.
    std::optional<int32_t> declaredCount;
};

std::vector<uint8_t> BuildCln(const std::vector<ClnLine>& lines, const ClnLayout& layout = {});

// BuildCln written to a temporary file and renamed over path.
bool WriteCln(std::string_view path, const std::vector<ClnLine>& lines, const ClnLayout& layout = {});

} // namespace clntools
