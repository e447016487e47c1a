/*
 * Sorts a level's objects into coarse cell grids, so that the camera brings in and drops objects
 * by cell instead of testing every object. BuildObjectGrids makes one grid per distinct layer
 * parallax, counts the entries of each cell, shares out a pool and fills it. InitCamera then fills
 * the lists for the whole view, and SetCamera adds only cells new to the view, so it needs the
 * range InitCamera stored. Both call PruneLists before adding. The kStateTracked bit links the
 * steps: it marks an object as listed already, and clearing it lets the object be dropped and
 * later taken in again.
 */
#include "world/level/ObjectGrid.h"

#include <cmath>

#include "world/objects/Instance.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/Proto.h"

namespace {

// Cells along an axis whose parallax is above 1 are ceil(parallax * 256)
// wide; a parallax beyond 1024 gets the cells of 1024, so that the grid's
// total width stays well inside 32 bits.
constexpr int32_t kMaxCellSize = 1 << 18;
// The most cells of one grid, and of all grids of a level together; a grid
// beyond either becomes one cell.
constexpr int64_t kMaxCells = int64_t(1) << 20;
constexpr int64_t kMaxTotalCells = int64_t(1) << 22;
// Spare capacity of the lists beyond the objects that join them at load.
constexpr uint32_t kActiveSpare = 1500;
constexpr uint32_t kLightSpare = 20;
constexpr uint32_t kAlwaysSpare = 100;

int32_t CellSizeFor(float parallax)
{
    // Written as a negated test so that a parallax that is not a number also gets the standard
    // cell size.
    if (!(parallax > 1.0f))
        return cObjectGrid::kCellSize;
    // Cells grow with the parallax, so the cell count stays near that of the unscaled map: at 1.5
    // a cell is 384 wide, and a map of 3840, scaled to 5760, gets 5760 / 384 + 1 = 16 columns.
    const float size = std::ceil(parallax * 256.0f);
    // Compared as a float first, because converting a huge or infinite value to int32_t is
    // undefined.
    return size < static_cast<float>(kMaxCellSize) ? static_cast<int32_t>(size) : kMaxCellSize;
}

// floor(ceil(size * parallax) / cell) + 1, at most kMaxSide; a scaled size
// that is negative or not a number counts as 0.
int32_t CountFor(int32_t size, float parallax, int32_t cell)
{
    const float scaled = std::ceil(static_cast<float>(size) * parallax);
    if (!(scaled >= 0.0f))
        return 1;
    // The extra cell keeps the uncapped total above the scaled size: 512 with cells of 256 gives 3
    // cells, 768 wide. The cap is tested on the double, before the cast could overflow.
    const double count = std::floor(static_cast<double>(scaled) / cell) + 1.0;
    return count < cObjectGrid::kMaxSide ? static_cast<int32_t>(count) : cObjectGrid::kMaxSide;
}

// Cells are counted from -half, as the grid is centred on the origin: with 3 cells of 256 (half
// 384), v = -100 gives 284 / 256 = cell 1. Coordinates past an edge fall into the border cell, so
// an object outside the map still has a cell.
int32_t CellOf(double v, int32_t half, int32_t cell, int32_t count)
{
    if (!(v >= -static_cast<double>(half)))  // also a coordinate that is not a number
        return 0;
    if (v >= static_cast<double>(half))
        return count - 1;
    // The sum is not negative here, so truncation rounds down as a floor would.
    const int32_t index = static_cast<int32_t>(static_cast<int64_t>(v + half) / cell);
    // A v just under half can round up to the full width in the addition, which would give index
    // == count.
    return index < count ? index : count - 1;
}

void SortPair(int32_t& a, int32_t& b)
{
    if (a > b) {
        const int32_t t = a;
        a = b;
        b = t;
    }
}

// Both ends of a range are inclusive: columns 2..4 and 4..6 meet, 2..4 and 5..6 do not.
bool RangesMeet(const cCellRange a, const cCellRange b)
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

bool InRange(const cCellRange range, int32_t column, int32_t row)
{
    return column >= range[0] && column <= range[2] && row >= range[1] && row <= range[3];
}

// The number of pool entries an object with this range takes: columns 2..4 in a single row make 3.
// The product is formed in 64 bits so that it cannot wrap at 32.
uint64_t RangeArea(const cCellRange range)
{
    return static_cast<uint64_t>(range[2] - range[0] + 1) * static_cast<uint64_t>(range[3] - range[1] + 1);
}

// An object without a template has no flags, so it counts as neither persistent nor updated.
uint16_t FlagsOf(const cInstance* object) { return object->mProto != nullptr ? object->mProto->mFlags : 0; }

bool IsPersistent(const cInstance* object) { return (FlagsOf(object) & kProtoPersistent) != 0; }

// The grid an object lives in: its layer's, when it has a layer that the
// grids were built for.
cObjectGrid* GridOf(const cInstance* object)
{
    return object->mLayer != nullptr ? object->mLayer->mGrid : nullptr;
}

// Objects that join the lists when the grids are built and never live in a
// cell.
bool JoinsAtOnce(cInstance* object)
{
    // The counting and filling passes both ask this; an answer that changed in between would make
    // them disagree on the entries a cell needs.
    return object->AsFolder() != nullptr || IsPersistent(object) || GridOf(object) == nullptr;
}

// Stores the cells under the object's world box in mCells, which counting, filling and pruning all
// read.
void SetRange(cInstance* object, const cObjectGrid& grid)
{
    float min[2];
    float max[2];
    object->GetWorldAABB(min, max);
    grid.BoxRange(min, max, object->mCells);
}

// Grows a list that is about to take `joining` objects to hold them and the
// spare ones without reallocating.
void Preallocate(cPtrArray<cInstance>& list, uint32_t joining, uint32_t spare)
{
    // Summed in 64 bits so that it cannot wrap; a total that a 32-bit capacity cannot hold
    // reserves nothing.
    const uint64_t wanted = uint64_t(list.count) + joining + spare;
    if (wanted > list.capacity && wanted <= UINT32_MAX)
        PtrArrayReserve(list, static_cast<uint32_t>(wanted), 0);
}

// Adds the enabled objects of one cell that are not in the lists yet.
void AddCellObjects(cLevel& level, const cObjectGrid& grid, int32_t column, int32_t row)
{
    uint32_t count = 0;
    cInstance* const* objects = grid.CellObjects(column, row, count);
    for (uint32_t i = 0; i < count; ++i) {
        cInstance* object = objects[i];
        // An object spanning several cells is met once in each, and the tracked bit lets only the
        // first meeting add it. A disabled object stays untracked, so a later visit to its cell
        // can still take it.
        if ((object->mState & kStateEnabled) == 0 || (object->mState & kStateTracked) != 0)
            continue;
        level.AddToLists(object);
        object->mState |= kStateTracked;
    }
}

// Slots are nulled first and the gaps closed once at the end, so the loop's indexes hold.
// Persistent objects are spared whatever their bit says, since BuildObjectGrids lists them without
// setting it.
void DropUntracked(cPtrArray<cInstance>& list)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        cInstance* object = list.items[i];
        if (object != nullptr && !IsPersistent(object) && (object->mState & kStateTracked) == 0)
            list.items[i] = nullptr;
    }
    PtrArrayCompact(list);
}

} // namespace

void cObjectGrid::Setup(int32_t mapWidth, int32_t mapHeight, const float parallax[2])
{
    mParallax[0] = parallax[0];
    mParallax[1] = parallax[1];
    mCellWidth = CellSizeFor(parallax[0]);
    mCellHeight = CellSizeFor(parallax[1]);
    mColumns = CountFor(mapWidth, parallax[0], mCellWidth);
    mRows = CountFor(mapHeight, parallax[1], mCellHeight);
    // Collapse uses the cell sizes set above, so this early return still leaves a complete grid.
    // The parallax is kept as well, for ViewRange and for matching further layers.
    if (int64_t(mColumns) * mRows > kMaxCells) {
        Collapse();
        return;
    }
    // The totals are whole cells, not the scaled map size, and the halves put the origin at the
    // grid's centre: 3 columns of 256 span -384 to 384.
    mTotalWidth = mColumns * mCellWidth;
    mTotalHeight = mRows * mCellHeight;
    mHalfWidth = mTotalWidth / 2;
    mHalfHeight = mTotalHeight / 2;
    mCells.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows), Cell{});
    mPool.clear();
    mObjectCount = 0;
    for (int k = 0; k < 4; ++k)
        mPreviousRange[k] = mCurrentRange[k] = 0;
}

// Reduces the grid to a single cell. CellOf can then only answer 0, so every box and view range is
// 0..0 and all objects of the grid count as in view. Ranges stored in objects before this are
// stale and must be set again before they index mCells.
void cObjectGrid::Collapse()
{
    mColumns = mRows = 1;
    mTotalWidth = mCellWidth;
    mTotalHeight = mCellHeight;
    mHalfWidth = mTotalWidth / 2;
    mHalfHeight = mTotalHeight / 2;
    mCells.assign(1, Cell{});
    mPool.clear();
    mObjectCount = 0;
    for (int k = 0; k < 4; ++k)
        mPreviousRange[k] = mCurrentRange[k] = 0;
}

int32_t cObjectGrid::ColumnOf(double x) const { return CellOf(x, mHalfWidth, mCellWidth, mColumns); }

int32_t cObjectGrid::RowOf(double y) const { return CellOf(y, mHalfHeight, mCellHeight, mRows); }

void cObjectGrid::BoxRange(const float min[2], const float max[2], cCellRange range) const
{
    // The box is rounded outwards to whole pixels, so that a partly covered pixel counts: with 3
    // columns of 256 the last one starts at 128, and a right edge of 127.5 becomes 128 and takes
    // it in.
    range[0] = ColumnOf(std::floor(static_cast<double>(min[0])));
    range[1] = RowOf(std::floor(static_cast<double>(min[1])));
    range[2] = ColumnOf(std::ceil(static_cast<double>(max[0])));
    range[3] = RowOf(std::ceil(static_cast<double>(max[1])));
    // An inverted box still covers the cells between its edges, so that the
    // object is not lost to every view.
    SortPair(range[0], range[2]);
    SortPair(range[1], range[3]);
}

void cObjectGrid::ViewRange(const float cameraCentre[2], const int32_t screenSize[2], cCellRange range) const
{
    // The centre is scaled by the parallax but the screen size is not: a centre x of 1000 at
    // parallax 0.5 on a screen 800 wide views 100 to 900 in the layer's coordinates.
    const double x = std::round(cameraCentre[0] * mParallax[0]);
    const double y = std::round(cameraCentre[1] * mParallax[1]);
    const int32_t halfW = screenSize[0] / 2;
    const int32_t halfH = screenSize[1] / 2;
    range[0] = ColumnOf(x - halfW);
    range[1] = RowOf(y - halfH);
    range[2] = ColumnOf(x + halfW);
    range[3] = RowOf(y + halfH);
    SortPair(range[0], range[2]);
    SortPair(range[1], range[3]);
}

// Gives a cell's stretch of the pool, valid until the grid is set up or collapsed again. The count
// is 0 whenever the result is null, so a loop over it needs no null test.
cInstance* const* cObjectGrid::CellObjects(int32_t column, int32_t row, uint32_t& count) const
{
    count = 0;
    if (column < 0 || column >= mColumns || row < 0 || row >= mRows || mCells.empty())
        return nullptr;
    const Cell& cell = mCells[static_cast<size_t>(row) * static_cast<size_t>(mColumns) + static_cast<size_t>(column)];
    count = cell.count;
    return count != 0 ? mPool.data() + cell.first : nullptr;
}

void ReleaseObjectGrids(cLevel& level)
{
    // The layers let go of their grids before these are deleted, so that none keeps a pointer to
    // freed memory.
    for (uint32_t i = 0; i < level.mLayers.count; ++i) {
        if (level.mLayers.items[i] != nullptr)
            level.mLayers.items[i]->mGrid = nullptr;
    }
    for (uint32_t i = 0; i < level.mObjectGrids.count; ++i)
        delete level.mObjectGrids.items[i];
    PtrArrayReserve(level.mObjectGrids, 0, 0);
}

void BuildObjectGrids(cLevel& level)
{
    // Must come first: a layer still holding an old grid would be taken below as already matched.
    ReleaseObjectGrids(level);

    // One grid per distinct parallax pair, compared exactly.
    int64_t totalCells = 0;
    for (uint32_t i = 0; i < level.mLayers.count; ++i) {
        cLayer* layer = level.mLayers.items[i];
        if (layer == nullptr)
            continue;
        for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
            cObjectGrid* grid = level.mObjectGrids.items[g];
            // A parallax that is not a number never equals itself, so such a layer gets a grid of
            // its own.
            if (grid->mParallax[0] == layer->mParallax[0] && grid->mParallax[1] == layer->mParallax[1]) {
                layer->mGrid = grid;
                break;
            }
        }
        if (layer->mGrid != nullptr)
            continue;
        cObjectGrid* grid = new cObjectGrid;
        grid->Setup(level.mWidth, level.mHeight, layer->mParallax);
        // Tested before adding: with 4,000,000 cells in use, a grid of 500,000 would pass the
        // limit of 4,194,304 and shrinks to one cell instead.
        if (totalCells + static_cast<int64_t>(grid->mCells.size()) > kMaxTotalCells)
            grid->Collapse();
        totalCells += static_cast<int64_t>(grid->mCells.size());
        // When the push fails the layer stays without a grid, and JoinsAtOnce then sends its
        // objects straight to the lists.
        if (!PtrArrayPush(level.mObjectGrids, grid)) {
            delete grid;
            continue;
        }
        layer->mGrid = grid;
    }

    // Counting: the ranges of the objects that live in cells, and how many
    // join each list at once. A grid whose objects would need too many
    // entries becomes one cell, where each of them needs one.
    uint32_t joinActive = 0;
    uint32_t joinLight = 0;
    uint32_t joinAlways = 0;
    std::vector<uint64_t> entries(level.mObjectGrids.count, 0);
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        cInstance* object = level.mObjects.items[i];
        if (object == nullptr || object->AsFolder() != nullptr)
            continue;
        if (JoinsAtOnce(object)) {
            const uint16_t flags = FlagsOf(object);
            // These counts only size the reservations below; AddToLists places the objects itself.
            if ((flags & kProtoUpdated) != 0) {
                ++((flags & kProtoAlwaysUpdated) != 0 ? joinAlways : joinActive);
            } else if (object->mProto != nullptr && object->mProto->mType == kOmniType &&
                       (flags & kProtoLightChannel2) != 0) {
                ++joinLight;
            }
            continue;
        }
        cObjectGrid* grid = GridOf(object);
        SetRange(object, *grid);
        for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
            if (level.mObjectGrids.items[g] == grid) {
                entries[g] += RangeArea(object->mCells);
                break;
            }
        }
    }
    // Checked before any pool is allocated. 100 objects covering 50 x 40 cells each would need
    // 200,000 entries; in a collapsed grid they need 100.
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        if (entries[g] > cObjectGrid::kMaxEntries)
            level.mObjectGrids.items[g]->Collapse();
    }
    // First of two passes over the same ranges: this one only counts, so that each cell's share of
    // the pool is known before a pointer is stored.
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        cInstance* object = level.mObjects.items[i];
        if (object == nullptr || JoinsAtOnce(object))
            continue;
        cObjectGrid& grid = *GridOf(object);
        // Ranges taken before a collapse can lie beyond the one remaining cell and would index
        // outside mCells.
        if (grid.mColumns == 1 && grid.mRows == 1)
            SetRange(object, grid);  // all 0 in a collapsed grid
        for (int32_t row = object->mCells[1]; row <= object->mCells[3]; ++row) {
            for (int32_t column = object->mCells[0]; column <= object->mCells[2]; ++column)
                ++grid.mCells[static_cast<size_t>(row) * static_cast<size_t>(grid.mColumns) +
                              static_cast<size_t>(column)]
                      .count;
        }
    }

    // Each grid's pool, shared out among its cells in cell order.
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        cObjectGrid& grid = *level.mObjectGrids.items[g];
        // A running sum gives each cell its start: counts of 2, 0 and 3 give starts of 0, 2 and 2
        // and a pool of 5.
        uint32_t first = 0;
        for (cObjectGrid::Cell& cell : grid.mCells) {
            cell.first = first;
            first += cell.count;
            cell.count = 0;  // refilled below
        }
        grid.mObjectCount = first;
        grid.mPool.assign(first, nullptr);
    }

    Preallocate(level.mActiveList, joinActive, kActiveSpare);
    Preallocate(level.mLightList, joinLight, kLightSpare);
    Preallocate(level.mAlwaysList, joinAlways, kAlwaysSpare);

    // Filling: the objects that join at once go into the lists; the others
    // into every cell of their range.
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        cInstance* object = level.mObjects.items[i];
        if (object == nullptr)
            continue;
        if (JoinsAtOnce(object)) {
            level.AddToLists(object);
            // Without a grid nothing would ever bring it back once pruned.
            if (GridOf(object) == nullptr && object->AsFolder() == nullptr && !IsPersistent(object))
                object->mState |= kStateTracked;
            continue;
        }
        cObjectGrid& grid = *GridOf(object);
        for (int32_t row = object->mCells[1]; row <= object->mCells[3]; ++row) {
            for (int32_t column = object->mCells[0]; column <= object->mCells[2]; ++column) {
                cObjectGrid::Cell& cell = grid.mCells[static_cast<size_t>(row) * static_cast<size_t>(grid.mColumns) +
                                                      static_cast<size_t>(column)];
                // The count doubles as the cell's next free slot. It ends at the value of the
                // counting pass because both passes walk the same ranges, so no cell writes into
                // its neighbour's share.
                grid.mPool[cell.first + cell.count++] = object;
            }
        }
    }
}

void SetViewCentre(cLevel& level, const float centre[2])
{
    level.mCameraCentre[0] = centre[0];
    level.mCameraCentre[1] = centre[1];
    // The view as left, top, right, bottom. Halving as a float keeps the half pixel of an odd
    // size: 801 wide around 400 gives -0.5 to 800.5.
    level.mView[0] = centre[0] - static_cast<float>(level.mScreenSize[0]) / 2.0f;
    level.mView[1] = centre[1] - static_cast<float>(level.mScreenSize[1]) / 2.0f;
    level.mView[2] = level.mView[0] + static_cast<float>(level.mScreenSize[0]);
    level.mView[3] = level.mView[1] + static_cast<float>(level.mScreenSize[1]);
}

void InitCamera(cLevel& level, const int32_t screenSize[2], const float centre[2])
{
    level.mScreenSize[0] = screenSize[0];
    level.mScreenSize[1] = screenSize[1];
    SetViewCentre(level, centre);
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        cObjectGrid& grid = *level.mObjectGrids.items[g];
        grid.ViewRange(level.mCameraCentre, level.mScreenSize, grid.mCurrentRange);
        // With both ranges equal, nothing of an earlier camera position remains; the whole view is
        // filled below, not just a difference.
        for (int k = 0; k < 4; ++k)
            grid.mPreviousRange[k] = grid.mCurrentRange[k];
    }
    PruneLists(level);
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        const cObjectGrid& grid = *level.mObjectGrids.items[g];
        for (int32_t row = grid.mCurrentRange[1]; row <= grid.mCurrentRange[3]; ++row) {
            for (int32_t column = grid.mCurrentRange[0]; column <= grid.mCurrentRange[2]; ++column)
                AddCellObjects(level, grid, column, row);
        }
    }
}

void SetCamera(cLevel& level, const float centre[2])
{
    SetViewCentre(level, centre);
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        cObjectGrid& grid = *level.mObjectGrids.items[g];
        // Saved before ViewRange overwrites it, since the difference between the two ranges
        // decides which cells are visited.
        for (int k = 0; k < 4; ++k)
            grid.mPreviousRange[k] = grid.mCurrentRange[k];
        grid.ViewRange(level.mCameraCentre, level.mScreenSize, grid.mCurrentRange);
    }
    // Comes after every grid has its new range, because pruning tests the members of all layers
    // against them.
    PruneLists(level);
    for (uint32_t g = 0; g < level.mObjectGrids.count; ++g) {
        const cObjectGrid& grid = *level.mObjectGrids.items[g];
        const int32_t* now = grid.mCurrentRange;
        const int32_t* before = grid.mPreviousRange;
        // Movement within the same cells adds nothing. An object enabled while its cell stays in
        // view is therefore not picked up by this loop.
        if (now[0] == before[0] && now[1] == before[1] && now[2] == before[2] && now[3] == before[3])
            continue;
        for (int32_t row = now[1]; row <= now[3]; ++row) {
            for (int32_t column = now[0]; column <= now[2]; ++column) {
                // Only cells that just came into view: going from columns 2..5 to 3..6 with the
                // same rows visits column 6 alone.
                if (!InRange(before, column, row))
                    AddCellObjects(level, grid, column, row);
            }
        }
    }
}

// Works through the members of layers that have a grid, so an object without one keeps the tracked
// bit it got at the build and stays listed.
void PruneLists(cLevel& level)
{
    for (uint32_t i = 0; i < level.mLayers.count; ++i) {
        cLayer* layer = level.mLayers.items[i];
        if (layer == nullptr || layer->mGrid == nullptr)
            continue;
        const cObjectGrid& grid = *layer->mGrid;
        cPtrArray<cInstance>& members = layer->mMembers;
        for (uint32_t m = 0; m < members.count; ++m) {
            cInstance* object = members.items[m];
            if (object == nullptr || (object->mState & kStateTracked) == 0)
                continue;
            if (RangesMeet(object->mCells, grid.mCurrentRange))
                continue;
            // An updated object that is active and enabled keeps running out of view; if one of
            // the three is missing, it is dropped.
            const bool running = (FlagsOf(object) & kProtoUpdated) != 0 && (object->mState & kStateActive) != 0 &&
                                 (object->mState & kStateEnabled) != 0;
            if (running)
                continue;
            members.items[m] = nullptr;
            // Clearing the bit lets DropUntracked remove the object from the level's lists and
            // AddCellObjects take it in again when its cell returns to view.
            object->mState &= static_cast<uint16_t>(~kStateTracked);
        }
        PtrArrayCompact(members);
    }
    // These lists go by the bit, so they are swept only after all layers have been through the
    // loop above.
    DropUntracked(level.mActiveList);
    DropUntracked(level.mLightList);
    DropUntracked(level.mAlwaysList);
}
