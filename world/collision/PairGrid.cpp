/*
 * Sorts boxes into a uniform grid and answers which later entries may meet a given box. Build
 * sizes the cells, then gives each usable entry a state in mWhere: in cells, or on the wide list.
 * Replace never edits the cells; it only changes that state and may add the entry to the strays.
 * Query reads the cells, the wide list and the strays, and trusts a listing only while mWhere
 * still agrees with it. Build must run before the first Query, since mCellStart is empty until
 * then.
 */
#include "world/collision/PairGrid.h"

#include <cmath>

namespace {

// The cells an axis may take, for cells of this size over this span.
int32_t SideFor(float span, float cell)
{
    // A span of 1000 with cells of 40 gives 25, so 26 cells: the extra one holds the far edge,
    // which lands exactly on index 25. The negated test also sends a NaN quotient to kMaxSide
    // instead of into the integer cast.
    const float cells = span / cell;
    if (!(cells < static_cast<float>(cPairGrid::kMaxSide - 1)))
        return cPairGrid::kMaxSide;
    return static_cast<int32_t>(cells) + 1;
}

} // namespace

// Infinite coordinates pass on purpose, as Column and Row clamp them to the edge cells; a NaN
// would silently land in cell 0.
bool cPairGrid::HasNaN(const Box& box)
{
    return std::isnan(box.min[0]) || std::isnan(box.min[1]) || std::isnan(box.max[0]) || std::isnan(box.max[1]);
}

// Both are monotonic in the coordinate (a subtraction, a product by a
// positive number and a floor, clamped at both ends), so two boxes that
// share a point always share a cell, wherever they lie.
int32_t cPairGrid::Column(float x) const
{
    const float t = (x - mOrigin[0]) * mInverse[0];
    // Negated so that a NaN, such as an infinite x times an inverse of 0, goes to column 0 and
    // never reaches the cast.
    if (!(t > 0.0f))
        return 0;
    if (t >= static_cast<float>(mColumns))
        return mColumns - 1;
    return static_cast<int32_t>(t);
}

int32_t cPairGrid::Row(float y) const
{
    const float t = (y - mOrigin[1]) * mInverse[1];
    if (!(t > 0.0f))
        return 0;
    if (t >= static_cast<float>(mRows))
        return mRows - 1;
    return static_cast<int32_t>(t);
}

void cPairGrid::Build(const Box* boxes, const uint8_t* present, uint32_t count)
{
    mWhere.assign(count, kNowhere);
    mListed.assign(count, 0);
    mStamp.assign(count, 0);
    mQuestion = 0;
    mWide.clear();
    mStrays.clear();

    // The region and mean size of the finite boxes.
    float low[2] = {0, 0};
    float high[2] = {0, 0};
    double sum[2] = {0, 0};
    uint32_t finite = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (present[k] == 0)
            continue;
        const Box& box = boxes[k];
        // An infinite box would stretch the region without limit, so it has no say in the cell
        // size; the second loop still places it.
        if (!std::isfinite(box.min[0]) || !std::isfinite(box.min[1]) || !std::isfinite(box.max[0]) ||
            !std::isfinite(box.max[1]))
            continue;
        for (int axis = 0; axis < 2; ++axis) {
            if (finite == 0 || box.min[axis] < low[axis])
                low[axis] = box.min[axis];
            if (finite == 0 || box.max[axis] > high[axis])
                high[axis] = box.max[axis];
            sum[axis] += static_cast<double>(box.max[axis]) - static_cast<double>(box.min[axis]);
        }
        ++finite;
    }
    mOrigin[0] = low[0];
    mOrigin[1] = low[1];
    int32_t sides[2] = {1, 1};
    for (int axis = 0; axis < 2; ++axis) {
        const float span = high[axis] - low[axis];
        // Widths of 10 and 30 sum to 40 over 2 boxes, giving cells of 40. Boxes without extent
        // give 0, which falls back to 1 below.
        float cell = finite != 0 ? static_cast<float>(2.0 * sum[axis] / finite) : 1.0f;
        if (!(cell > 0.0f))
            cell = 1.0f;
        // Never more than kMaxSide cells over the region.
        if (std::isfinite(span) && span / cell > static_cast<float>(kMaxSide))
            cell = span / static_cast<float>(kMaxSide);
        if (!std::isfinite(cell) || !(cell > 0.0f)) {
            sides[axis] = 1;
            // With an inverse of 0 every coordinate maps to cell 0, matching the single cell on
            // this axis.
            mInverse[axis] = 0.0f;
            continue;
        }
        sides[axis] = std::isfinite(span) ? SideFor(span, cell) : 1;
        mInverse[axis] = 1.0f / cell;
    }
    mColumns = sides[0];
    mRows = sides[1];

    // Counted, then placed: each cell's entries end up ascending.
    const size_t cells = static_cast<size_t>(mColumns) * static_cast<size_t>(mRows);
    mCellStart.assign(cells + 1, 0);
    mRange.assign(static_cast<size_t>(count) * 4, 0);
    for (uint32_t k = 0; k < count; ++k) {
        if (present[k] == 0 || HasNaN(boxes[k]))
            continue;
        int32_t* range = &mRange[static_cast<size_t>(k) * 4];
        range[0] = Column(boxes[k].min[0]);
        range[1] = Row(boxes[k].min[1]);
        range[2] = Column(boxes[k].max[0]);
        range[3] = Row(boxes[k].max[1]);
        const int64_t covered = int64_t(range[2] - range[0] + 1) * int64_t(range[3] - range[1] + 1);
        // A box over 8 by 8 cells (64) still goes into the cells; 9 by 8 (72) goes to the wide
        // list.
        if (covered > kMaxCells) {
            mWhere[k] = kWide;
            mWide.push_back(k);
            continue;
        }
        mWhere[k] = kInCells;
        for (int32_t row = range[1]; row <= range[3]; ++row) {
            // Counted one slot late, so that the running sum turns counts 2, 0, 3 into starts 0,
            // 2, 2, 5.
            for (int32_t column = range[0]; column <= range[2]; ++column)
                ++mCellStart[static_cast<size_t>(row) * mColumns + column + 1];
        }
    }
    for (size_t c = 0; c < cells; ++c)
        mCellStart[c + 1] += mCellStart[c];
    mCellItems.resize(mCellStart[cells]);
    std::vector<uint32_t>& fill = mStrays;  // borrowed as the fill cursors, cleared after
    fill.assign(mCellStart.begin(), mCellStart.end() - 1);
    for (uint32_t k = 0; k < count; ++k) {
        if (mWhere[k] != kInCells)
            continue;
        const int32_t* range = &mRange[static_cast<size_t>(k) * 4];
        for (int32_t row = range[1]; row <= range[3]; ++row) {
            for (int32_t column = range[0]; column <= range[2]; ++column)
                mCellItems[fill[static_cast<size_t>(row) * mColumns + column]++] = k;
        }
    }
    // Left filled, the cursors would be read by Query as entry numbers and counted by StrayCount.
    mStrays.clear();
}

void cPairGrid::Replace(uint32_t index, const Box& box, bool present)
{
    if (index >= mWhere.size()) {
        mWhere.resize(index + 1, kNowhere);
        mListed.resize(index + 1, 0);
        mStamp.resize(index + 1, 0);
    }
    if (!present || HasNaN(box)) {
        // Old listings stay where they are; Query skips them because the state no longer matches.
        mWhere[index] = kNowhere;
        return;
    }
    mWhere[index] = kStray;
    // mListed stays set even after an entry is removed, so one that returns is not pushed twice.
    if (mListed[index] == 0) {
        mListed[index] = 1;
        mStrays.push_back(index);
    }
}

void cPairGrid::Query(const float min[2], const float max[2], uint32_t after, std::vector<uint32_t>& out)
{
    if (std::isnan(min[0]) || std::isnan(min[1]) || std::isnan(max[0]) || std::isnan(max[1]))
        return;  // meets nothing
    // Stamp 0 means never answered, so the counter must skip 0 when it wraps.
    if (++mQuestion == 0) {
        // Once in four thousand million questions the stamps start again.
        for (uint32_t& stamp : mStamp)
            stamp = 0;
        mQuestion = 1;
    }
    const uint32_t question = mQuestion;
    auto answer = [&](uint32_t k) {
        // A box spanning several cells is met once per cell but reported only the first time.
        if (mStamp[k] != question) {
            mStamp[k] = question;
            out.push_back(k);
        }
    };
    const int32_t c0 = Column(min[0]);
    const int32_t c1 = Column(max[0]);
    const int32_t r0 = Row(min[1]);
    const int32_t r1 = Row(max[1]);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            const size_t cell = static_cast<size_t>(row) * mColumns + column;
            for (uint32_t p = mCellStart[cell]; p < mCellStart[cell + 1]; ++p) {
                const uint32_t k = mCellItems[p];
                if (k > after && mWhere[k] == kInCells)
                    answer(k);
            }
        }
    }
    for (uint32_t k : mWide) {
        if (k > after && mWhere[k] == kWide)
            answer(k);
    }
    for (uint32_t k : mStrays) {
        if (k > after && mWhere[k] == kStray)
            answer(k);
    }
}
