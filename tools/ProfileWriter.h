#pragma once
// Writes the player files "profile.dat" and "highscore.dat" for tests and
// fuzz seeds, byte by byte at the files' own offsets, without the game's
// reader or writer: what the tests compare the game's output with.
//
// "profile.dat": a 28-byte header (u32 count, 20-byte current name, u32
// record size), then 1760-byte records. "highscore.dat": ten 24-byte
// entries (20-byte name, u32 score). Everything little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace profiletools {

using Bytes = std::vector<uint8_t>;

// Little-endian stores into a buffer that already holds the offset.
void Put32(Bytes& bytes, size_t at, uint32_t value);
void PutFloat(Bytes& bytes, size_t at, float value);
// The text's bytes from at, at most 20 and no terminator added.
void PutName(Bytes& bytes, size_t at, const std::string& name);

Bytes ProfileHeader(uint32_t count, const std::string& currentName, uint32_t recordSize = 1760);
// A record as a new player of that name has it: music 0.5, sound 0.7,
// 3 lives, no shop items, first start, the arrow keys, Space, Ctrl, Shift.
Bytes NewProfileRecord(const std::string& name, uint8_t fullScreen = 1, uint8_t customCursors = 1);
// The ten-entry table, the given entries first and the rest empty.
Bytes HighScoreTable(const std::vector<std::pair<std::string, uint32_t>>& entries);

Bytes Join(std::initializer_list<Bytes> parts);

} // namespace profiletools
