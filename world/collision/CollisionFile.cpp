/*
 * Keeps a map's collision lines in a binary file beside the map. LoadCollisionGrid sets up the
 * grid, then either writes the file from the grid's lines when there is none, or reads it, decodes
 * it and hands the lines to the grid. EncodeCollisionFile and ParseCollisionFile must agree on the
 * layout: a version byte and a line count, then for each line four floats, a 32-bit value and a
 * flags byte, with the low byte first. Failures are printed by Report and returned as a result
 * code.
 */
#include "world/collision/CollisionFile.h"

#include <cstring>
#include <utility>

#include "base/DebugPrint.h"
#include "base/AsciiCase.h"
#include "platform/files/Files.h"
#include "world/collision/CollisionGrid.h"

namespace {

uint32_t GetU32(const uint8_t* p)
{
    // Built by shifts, so neither the machine's byte order nor the alignment of p matters: bytes
    // 1, 2, 0, 0 give 513.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float GetFloat(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(out, bits);
}

const char* ResultText(CollisionFileResult result)
{
    switch (result) {
    case CollisionFileResult::Loaded: return "loaded";
    case CollisionFileResult::Created: return "created";
    case CollisionFileResult::WriteFailed: return "cannot be written";
    case CollisionFileResult::Unreadable: return "cannot be read";
    case CollisionFileResult::BadFile: return "refused";
    case CollisionFileResult::BadMapSize: return "not used: bad map size";
    }
    return "?";
}

CollisionFileResult Report(CollisionFileResult result, const std::string& path)
{
    if (result != CollisionFileResult::Loaded && result != CollisionFileResult::Created)
        Zest::DebugPrintf("collision file %s: %s\n", path.c_str(), ResultText(result));
    return result;
}

} // namespace

const char* CollisionFileProblem(CollisionFileResult result)
{
    switch (result) {
    case CollisionFileResult::Loaded:
    case CollisionFileResult::Created:
    // A failed write is no problem to the caller: the grid is already set up, and only the file is
    // absent.
    case CollisionFileResult::WriteFailed: return nullptr;
    case CollisionFileResult::Unreadable: return "cannot be read";
    case CollisionFileResult::BadFile: return "is damaged";
    case CollisionFileResult::BadMapSize: return "does not fit the map's size";
    }
    return "is damaged";
}

std::string CollisionFilePath(std::string_view mapPath)
{
    std::string path(mapPath);
    constexpr std::string_view kMap = ".map";
    // The length is tested first because the subtraction would wrap for a path under four
    // characters. "a.MAP" becomes "a.cln"; a path with another ending comes back unchanged.
    if (path.size() >= kMap.size() &&
        base::AsciiEqualsNoCase(std::string_view(path).substr(path.size() - kMap.size()), kMap))
        path.replace(path.size() - kMap.size(), kMap.size(), ".cln");
    return path;
}

bool ParseCollisionFile(const uint8_t* data, size_t size, std::vector<cCollisionLine>& out)
{
    out.clear();
    if (data == nullptr || size < kClnHeaderSize)
        return false;
    const int32_t count = static_cast<int32_t>(GetU32(data + 1));
    // Dividing the remaining size avoids an overflowing product and refuses an oversized count
    // before resize allocates for it. Bytes after the last record are tolerated.
    if (count < 0 || static_cast<uint64_t>(count) > (size - kClnHeaderSize) / kClnRecordSize)
        return false;
    out.resize(static_cast<size_t>(count));
    const uint8_t* p = data + kClnHeaderSize;
    for (cCollisionLine& line : out) {
        line.x1 = GetFloat(p);
        line.y1 = GetFloat(p + 4);
        line.x2 = GetFloat(p + 8);
        line.y2 = GetFloat(p + 12);
        line.value = static_cast<int32_t>(GetU32(p + 16));
        line.flags = p[20];
        // Not part of the file: EncodeCollisionFile leaves it out, so a loaded line starts at 0.
        line.stamp = 0;
        p += kClnRecordSize;
    }
    return true;
}

std::vector<uint8_t> EncodeCollisionFile(const std::vector<cCollisionLine>& lines)
{
    std::vector<uint8_t> out;
    out.reserve(kClnHeaderSize + kClnRecordSize * lines.size());
    out.push_back(kClnVersion);
    PutU32(out, static_cast<uint32_t>(lines.size()));
    for (const cCollisionLine& line : lines) {
        PutFloat(out, line.x1);
        PutFloat(out, line.y1);
        PutFloat(out, line.x2);
        PutFloat(out, line.y2);
        PutU32(out, static_cast<uint32_t>(line.value));
        out.push_back(line.flags);
    }
    return out;
}

CollisionFileResult LoadCollisionGrid(std::string_view mapPath, cCollisionGrid& grid, int32_t mapWidth,
                                      int32_t mapHeight)
{
    const std::string path = CollisionFilePath(mapPath);
    // A refused size ends here, before any file is read or written.
    if (!grid.Setup(mapWidth, mapHeight))
        return Report(CollisionFileResult::BadMapSize, path);

    // The resolver matches names without regard to case: a file that exists
    // under another spelling is found here and read, never written over.
    if (!plat::FileExists(path)) {
        const std::vector<uint8_t> bytes = EncodeCollisionFile(grid.mLines);
        if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size()))
            return Report(CollisionFileResult::WriteFailed, path);
        return CollisionFileResult::Created;
    }
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes))
        return Report(CollisionFileResult::Unreadable, path);
    std::vector<cCollisionLine> lines;
    // The order matters: SetLines gets the lines only after a full parse, and it can still refuse
    // them.
    if (!ParseCollisionFile(bytes.data(), bytes.size(), lines) || !grid.SetLines(std::move(lines)))
        return Report(CollisionFileResult::BadFile, path);
    return CollisionFileResult::Loaded;
}
