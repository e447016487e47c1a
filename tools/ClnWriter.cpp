/*
 * Builds the whole file in memory, then hands the finished buffer to the platform's atomic writer.
 * BuildCln works from the line list and the layout alone, so its bytes can be used without
 * touching the disk.
 */
#include "tools/ClnWriter.h"

#include <cstring>

#include "platform/files/Files.h"

namespace clntools {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    // Copying the bits avoids an aliasing pointer cast and keeps the exact value: 1.0f is
    // 0x3F800000 and goes out as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(out, bits);
}

} // namespace

std::vector<uint8_t> BuildCln(const std::vector<ClnLine>& lines, const ClnLayout& layout)
{
    std::vector<uint8_t> out;
    out.push_back(layout.version);
    // Changes this field only, as the loop below still writes each line given. A declared -1 is
    // stored as FF FF FF FF ahead of the real records.
    const uint32_t count = layout.declaredCount ? static_cast<uint32_t>(*layout.declaredCount)
                                                : static_cast<uint32_t>(lines.size());
    PutU32(out, count);
    for (const ClnLine& line : lines) {
        PutFloat(out, line.x1);
        PutFloat(out, line.y1);
        PutFloat(out, line.x2);
        PutFloat(out, line.y2);
        PutU32(out, static_cast<uint32_t>(line.value));
        out.push_back(line.flags);
    }
    return out;
}

bool WriteCln(std::string_view path, const std::vector<ClnLine>& lines, const ClnLayout& layout)
{
    const std::vector<uint8_t> bytes = BuildCln(lines, layout);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace clntools
