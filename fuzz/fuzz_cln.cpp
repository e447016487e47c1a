// ".cln" files are outside data: the level designers' tools write them and
// players may swap them. Whatever the bytes, loading either takes every
// record the count promises or refuses the file and leaves the grid without
// lines; a loaded grid files every line in exactly the cells of its end
// points, and every query over a line's cells meets it once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "world/collision/CollisionFile.h"
#include "world/collision/CollisionGrid.h"
#include "world/collision/SweptCollision.h"

namespace {

// A typical level and the smallest map.
constexpr int32_t kSizes[][2] = {{4000, 3000}, {0, 0}};
constexpr size_t kMaxLinesChecked = 256;

void CheckCells(const cCollisionGrid& grid)
{
    uint64_t entries = 0;
    for (int32_t row = 0; row < grid.mRows; ++row) {
        for (int32_t column = 0; column < grid.mColumns; ++column) {
            uint32_t count = 0;
            cCollisionLine* const* lines = grid.CellLines(column, row, count);
            entries += count;
            for (uint32_t i = 0; i < count; ++i) {
                const cCollisionLine* line = lines[i];
                if (line < grid.mLines.data() || line >= grid.mLines.data() + grid.mLines.size())
                    std::abort();  // a pointer outside the grid's lines
                int32_t c0, c1, r0, r1;
                grid.LineCells(*line, c0, c1, r0, r1);
                if (column < c0 || column > c1 || row < r0 || row > r1)
                    std::abort();  // a line filed in a cell it does not cover
            }
        }
    }
    if (entries != grid.mEntryCount || grid.mPool.size() != grid.mEntryCount)
        std::abort();
}

void CheckQueries(cCollisionGrid& grid)
{
    const size_t checked = grid.mLines.size() < kMaxLinesChecked ? grid.mLines.size() : kMaxLinesChecked;
    for (size_t i = 0; i < checked; ++i) {
        cCollisionLine& line = grid.mLines[i];
        // Lines are filed by their rounded end points, queries walk from the
        // floor of x and the ceiling of y: one unit around the line's box
        // covers all its cells.
        const float min[2] = {std::fmin(line.x1, line.x2) - 1, std::fmin(line.y1, line.y2) - 1};
        const float max[2] = {std::fmax(line.x1, line.x2) + 1, std::fmax(line.y1, line.y2) + 1};
        int met = 0;
        std::vector<int> seen(grid.mLines.size(), 0);
        grid.ForEachLineInBox(min, max, true, [&](cCollisionLine& other) {
            if (++seen[static_cast<size_t>(&other - grid.mLines.data())] > 1)
                std::abort();  // a line met twice in one query
            if (&other == &line)
                ++met;
        });
        const bool hasNaN = std::isnan(line.x1) || std::isnan(line.y1) || std::isnan(line.x2) || std::isnan(line.y2);
        if (!hasNaN && met != 1)
            std::abort();

        // Sweep a short falling segment onto the line: whatever the line's
        // coordinates, a contact's time and normal are numbers.
        const float segment[2][2] = {{0, 0}, {16, 0}};
        const float wall[2][2] = {{line.x1, line.y1}, {line.x2, line.y2}};
        const float offset[2] = {line.x1 - 8, line.y1 - 10};
        const float motion[2] = {0, 20};
        float normal[2];
        float time = 1;
        if (SweepSegments(segment, wall, offset, motion, normal, &time)) {
            if (std::isnan(time) || std::isnan(normal[0]) || std::isnan(normal[1]))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string clnPath = fuzzutil::WriteInput("input.cln", data, size);
    const std::string mapPath = clnPath.substr(0, clnPath.size() - 4) + ".map";

    std::vector<cCollisionLine> parsed;
    const bool parses = ParseCollisionFile(data, size, parsed);
    if (parses) {
        // Every record read is the file's own: written again, the bytes agree
        // after the version byte.
        const std::vector<uint8_t> again = EncodeCollisionFile(parsed);
        if (again.size() > size || !std::equal(again.begin() + 1, again.end(), data + 1))
            std::abort();
    } else if (!parsed.empty()) {
        std::abort();
    }

    for (const auto& mapSize : kSizes) {
        cCollisionGrid grid;
        const CollisionFileResult result = LoadCollisionGrid(mapPath, grid, mapSize[0], mapSize[1]);
        if (result == CollisionFileResult::Loaded) {
            if (!parses || grid.mLines.size() != parsed.size())
                std::abort();
        } else if (result != CollisionFileResult::BadFile || !grid.mLines.empty()) {
            std::abort();  // the file exists: it is read or refused, never written
        }
        CheckCells(grid);
        CheckQueries(grid);
    }
    return 0;
}
