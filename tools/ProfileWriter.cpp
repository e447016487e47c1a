/*
 * Builds player files in memory as byte vectors. The builders start from a zero-filled buffer of
 * fixed size and store fields at absolute offsets, so whatever they don't set stays zero. Join
 * then puts a header and its records one after another; matching the header's count to them is up
 * to the caller.
 */
#include "tools/ProfileWriter.h"

#include <cstring>

namespace profiletools {

// at() throws std::out_of_range when a field would run past the end; the buffer never grows.
void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(value >> (8 * i));
}

void PutFloat(Bytes& bytes, size_t at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(bytes, at, bits);
}

void PutName(Bytes& bytes, size_t at, const std::string& name)
{
    for (size_t i = 0; i < name.size() && i < 20; ++i)
        bytes.at(at + i) = uint8_t(name[i]);
}

Bytes ProfileHeader(uint32_t count, const std::string& currentName, uint32_t recordSize)
{
    Bytes b(28, 0);
    Put32(b, 0, count);
    PutName(b, 4, currentName);
    Put32(b, 24, recordSize);
    return b;
}

Bytes NewProfileRecord(const std::string& name, uint8_t fullScreen, uint8_t customCursors)
{
    Bytes b(1760, 0);
    PutName(b, 0, name);
    b[20] = fullScreen;
    b[21] = customCursors;
    PutFloat(b, 24, 0.5f);
    PutFloat(b, 28, 0.7f);
    Put32(b, 48, 3);
    for (size_t i = 60; i < 64; ++i)
        b[i] = 0xFF;  // -1: nothing bought in any shop category
    b[1666] = 1;
    // Windows virtual-key codes: left, right, up, down, Space, Ctrl, Shift.
    const uint32_t keys[7] = {37, 39, 38, 40, 32, 17, 16};
    for (size_t i = 0; i < 7; ++i)
        Put32(b, 1668 + 4 * i, keys[i]);
    return b;
}

Bytes HighScoreTable(const std::vector<std::pair<std::string, uint32_t>>& entries)
{
    Bytes b(240, 0);
    // The tenth entry starts at 216 and its score ends at byte 239; further entries are dropped.
    for (size_t i = 0; i < entries.size() && i < 10; ++i) {
        PutName(b, 24 * i, entries[i].first);
        Put32(b, 24 * i + 20, entries[i].second);
    }
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace profiletools
