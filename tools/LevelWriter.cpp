/*
 * Serialises a level description into the bytes of a level file. Templates, objects and layers
 * become chunks that start with their own length, written as a zero placeholder and patched once
 * the content is known. BuildLevel joins these pieces in a fixed order and notes where each
 * begins, so that a caller can find and alter a given field. Its count fields can be overridden
 * without changing the records that follow.
 */
#include "tools/LevelWriter.h"

#include <cstring>

#include "platform/files/Files.h"

namespace leveltools {

namespace {

void PutU8(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(value);
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Writes the length of everything from start to the end over the four
// bytes at start.
void PatchLength(std::vector<uint8_t>& out, size_t start)
{
    // The length includes its own four bytes, so an object chunk without properties holds 4 + 2 +
    // 30 = 36. Those four bytes must already be in the buffer at start.
    const uint32_t length = static_cast<uint32_t>(out.size() - start);
    for (int k = 0; k < 4; ++k)
        out[start + k] = static_cast<uint8_t>(length >> (8 * k));
}

} // namespace

PropertyRecords& PropertyRecords::Head(int16_t id, uint8_t typeCode)
{
    // Each record begins with these three bytes and carries no length, so a reader has to know the
    // value's size from the type code. Negative ids are stored in two's complement, -1 as FF FF.
    PutU16(mBytes, static_cast<uint16_t>(id));
    PutU8(mBytes, typeCode);
    return *this;
}

PropertyRecords& PropertyRecords::Int(int16_t id, int32_t value)
{
    // Head returns this same object, so the value lands right behind the head it has just written.
    // Int(5, 1) gives 05 00 01 01 00 00 00.
    PutU32(Head(id, 1).mBytes, static_cast<uint32_t>(value));
    return *this;
}

PropertyRecords& PropertyRecords::Short(int16_t id, int16_t value)
{
    PutU16(Head(id, 2).mBytes, static_cast<uint16_t>(value));
    return *this;
}

PropertyRecords& PropertyRecords::UInt(int16_t id, uint32_t value)
{
    PutU32(Head(id, 4).mBytes, value);
    return *this;
}

PropertyRecords& PropertyRecords::UShort(int16_t id, uint16_t value)
{
    PutU16(Head(id, 5).mBytes, value);
    return *this;
}

PropertyRecords& PropertyRecords::Byte(int16_t id, uint8_t value)
{
    PutU8(Head(id, 6).mBytes, value);
    return *this;
}

PropertyRecords& PropertyRecords::Float(int16_t id, float value)
{
    PutF32(Head(id, 7).mBytes, value);
    return *this;
}

PropertyRecords& PropertyRecords::FloatText(int16_t id, float value)
{
    // The same four bytes as Float writes; only the type code differs.
    PutF32(Head(id, 8).mBytes, value);
    return *this;
}

PropertyRecords& PropertyRecords::String(int16_t id, std::string_view value)
{
    Head(id, 9);
    // The closing zero is the only end mark, so a zero inside the value would end the string early
    // for a reader.
    mBytes.insert(mBytes.end(), value.begin(), value.end());
    mBytes.push_back(0);
    return *this;
}

PropertyRecords& PropertyRecords::Raw(int16_t id, uint8_t typeCode, const std::vector<uint8_t>& value)
{
    // The value is not checked against the type code, so records whose size does not fit their
    // type can be built too.
    Append(Head(id, typeCode).mBytes, value);
    return *this;
}

std::vector<uint8_t> FixedBlockBytes(uint16_t parentIndex, const CornerColours corners[4])
{
    std::vector<uint8_t> out;
    PutU16(out, parentIndex);
    // corners is really a pointer and must lead to four entries. With seven bytes for each corner,
    // the block is 2 + 28 = 30 bytes long.
    for (int k = 0; k < 4; ++k) {
        const CornerColours& c = corners[k];
        for (uint8_t byte : {c.red, c.green, c.blue, c.alpha, c.secondRed, c.secondGreen, c.secondBlue})
            PutU8(out, byte);
    }
    return out;
}

std::vector<uint8_t> TemplateChunkBytes(const TemplateChunk& chunk)
{
    std::vector<uint8_t> out;
    // Holds the place of the length until PatchLength fills it in; without it the patch would
    // overwrite the type.
    PutU32(out, 0);
    PutU16(out, chunk.type);
    Append(out, chunk.properties.Bytes());
    PatchLength(out, 0);
    return out;
}

std::vector<uint8_t> ObjectChunkBytes(const ObjectChunk& chunk)
{
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU16(out, chunk.templateIndex);
    Append(out, FixedBlockBytes(chunk.parentIndex, chunk.corners));
    Append(out, chunk.properties.Bytes());
    PatchLength(out, 0);
    return out;
}

std::vector<uint8_t> LayerChunkBytes(const LayerChunk& chunk)
{
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU16(out, static_cast<uint16_t>(chunk.templateType));
    Append(out, chunk.templateProperties.Bytes());
    // Patched before the object part is added, or this length would cover both parts.
    PatchLength(out, 0);

    // The second length counts from here, not from the start of the layer, so the two parts can be
    // stepped over one after the other.
    const size_t objectPart = out.size();
    PutU32(out, 0);
    PutU16(out, 0);  // two bytes the reader passes over
    Append(out, FixedBlockBytes(chunk.parentIndex, chunk.corners));
    out.insert(out.end(), chunk.name.begin(), chunk.name.end());
    PutU8(out, 0);
    // The count is cut to 16 bits while the loop writes each member, so the two agree only up to
    // 65535 members.
    PutU16(out, static_cast<uint16_t>(chunk.members.size()));
    for (uint16_t member : chunk.members)
        PutU16(out, member);
    Append(out, chunk.properties.Bytes());
    PatchLength(out, objectPart);
    return out;
}

std::vector<uint8_t> LevelSettingsBytes(const LevelSettings& settings)
{
    std::vector<uint8_t> out;
    PutU8(out, settings.flags);
    PutU8(out, settings.allCoins);
    PutU16(out, settings.timeLimit);
    PutU8(out, settings.dynamicCoinTime);
    PutU8(out, settings.dynamicCoinsAtOnce);
    out.insert(out.end(), settings.reserved.begin(), settings.reserved.end());
    return out;
}

std::vector<uint8_t> BuildLevel(const LevelFile& level, LevelOffsets* offsets)
{
    // Offsets are gathered whether or not the caller wants them, and count from the first byte of
    // the file, magic included.
    LevelOffsets where;
    std::vector<uint8_t> out(level.magic.begin(), level.magic.end());
    PutU8(out, level.version);
    // Up to version 3 the body follows the version byte directly, so the same level has different
    // offsets in older versions.
    if (level.version > 3)
        Append(out, LevelSettingsBytes(level.settings));

    where.body = out.size();
    out.insert(out.end(), level.header.begin(), level.header.end());
    PutU32(out, static_cast<uint32_t>(level.width));
    PutU32(out, static_cast<uint32_t>(level.height));

    // An override changes only the number written here; the loop still writes all the templates.
    PutU16(out, level.templateCount.value_or(static_cast<uint16_t>(level.templates.size())));
    for (const TemplateChunk& chunk : level.templates) {
        where.templates.push_back(out.size());
        Append(out, TemplateChunkBytes(chunk));
    }

    uint16_t plain = 0;
    for (const ObjectChunk& chunk : level.objects) {
        // The range check comes first, so an object with an index past the last template is never
        // looked up and counts among the others. Tests can therefore write bad indices.
        if (chunk.templateIndex < level.templates.size() && level.templates[chunk.templateIndex].type == 200)
            ++plain;
    }
    // Derived by subtraction, so the two computed counts add up to the number of objects. Five
    // objects, two of them on templates of type 200, give 3 and then 2.
    const uint16_t other = static_cast<uint16_t>(level.objects.size() - plain);
    where.objectCounts = out.size();
    PutU16(out, level.otherCount.value_or(other));
    PutU16(out, level.plainCount.value_or(plain));
    // Objects keep the order given and are not grouped by the two counts above; an object's
    // position here is its place in the list.
    for (const ObjectChunk& chunk : level.objects) {
        where.objects.push_back(out.size());
        Append(out, ObjectChunkBytes(chunk));
    }

    where.layerCount = out.size();
    // Layers bring their template part inside their own chunk, so they add nothing to the template
    // or object counts.
    PutU16(out, level.layerCount.value_or(static_cast<uint16_t>(level.layers.size())));
    for (const LayerChunk& chunk : level.layers) {
        where.layers.push_back(out.size());
        Append(out, LayerChunkBytes(chunk));
    }
    // Replaces whatever the caller's structure held, so offsets from an earlier build do not pile
    // up.
    if (offsets != nullptr)
        *offsets = where;
    return out;
}

bool WriteLevel(std::string_view path, const LevelFile& level)
{
    const std::vector<uint8_t> bytes = BuildLevel(level);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace leveltools
