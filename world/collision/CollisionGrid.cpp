#include "world/collision/CollisionGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"

namespace {

// Coordinates come from files: huge and non-finite values are brought into a
// range far beyond any level before they become integers (a NaN counts as 0),
// so the conversion is always defined and the cell lookup clamps the rest.
constexpr double kCoordinateLimit = 1099511627776.0;  // 2^40

double ClampCoordinate(float v)
{
    if (std::isnan(v))
        return 0.0;
    return std::clamp(static_cast<double>(v), -kCoordinateLimit, kCoordinateLimit);
}

// To the nearest whole unit, ties to even (the default rounding mode).
int64_t NearestUnit(float v) { return static_cast<int64_t>(std::nearbyint(ClampCoordinate(v))); }
// Every moving object asks for its cells several times a tick, and floor and
// ceil are library calls on the plain x86-64 target: inside the limit the
// truncation is exact (a float's whole part is a float too), and one step
// towards the wanted side gives the same whole number.
int64_t FloorUnit(float v)
{
    if (v > -static_cast<float>(kCoordinateLimit) && v < static_cast<float>(kCoordinateLimit)) {
        const int64_t whole = static_cast<int64_t>(v);
        return whole - (static_cast<float>(whole) > v ? 1 : 0);
    }
    return static_cast<int64_t>(std::floor(ClampCoordinate(v)));
}

int64_t CeilUnit(float v)
{
    if (v > -static_cast<float>(kCoordinateLimit) && v < static_cast<float>(kCoordinateLimit)) {
        const int64_t whole = static_cast<int64_t>(v);
        return whole + (static_cast<float>(whole) < v ? 1 : 0);
    }
    return static_cast<int64_t>(std::ceil(ClampCoordinate(v)));
}

int32_t CellOf(int64_t v, int32_t half, int32_t total, int32_t cellSize, int32_t cells)
{
    if (cells <= 0)
        return 0;
    const int64_t shifted = v + half;
    if (shifted < 0)
        return 0;
    // Fits 32 bits here, and the 32-bit division is the cheaper one; the
    // usual cell size, a constant, divides by a shift.
    if (shifted < total)
        return cellSize == cCollisionGrid::kCellSize ? static_cast<int32_t>(shifted) / cCollisionGrid::kCellSize
                                                     : static_cast<int32_t>(shifted) / cellSize;
    return cells - 1;
}

// The band of a coordinate in a cell that starts at the given coordinate,
// scale being bands / cell size: 0 .. bands - 1, clamped. It never falls as
// the coordinate grows, so a point shared by two boxes lies in a band of
// both: the band runs of overlapping boxes meet.
int32_t BandOf(float v, float cellStart, float scale, int32_t bands)
{
    const float t = (v - cellStart) * scale;
    // Written as the processor's own maximum and minimum, so that they select
    // rather than branch; a NaN goes to band 0.
    const float low = t > 0.0f ? t : 0.0f;
    const float last = static_cast<float>(bands - 1);
    return static_cast<int32_t>(low < last ? low : last);
}

// Bands per unit of a cell's width and height: the usual cell size makes
// them constants (the same quotients).
float ColumnBandScale(int32_t cellWidth)
{
    return cellWidth == cCollisionGrid::kCellSize
               ? static_cast<float>(cCollisionGrid::kColumnBands) / static_cast<float>(cCollisionGrid::kCellSize)
               : static_cast<float>(cCollisionGrid::kColumnBands) / static_cast<float>(cellWidth);
}

float RowBandScale(int32_t cellHeight)
{
    return cellHeight == cCollisionGrid::kCellSize
               ? static_cast<float>(cCollisionGrid::kRowBands) / static_cast<float>(cCollisionGrid::kCellSize)
               : static_cast<float>(cCollisionGrid::kRowBands) / static_cast<float>(cellHeight);
}

// All four sides compared at once: which of them fails is hard to guess, and
// the comparisons have no effects to skip.
bool BoundsMeetBox(const cLineBounds& b, const float min[2], const float max[2])
{
    return static_cast<int>(b.min[0] < max[0]) & static_cast<int>(b.max[0] > min[0]) &
           static_cast<int>(b.min[1] < max[1]) & static_cast<int>(b.max[1] > min[1]);
}

// BoxCells for the boxes of moving objects, which ask many times a tick:
// with the usual cell size and every coordinate well inside the 32-bit
// range, the same cells without the general path's 64-bit steps.
constexpr float kQuickLimit = 1073741824.0f;  // 2^30

int32_t QuickFloor(float v)
{
    const int32_t whole = static_cast<int32_t>(v);
    return whole - (static_cast<float>(whole) > v ? 1 : 0);
}

int32_t QuickCeil(float v)
{
    const int32_t whole = static_cast<int32_t>(v);
    return whole + (static_cast<float>(whole) < v ? 1 : 0);
}

// The cell of a whole coordinate already shifted by half the grid: clamped
// into the grid, then divided by the cell size.
int32_t QuickCell(int32_t shifted, int32_t total)
{
    const int32_t inside = shifted < 0 ? 0 : (shifted < total ? shifted : total - 1);
    return inside / cCollisionGrid::kCellSize;
}

void QueryCells(const cCollisionGrid& grid, const float min[2], const float max[2], int32_t& firstColumn,
                int32_t& lastColumn, int32_t& firstRow, int32_t& lastRow)
{
    const bool quick = grid.mCellWidth == cCollisionGrid::kCellSize &&
                       grid.mCellHeight == cCollisionGrid::kCellSize && std::fabs(min[0]) < kQuickLimit &&
                       std::fabs(min[1]) < kQuickLimit && std::fabs(max[0]) < kQuickLimit &&
                       std::fabs(max[1]) < kQuickLimit;
    if (!quick) {
        grid.BoxCells(min, max, firstColumn, lastColumn, firstRow, lastRow);
        return;
    }
#if defined(__SSE2__)
    // The four at once, each lane the steps of QuickFloor or QuickCeil and
    // QuickCell in their order.
    const __m128 v = _mm_setr_ps(min[0], max[0], min[1], max[1]);
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 back = _mm_cvtepi32_ps(whole);
    const __m128i across = _mm_setr_epi32(-1, -1, 0, 0);  // floor across, ceil down
    const __m128i above = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(back, v)), across);
    const __m128i below = _mm_andnot_si128(across, _mm_castps_si128(_mm_cmplt_ps(back, v)));
    const __m128i shifted =
        _mm_add_epi32(_mm_sub_epi32(_mm_add_epi32(whole, above), below),
                      _mm_setr_epi32(grid.mHalfWidth, grid.mHalfWidth, grid.mHalfHeight, grid.mHalfHeight));
    const __m128i last = _mm_setr_epi32(grid.mTotalWidth - 1, grid.mTotalWidth - 1, grid.mTotalHeight - 1,
                                        grid.mTotalHeight - 1);
    const __m128i notBelow = _mm_andnot_si128(_mm_cmplt_epi32(shifted, _mm_setzero_si128()), shifted);
    const __m128i beyond = _mm_cmpgt_epi32(notBelow, last);
    const __m128i inside = _mm_or_si128(_mm_and_si128(beyond, last), _mm_andnot_si128(beyond, notBelow));
    alignas(16) int32_t cells[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm_srai_epi32(inside, 8));
    static_assert(cCollisionGrid::kCellSize == 256, "the shift divides by the cell size");
    firstColumn = cells[0];
    lastColumn = cells[1];
    firstRow = cells[2];
    lastRow = cells[3];
    return;
#endif
    firstColumn = QuickCell(QuickFloor(min[0]) + grid.mHalfWidth, grid.mTotalWidth);
    lastColumn = QuickCell(QuickFloor(max[0]) + grid.mHalfWidth, grid.mTotalWidth);
    firstRow = QuickCell(QuickCeil(min[1]) + grid.mHalfHeight, grid.mTotalHeight);
    lastRow = QuickCell(QuickCeil(max[1]) + grid.mHalfHeight, grid.mTotalHeight);
}

// Where the sets of one kind start among a crowded cell's band sets.
enum BandSet : uint32_t {
    kColumnStarts = 0,
    kColumnEnds = kColumnStarts + cCollisionGrid::kColumnBands,
    kRowStarts = kColumnEnds + cCollisionGrid::kColumnBands,
    kRowEnds = kRowStarts + cCollisionGrid::kRowBands,
    kBandSets = kRowEnds + cCollisionGrid::kRowBands,
};

uint32_t SetWord(BandSet set, int32_t band, uint32_t wordsPerSet, uint32_t word)
{
    return (static_cast<uint32_t>(set) + static_cast<uint32_t>(band)) * wordsPerSet + word;
}

bool SamePoint(float x, float y, const float point[2]) { return x == point[0] && y == point[1]; }

// Whether the segment equals one of the five outline edges (point i - 1 to
// point i, point -1 being point 4), in either direction, compared exactly.
bool IsOutlineEdge(float x1, float y1, float x2, float y2, const float outline[5][2])
{
    for (int i = 0; i < 5; ++i) {
        const float* from = outline[(i + 4) % 5];
        const float* to = outline[i];
        if ((SamePoint(x1, y1, from) && SamePoint(x2, y2, to)) || (SamePoint(x1, y1, to) && SamePoint(x2, y2, from)))
            return true;
    }
    return false;
}

// Bounding boxes that meet, edges included.
bool BoxesMeet(float x1, float y1, float x2, float y2, const float min[2], const float max[2])
{
    return std::min(x1, x2) <= max[0] && std::max(x1, x2) >= min[0] && std::min(y1, y2) <= max[1] &&
           std::max(y1, y2) >= min[1];
}

bool LineMeetsBox(const cCollisionLine& line, const float min[2], const float max[2])
{
    return BoxesMeet(line.x1, line.y1, line.x2, line.y2, min, max);
}

// Calls take(entry) for the entries of one cell that may overlap the box,
// in the cell's order, while it returns true: every entry of a cell
// without band sets, and those whose band runs meet the box's in a crowded
// one. Bounds and switches are for the caller to test. False when take
// stopped it.
template <class Take>
bool ForEachCandidate(const cCollisionGrid& grid, int32_t column, int32_t row, const float min[2],
                      const float max[2], Take&& take)
{
    const cCollisionCell& cell =
        grid.mCells[static_cast<size_t>(row) * static_cast<size_t>(grid.mColumns) + static_cast<size_t>(column)];
    if (cell.bands == cCollisionCell::kNoBands) {
        for (uint32_t i = 0; i < cell.count; ++i) {
            if (!take(cell.first + i))
                return false;
        }
        return true;
    }
    const float columnStart = static_cast<float>(column * grid.mCellWidth - grid.mHalfWidth);
    const float rowStart = static_cast<float>(row * grid.mCellHeight - grid.mHalfHeight);
    const float columnScale = ColumnBandScale(grid.mCellWidth);
    const float rowScale = RowBandScale(grid.mCellHeight);
#if defined(__SSE2__)
    // BandOf on the four at once, lane by lane its steps.
    const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_setr_ps(min[0], max[0], min[1], max[1]),
                                           _mm_setr_ps(columnStart, columnStart, rowStart, rowStart)),
                                _mm_setr_ps(columnScale, columnScale, rowScale, rowScale));
    const __m128 lastBands = _mm_setr_ps(static_cast<float>(cCollisionGrid::kColumnBands - 1),
                                         static_cast<float>(cCollisionGrid::kColumnBands - 1),
                                         static_cast<float>(cCollisionGrid::kRowBands - 1),
                                         static_cast<float>(cCollisionGrid::kRowBands - 1));
    alignas(16) int32_t bands[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bands),
                    _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), lastBands)));
    const int32_t fromColumn = bands[0];
    const int32_t toColumn = bands[1];
    const int32_t fromRow = bands[2];
    const int32_t toRow = bands[3];
#else
    const int32_t fromColumn = BandOf(min[0], columnStart, columnScale, cCollisionGrid::kColumnBands);
    const int32_t toColumn = BandOf(max[0], columnStart, columnScale, cCollisionGrid::kColumnBands);
    const int32_t fromRow = BandOf(min[1], rowStart, rowScale, cCollisionGrid::kRowBands);
    const int32_t toRow = BandOf(max[1], rowStart, rowScale, cCollisionGrid::kRowBands);
#endif
    const uint32_t words = (cell.count + 63) / 64;
    const uint64_t* sets = grid.mBandWords.data() + cell.bands;
    if (words == 1) {
        // A cell of up to 64 entries, the usual crowded one.
        uint64_t both = sets[SetWord(kColumnStarts, toColumn, 1, 0)] & sets[SetWord(kColumnEnds, fromColumn, 1, 0)] &
                        sets[SetWord(kRowStarts, toRow, 1, 0)] & sets[SetWord(kRowEnds, fromRow, 1, 0)];
        for (; both != 0; both &= both - 1) {
            if (!take(cell.first + static_cast<uint32_t>(std::countr_zero(both))))
                return false;
        }
        return true;
    }
    for (uint32_t w = 0; w < words; ++w) {
        // Runs meet when each starts at or before the other's end.
        uint64_t both = sets[SetWord(kColumnStarts, toColumn, words, w)] &
                        sets[SetWord(kColumnEnds, fromColumn, words, w)] &
                        sets[SetWord(kRowStarts, toRow, words, w)] & sets[SetWord(kRowEnds, fromRow, words, w)];
        for (; both != 0; both &= both - 1) {
            if (!take(cell.first + w * 64 + static_cast<uint32_t>(std::countr_zero(both))))
                return false;
        }
    }
    return true;
}

} // namespace

void cCollisionGrid::Release()
{
    mLines.clear();
    mCells.clear();
    mPool.clear();
    mBounds.clear();
    mEntryLines.clear();
    mBandWords.clear();
    mTotalWidth = mTotalHeight = mHalfWidth = mHalfHeight = 0;
    mCellWidth = mCellHeight = kCellSize;
    mColumns = mRows = 0;
    mEntryCount = 0;
}

bool cCollisionGrid::Setup(int32_t mapWidth, int32_t mapHeight)
{
    Release();
    if (mapWidth < 0 || mapHeight < 0)
        return false;
    const int64_t columns = mapWidth / kCellSize + 1;
    const int64_t rows = mapHeight / kCellSize + 1;
    if (columns * rows > kMaxCells)
        return false;
    mColumns = static_cast<int32_t>(columns);
    mRows = static_cast<int32_t>(rows);
    mTotalWidth = mColumns * mCellWidth;
    mTotalHeight = mRows * mCellHeight;
    mHalfWidth = mTotalWidth / 2;
    mHalfHeight = mTotalHeight / 2;
    mCells.assign(static_cast<size_t>(columns * rows), cCollisionCell{});
    return true;
}

int32_t cCollisionGrid::ColumnOf(int64_t x) const
{
    return CellOf(x, mHalfWidth, mTotalWidth, mCellWidth, mColumns);
}

int32_t cCollisionGrid::RowOf(int64_t y) const
{
    return CellOf(y, mHalfHeight, mTotalHeight, mCellHeight, mRows);
}

void cCollisionGrid::LineCells(const cCollisionLine& line, int32_t& firstColumn, int32_t& lastColumn,
                               int32_t& firstRow, int32_t& lastRow) const
{
    const int32_t column1 = ColumnOf(NearestUnit(line.x1));
    const int32_t column2 = ColumnOf(NearestUnit(line.x2));
    const int32_t row1 = RowOf(NearestUnit(line.y1));
    const int32_t row2 = RowOf(NearestUnit(line.y2));
    firstColumn = std::min(column1, column2);
    lastColumn = std::max(column1, column2);
    firstRow = std::min(row1, row2);
    lastRow = std::max(row1, row2);
}

void cCollisionGrid::BoxCells(const float min[2], const float max[2], int32_t& firstColumn, int32_t& lastColumn,
                              int32_t& firstRow, int32_t& lastRow) const
{
    firstColumn = ColumnOf(FloorUnit(min[0]));
    lastColumn = ColumnOf(FloorUnit(max[0]));
    firstRow = RowOf(CeilUnit(min[1]));
    lastRow = RowOf(CeilUnit(max[1]));
}

cCollisionLine* const* cCollisionGrid::CellLines(int32_t column, int32_t row, uint32_t& count) const
{
    count = 0;
    if (column < 0 || column >= mColumns || row < 0 || row >= mRows)
        return nullptr;
    const cCollisionCell& cell = mCells[static_cast<size_t>(row) * static_cast<size_t>(mColumns) +
                                        static_cast<size_t>(column)];
    count = cell.count;
    return count != 0 ? mPool.data() + cell.first : nullptr;
}

bool cCollisionGrid::SetLines(std::vector<cCollisionLine> lines)
{
    mLines.clear();
    mPool.clear();
    mBounds.clear();
    mEntryLines.clear();
    mBandWords.clear();
    mEntryCount = 0;
    for (cCollisionCell& cell : mCells)
        cell = cCollisionCell{};
    if (lines.empty())
        return true;
    if (mCells.empty())
        return false;

    // Counting pass, checked against the limit before anything is allocated.
    uint64_t entries = 0;
    for (const cCollisionLine& line : lines) {
        int32_t c0, c1, r0, r1;
        LineCells(line, c0, c1, r0, r1);
        entries += static_cast<uint64_t>(c1 - c0 + 1) * static_cast<uint64_t>(r1 - r0 + 1);
        if (entries > kMaxEntries)
            return false;
    }
    mLines = std::move(lines);
    for (cCollisionLine& line : mLines) {
        line.stamp = 0;
        int32_t c0, c1, r0, r1;
        LineCells(line, c0, c1, r0, r1);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t column = c0; column <= c1; ++column)
                ++mCells[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)].count;
    }
    mEntryCount = static_cast<uint32_t>(entries);

    // Each cell gets its share of the pool in cell order; the filling pass
    // counts the cells up again.
    uint32_t next = 0;
    for (cCollisionCell& cell : mCells) {
        cell.first = next;
        next += cell.count;
        cell.count = 0;
    }
    mPool.assign(mEntryCount, nullptr);
    for (cCollisionLine& line : mLines) {
        int32_t c0, c1, r0, r1;
        LineCells(line, c0, c1, r0, r1);
        for (int32_t row = r0; row <= r1; ++row) {
            for (int32_t column = c0; column <= c1; ++column) {
                cCollisionCell& cell =
                    mCells[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)];
                mPool[cell.first + cell.count++] = &line;
            }
        }
    }
    IndexLines();
    return true;
}

void cCollisionGrid::IndexLines()
{
    mBounds.resize(mLines.size());
    for (size_t i = 0; i < mLines.size(); ++i) {
        const cCollisionLine& line = mLines[i];
        cLineBounds& b = mBounds[i];
        b.min[0] = line.x1 < line.x2 ? line.x1 : line.x2;
        b.min[1] = line.y1 < line.y2 ? line.y1 : line.y2;
        b.max[0] = line.x1 < line.x2 ? line.x2 : line.x1;
        b.max[1] = line.y1 < line.y2 ? line.y2 : line.y1;
        int32_t lastColumn, lastRow;
        LineCells(line, b.firstColumn, lastColumn, b.firstRow, lastRow);
    }
    mEntryLines.resize(mPool.size());
    for (size_t e = 0; e < mPool.size(); ++e)
        mEntryLines[e] = static_cast<uint32_t>(mPool[e] - mLines.data());

    const size_t budget = size_t{2} * mPool.size() + kBandWordAllowance;
    size_t words = 0;
    for (cCollisionCell& cell : mCells) {
        cell.bands = cCollisionCell::kNoBands;
        const size_t need = size_t{kBandSets} * ((cell.count + 63) / 64);
        if (cell.count < kBandedCellMin || words + need > budget)
            continue;
        cell.bands = static_cast<uint32_t>(words);
        words += need;
    }
    mBandWords.assign(words, 0);
    const float columnScale = ColumnBandScale(mCellWidth);
    const float rowScale = RowBandScale(mCellHeight);
    for (int32_t row = 0; row < mRows; ++row) {
        const float rowStart = static_cast<float>(row * mCellHeight - mHalfHeight);
        for (int32_t column = 0; column < mColumns; ++column) {
            const cCollisionCell& cell =
                mCells[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)];
            if (cell.bands == cCollisionCell::kNoBands)
                continue;
            const uint32_t perSet = (cell.count + 63) / 64;
            uint64_t* sets = mBandWords.data() + cell.bands;
            const float columnStart = static_cast<float>(column * mCellWidth - mHalfWidth);
            for (uint32_t i = 0; i < cell.count; ++i) {
                const cLineBounds& b = mBounds[mEntryLines[cell.first + i]];
                const uint64_t bit = uint64_t{1} << (i % 64);
                const uint32_t word = i / 64;
                const int32_t firstColumnBand = BandOf(b.min[0], columnStart, columnScale, kColumnBands);
                const int32_t lastColumnBand = BandOf(b.max[0], columnStart, columnScale, kColumnBands);
                const int32_t firstRowBand = BandOf(b.min[1], rowStart, rowScale, kRowBands);
                const int32_t lastRowBand = BandOf(b.max[1], rowStart, rowScale, kRowBands);
                for (int32_t band = firstColumnBand; band < kColumnBands; ++band)
                    sets[SetWord(kColumnStarts, band, perSet, word)] |= bit;
                for (int32_t band = 0; band <= lastColumnBand; ++band)
                    sets[SetWord(kColumnEnds, band, perSet, word)] |= bit;
                for (int32_t band = firstRowBand; band < kRowBands; ++band)
                    sets[SetWord(kRowStarts, band, perSet, word)] |= bit;
                for (int32_t band = 0; band <= lastRowBand; ++band)
                    sets[SetWord(kRowEnds, band, perSet, word)] |= bit;
            }
        }
    }
}

void cCollisionGrid::WalkLinesMeetingBox(const float min[2], const float max[2],
                                         void (*visit)(void*, cCollisionLine&), void* context) const
{
    if (mCells.empty() || mLines.empty())
        return;
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    QueryCells(*this, min, max, firstColumn, lastColumn, firstRow, lastRow);
    const cLineBounds* bounds = mBounds.data();
    const uint32_t* entryLines = mEntryLines.data();
    cCollisionLine* lines = const_cast<cCollisionLine*>(mLines.data());
    if (firstColumn == lastColumn && firstRow == lastRow) {
        // Most boxes lie in one cell, where every line is met first.
        // Copies the visits cannot reach, so that they stay in registers.
        const float boxMin[2] = {min[0], min[1]};
        const float boxMax[2] = {max[0], max[1]};
        ForEachCandidate(*this, firstColumn, firstRow, boxMin, boxMax, [&](uint32_t entry) {
            const uint32_t index = entryLines[entry];
            if (!BoundsMeetBox(bounds[index], boxMin, boxMax))
                return true;
            cCollisionLine& line = lines[index];
            if ((line.flags & kLineOff) == 0)
                visit(context, line);
            return true;
        });
        return;
    }
    const float columnScale = ColumnBandScale(mCellWidth);
    const float rowScale = RowBandScale(mCellHeight);
    // A line lies in a block of cells; the query meets it first in the
    // block's top left cell inside the query's block, and passes it over in
    // the others.
    auto meet = [&](uint32_t entry, int32_t column, int32_t row) {
        const uint32_t index = entryLines[entry];
        const cLineBounds& b = bounds[index];
        if (!BoundsMeetBox(b, min, max))
            return;
        if ((row != firstRow && b.firstRow != row) || (column != firstColumn && b.firstColumn != column))
            return;
        cCollisionLine& line = lines[index];
        if ((line.flags & kLineOff) == 0)
            visit(context, line);
    };
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const float rowStart = static_cast<float>(row * mCellHeight - mHalfHeight);
        const cCollisionCell* cells = mCells.data() + static_cast<size_t>(row) * static_cast<size_t>(mColumns);
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            const cCollisionCell& cell = cells[column];
            if (cell.bands == cCollisionCell::kNoBands) {
                for (uint32_t i = 0; i < cell.count; ++i)
                    meet(cell.first + i, column, row);
                continue;
            }
            const float columnStart = static_cast<float>(column * mCellWidth - mHalfWidth);
            const int32_t fromColumn = BandOf(min[0], columnStart, columnScale, kColumnBands);
            const int32_t toColumn = BandOf(max[0], columnStart, columnScale, kColumnBands);
            const int32_t fromRow = BandOf(min[1], rowStart, rowScale, kRowBands);
            const int32_t toRow = BandOf(max[1], rowStart, rowScale, kRowBands);
            const uint32_t words = (cell.count + 63) / 64;
            const uint64_t* sets = mBandWords.data() + cell.bands;
            if (words == 1) {
                uint64_t both = sets[SetWord(kColumnStarts, toColumn, 1, 0)] &
                                sets[SetWord(kColumnEnds, fromColumn, 1, 0)] &
                                sets[SetWord(kRowStarts, toRow, 1, 0)] & sets[SetWord(kRowEnds, fromRow, 1, 0)];
                while (both != 0) {
                    const uint32_t bit = static_cast<uint32_t>(std::countr_zero(both));
                    both &= both - 1;
                    meet(cell.first + bit, column, row);
                }
                continue;
            }
            for (uint32_t w = 0; w < words; ++w) {
                // Runs meet when each starts at or before the other's end.
                uint64_t both = sets[SetWord(kColumnStarts, toColumn, words, w)] &
                                sets[SetWord(kColumnEnds, fromColumn, words, w)] &
                                sets[SetWord(kRowStarts, toRow, words, w)] & sets[SetWord(kRowEnds, fromRow, words, w)];
                while (both != 0) {
                    const uint32_t bit = static_cast<uint32_t>(std::countr_zero(both));
                    both &= both - 1;
                    meet(cell.first + w * 64 + bit, column, row);
                }
            }
        }
    }
}

uint32_t cCollisionGrid::NextQueryStamp()
{
    if (++mQueryStamp == 0) {
        for (cCollisionLine& line : mLines)
            line.stamp = 0;
        mQueryStamp = 1;
    }
    return mQueryStamp;
}

cCollisionBox GetObjectCollisionBox(const cInstance& object)
{
    cCollisionBox box;
    float position[2];
    float offset[2];
    float size[2];
    object.GetPosition(position);
    object.GetBox(offset, size);
    box.min[0] = position[0] + offset[0];
    box.min[1] = position[1] + offset[1];
    box.max[0] = box.min[0] + size[0];
    box.max[1] = box.min[1] + size[1];
    float corners[5][2];
    object.GetCorners(corners);
    for (int k = 0; k < 5; ++k) {
        box.outline[k][0] = corners[k][0] + position[0];
        box.outline[k][1] = corners[k][1] + position[1];
    }
    return box;
}

void DisableCollisionUnder(cCollisionGrid& grid, const cInstance& object)
{
    const cCollisionBox box = GetObjectCollisionBox(object);
    grid.ForEachLineInBox(box.min, box.max, false, [&box](cCollisionLine& line) {
        if ((line.flags & kLineOutline) != 0 && (line.flags & kLineOff) == 0 && LineMeetsBox(line, box.min, box.max) &&
            IsOutlineEdge(line.x1, line.y1, line.x2, line.y2, box.outline))
            line.flags |= kLineOff;
    });
}

void EnableCollisionInBox(cCollisionGrid& grid, const cCollisionBox& box)
{
    grid.ForEachLineInBox(box.min, box.max, true, [&box](cCollisionLine& line) {
        if ((line.flags & kLineOutline) != 0 && (line.flags & kLineOff) != 0 && LineMeetsBox(line, box.min, box.max) &&
            IsOutlineEdge(line.x1, line.y1, line.x2, line.y2, box.outline))
            line.flags &= static_cast<uint8_t>(~kLineOff);
    });
}

cInstance* FindFlaggedObjectAt(const cPtrArray<cInstance>& objects, const float segment[4])
{
    for (uint32_t i = 0; i < objects.count; ++i) {
        cInstance* object = objects.items[i];
        if (object == nullptr || object->mProto == nullptr || (object->mProto->mFlags & kProtoFindable) == 0)
            continue;
        float position[2];
        float offset[2];
        float size[2];
        object->GetPosition(position);
        object->GetBox(offset, size);
        const float min[2] = {position[0] + offset[0], position[1] + offset[1]};
        const float max[2] = {min[0] + size[0], min[1] + size[1]};
        if (!BoxesMeet(segment[0], segment[1], segment[2], segment[3], min, max))
            continue;
        float corners[5][2];
        object->GetCorners(corners);
        if (IsOutlineEdge(segment[0] - position[0], segment[1] - position[1], segment[2] - position[0],
                          segment[3] - position[1], corners))
            return object;
    }
    return nullptr;
}
