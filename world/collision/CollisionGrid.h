#pragma once
// The level's collision lines sorted into a uniform grid of 256 x 256 cells
// centred on world 0, so that a moving object only tests the lines of the
// cells its sweep covers. Every cell holds every line whose bounding box (in
// cells) covers it; the cells share one pool of line pointers sized by a
// counting pass.
//
// The moving objects' query (ForEachLineMeetingBox) runs many times a tick
// and a cell of a detailed floor holds dozens of lines, most far from a
// small box. So every line keeps its bounding box beside the grid, and a
// crowded cell is cut into bands, 16 columns and 8 rows, each line's box
// reaching over a run of them. For each band the cell keeps two bit sets of
// its entries: those whose run starts at or before the band, and those
// whose run ends at or after it. A query ANDs the sets of its own runs'
// ends and gets the entries whose runs meet its own, in the cell's order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "world/collision/CollisionLine.h"
#include "world/objects/PtrArray.h"

class cInstance;

struct cCollisionCell {
    static constexpr uint32_t kNoBands = 0xffffffffu;
    uint32_t first = 0;  // index of the cell's first line in the pool
    uint32_t count = 0;
    // Index of the cell's band sets in the grid's band words; kNoBands for a
    // cell with too few lines to need them.
    uint32_t bands = kNoBands;
};

// What a query of a moving object reads of a line before the line itself:
// its bounding box, ends ordered as the contact tests order them (x1 < x2 ?
// x1 : x2, so that a NaN end never compares as inside), and the first
// column and row of its cells.
struct cLineBounds {
    float min[2];
    float max[2];
    int32_t firstColumn;
    int32_t firstRow;
};

class cCollisionGrid {
public:
    static constexpr int32_t kCellSize = 256;
    // Limits that keep a broken map size or line file from asking for huge
    // amounts of memory: a level of 1024 x 1024 cells (262144 world units a
    // side), and 4 million line references in all cells together.
    static constexpr int64_t kMaxCells = int64_t(1) << 20;
    static constexpr uint64_t kMaxEntries = uint64_t(1) << 22;
    // Bands of a crowded cell, across (16, as floors are mostly flat) and
    // down (8), and the entries that make a cell crowded: below that a
    // straight walk over its entries is as quick. A crowded cell's 48 sets
    // take 48 words per 64 entries or part of them; cells are cut in cell
    // order while all sets together stay within two words per pool entry
    // and a small allowance, so a broken line file cannot ask for much more
    // memory than the pool.
    static constexpr int32_t kColumnBands = 16;
    static constexpr int32_t kRowBands = 8;
    static constexpr uint32_t kBandedCellMin = 16;
    static constexpr size_t kBandWordAllowance = size_t{1} << 16;  // 512 KB

    // Drops the lines, cells and pool; the grid then has no cells at all.
    void Release();
    // Empty cells for a map of the given size: floor(size / 256) + 1 columns
    // and rows. False, and the grid released, for a negative size or one of
    // more than kMaxCells cells.
    bool Setup(int32_t mapWidth, int32_t mapHeight);
    // Takes the lines (stamps set to 0) and sorts them into the cells. False,
    // and the grid left without lines, when they would need more than
    // kMaxEntries cell entries or the grid has no cells.
    bool SetLines(std::vector<cCollisionLine> lines);

    // The column of a whole world coordinate: 0 below the grid's left edge,
    // the last column at or beyond its right edge. Rows likewise.
    int32_t ColumnOf(int64_t x) const;
    int32_t RowOf(int64_t y) const;
    // The cells of a line: the columns and rows between the cells of its two
    // end points, each coordinate rounded to the nearest whole unit first.
    void LineCells(const cCollisionLine& line, int32_t& firstColumn, int32_t& lastColumn, int32_t& firstRow,
                   int32_t& lastRow) const;
    // The cells a query of a world box walks: columns from floor(min x) to
    // floor(max x), rows from ceil(min y) to ceil(max y).
    void BoxCells(const float min[2], const float max[2], int32_t& firstColumn, int32_t& lastColumn,
                  int32_t& firstRow, int32_t& lastRow) const;

    // The lines of one cell (count lines from the returned pointer).
    cCollisionLine* const* CellLines(int32_t column, int32_t row, uint32_t& count) const;

    // A new query number. When the counter wraps, every line's stamp is
    // cleared first, so no line can carry the number a query is about to use.
    uint32_t NextQueryStamp();

    // Calls visit(line) once for every line in the cells under the box,
    // however many of those cells hold it. Switched-off lines are passed over
    // unless includeOff is set (switching lines on again needs to meet them).
    template <class Visit>
    void ForEachLineInBox(const float min[2], const float max[2], bool includeOff, Visit&& visit);

    // Calls visit(line) for every switched-on line in the cells under the box
    // whose bounding box overlaps the box's inside on both axes (line min <
    // box max and line max > box min), in the order ForEachLineInBox would
    // meet them: cells row by row, in each cell its own order, each line in
    // the first cell that holds it. Neither stamps nor flags change.
    template <class Visit>
    void ForEachLineMeetingBox(const float min[2], const float max[2], Visit&& visit) const
    {
        using Callable = std::remove_reference_t<Visit>;
        WalkLinesMeetingBox(
            min, max, [](void* context, cCollisionLine& line) { (*static_cast<Callable*>(context))(line); },
            const_cast<void*>(static_cast<const void*>(std::addressof(visit))));
    }

    // The walk behind ForEachLineMeetingBox, calling visit(context, line).
    void WalkLinesMeetingBox(const float min[2], const float max[2], void (*visit)(void*, cCollisionLine&),
                             void* context) const;

    std::vector<cCollisionLine> mLines;
    int32_t mTotalWidth = 0;   // columns * cell width
    int32_t mTotalHeight = 0;  // rows * cell height
    int32_t mHalfWidth = 0;
    int32_t mHalfHeight = 0;
    int32_t mCellWidth = kCellSize;
    int32_t mCellHeight = kCellSize;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    uint32_t mEntryCount = 0;  // line references in all cells
    std::vector<cCollisionCell> mCells;  // row by row
    std::vector<cCollisionLine*> mPool;
    std::vector<cLineBounds> mBounds;  // one per line, in line order
    std::vector<uint32_t> mEntryLines;  // the line number of every pool entry
    // The band sets of the crowded cells: for a cell of n entries, w =
    // ceil(n / 64) words per set; the sets of the columns' starts, the
    // columns' ends (16 of each), the rows' starts, the rows' ends (8 of
    // each). Bit i of a set stands for the cell's entry i.
    std::vector<uint64_t> mBandWords;
    // Raised by every query. Lines keep the number of the last query that met
    // them; 32 bits and clearing on wrap mean a line is never skipped by a
    // stale stamp.
    uint32_t mQueryStamp = 0;

private:
    // The lines' bounds and the crowded cells' band sets, from the filled pool.
    void IndexLines();
};

template <class Visit>
void cCollisionGrid::ForEachLineInBox(const float min[2], const float max[2], bool includeOff, Visit&& visit)
{
    if (mCells.empty())
        return;
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    BoxCells(min, max, firstColumn, lastColumn, firstRow, lastRow);
    const uint32_t stamp = NextQueryStamp();
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            uint32_t count = 0;
            cCollisionLine* const* lines = CellLines(column, row, count);
            for (uint32_t i = 0; i < count; ++i) {
                cCollisionLine* line = lines[i];
                if (line->stamp == stamp || (!includeOff && (line->flags & kLineOff) != 0))
                    continue;
                line->stamp = stamp;
                visit(*line);
            }
        }
    }
}

// An object's collision box: its world box (min = position + box offset,
// max = min + size) and its five outline points in world units (the corner
// points plus the position).
struct cCollisionBox {
    float min[2] = {0, 0};
    float max[2] = {0, 0};
    float outline[5][2] = {};
};

cCollisionBox GetObjectCollisionBox(const cInstance& object);

// Switches off (kLineOff) the outline lines (kLineOutline) of the grid that
// lie under the object's box and equal one of its five outline edges (point
// i - 1 to point i, point -1 being point 4), in either direction, exactly.
// A line that merely overlaps the box stays on.
void DisableCollisionUnder(cCollisionGrid& grid, const cInstance& object);
// Switches the same lines on again: switched-off outline lines whose
// bounding box meets the box and that equal one of the outline's edges.
void EnableCollisionInBox(cCollisionGrid& grid, const cCollisionBox& box);

// The first object of the list whose template has kProtoFindable, whose
// world box meets the segment's bounding box (edges included) and one of
// whose outline edges equals the segment taken relative to the object's
// position, in either direction. Null when none does.
cInstance* FindFlaggedObjectAt(const cPtrArray<cInstance>& objects, const float segment[4]);
