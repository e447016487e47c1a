#pragma once
// The ".cln" file: a level's collision lines, kept next to its ".map" file.
// Little-endian, no alignment: a version byte (written as 3, not checked when
// read), a signed 32-bit line count n, then n records of 21 bytes: x1, y1,
// x2, y2 (floats), value (signed 32-bit), flags (byte).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/collision/CollisionLine.h"

class cCollisionGrid;

constexpr uint8_t kClnVersion = 3;
constexpr size_t kClnHeaderSize = 5;
constexpr size_t kClnRecordSize = 21;

// The ".cln" path of a level: a trailing ".map" (in any case, as the path
// resolver matches names) becomes ".cln"; any other path is kept as it is.
std::string CollisionFilePath(std::string_view mapPath);

// The lines of a ".cln" image, stamps 0. False, out emptied, when the header
// is cut short, the count is negative or the file is shorter than the count
// says. Bytes after the last record are ignored.
bool ParseCollisionFile(const uint8_t* data, size_t size, std::vector<cCollisionLine>& out);
// The ".cln" image of the lines, version 3.
std::vector<uint8_t> EncodeCollisionFile(const std::vector<cCollisionLine>& lines);

enum class CollisionFileResult {
    Loaded,       // the file was read and its lines are in the grid
    Created,      // there was no file: one without lines was written
    WriteFailed,  // there was no file and none could be written
    Unreadable,   // the file is there but could not be read
    BadFile,      // the file was refused (see ParseCollisionFile), or holds more than the grid takes
    BadMapSize,   // a negative or oversized map: the grid has no cells
};

// Why a level cannot be played with the result of LoadCollisionGrid ("is
// damaged", ...), or null for Loaded, Created and WriteFailed, which leave
// a level whose grid is what its file (or the missing one) says.
const char* CollisionFileProblem(CollisionFileResult result);

// Builds the grid for a map of the given size and fills it from the map's
// ".cln" file. A missing file is written as an empty one next to the map
// (test mode relies on that); an existing file is never written, and the
// lookup goes through the path resolver, so a file whose name differs from
// the path only in case is found and read, not replaced. In every case
// but Loaded the grid has no lines. Failures are also logged for debugging.
CollisionFileResult LoadCollisionGrid(std::string_view mapPath, cCollisionGrid& grid, int32_t mapWidth,
                                      int32_t mapHeight);
