#pragma once
// View culling: which objects are in the level's lists as the camera moves.
//
// For the level's code: these are free functions taking the level, so that
// the level's own files stay with the level. cLevel::Load calls
// BuildObjectGrids(level) after the objects' Init (the grids read the cell
// ranges from GetWorldAABB); the camera calls InitCamera(level, size,
// centre) when it is bound and SetCamera(level, centre) every tick. The
// level owns the grids in mObjectGrids: its release calls
// ReleaseObjectGrids, which deletes them. Objects stored in the cells must
// live as long as the grids (only spawned and persistent objects, which
// never sit in a cell, may be deleted during play).
//
// Each distinct layer parallax gets one grid over the map scaled by that
// parallax, centred on world 0. Objects that are not persistent live in the
// cells their world box covers and join the lists (cLevel::AddToLists, with
// state kStateTracked) only when one of those cells comes into view;
// PruneLists takes them out again once all of their cells are out of view.
#include <cstdint>
#include <vector>

class cInstance;
class cLevel;

// A range of cells: first column, first row, last column, last row.
using cCellRange = int32_t[4];

class cObjectGrid {
public:
    static constexpr int32_t kCellSize = 256;
    // A grid is at most kMaxSide cells along each axis (objects and views
    // beyond it fall into the edge cells, which only culls less), and holds
    // at most kMaxEntries object references in all. A grid that would need
    // more collapses into one cell that holds every object once: nothing is
    // culled, but nothing is lost.
    static constexpr int32_t kMaxSide = 4096;
    static constexpr uint64_t kMaxEntries = uint64_t(1) << 22;

    struct Cell {
        uint32_t first = 0;  // index of the cell's first object in the pool
        uint32_t count = 0;
    };

    // The cells for a map of the given size seen through the parallax: cells
    // of 256 units, or ceil(parallax * 256) along an axis whose parallax is
    // above 1; floor(ceil(size * parallax) / cell) + 1 columns and rows (a
    // scaled size that is negative or not a number counts as 0). Both ranges
    // zeroed, no objects.
    void Setup(int32_t mapWidth, int32_t mapHeight, const float parallax[2]);
    // Back to one cell covering everything.
    void Collapse();

    // The column of a whole coordinate: 0 below -halfWidth, the last column
    // at or beyond halfWidth, else (x + halfWidth) / cellWidth. Rows alike.
    int32_t ColumnOf(double x) const;
    int32_t RowOf(double y) const;
    // The cells of a world box: columns of floor(min x) .. ceil(max x), rows
    // of floor(min y) .. ceil(max y).
    void BoxRange(const float min[2], const float max[2], cCellRange range) const;
    // The cells the view covers: around round(centre * parallax), half the
    // screen (integer halves) to each side.
    void ViewRange(const float cameraCentre[2], const int32_t screenSize[2], cCellRange range) const;

    // The objects stored in one cell (count of them from the returned pointer).
    cInstance* const* CellObjects(int32_t column, int32_t row, uint32_t& count) const;

    int32_t mCellWidth = kCellSize;
    int32_t mCellHeight = kCellSize;
    int32_t mColumns = 1;
    int32_t mRows = 1;
    int32_t mTotalWidth = kCellSize;
    int32_t mTotalHeight = kCellSize;
    int32_t mHalfWidth = kCellSize / 2;
    int32_t mHalfHeight = kCellSize / 2;
    float mParallax[2] = {1, 1};
    std::vector<Cell> mCells;  // row by row
    std::vector<cInstance*> mPool;
    uint32_t mObjectCount = 0;  // entries of all cells
    cCellRange mPreviousRange = {0, 0, 0, 0};
    cCellRange mCurrentRange = {0, 0, 0, 0};
};

// After a level is read: one grid per distinct layer parallax (layers with
// the same pair share it; cLayer::mGrid points to it), every non-persistent
// object with a layer stored in the cells of its range (cInstance::mCells),
// and the persistent objects put into the lists at once. An object without a
// layer has no grid to live in: it joins the lists at once too and is marked
// tracked, so pruning never drops it. Folders count as persistent. The
// active, light and always lists get their spare capacity here.
void BuildObjectGrids(cLevel& level);
// Deletes the level's object grids and empties mObjectGrids; the layers
// lose their grid.
void ReleaseObjectGrids(cLevel& level);

// cameraCentre := centre, and the view rectangle of the screen size around it.
void SetViewCentre(cLevel& level, const float centre[2]);
// The first view: screen size and view, every grid's range (previous =
// current), PruneLists, then every enabled, untracked object of the visible
// cells joins the lists and becomes tracked.
void InitCamera(cLevel& level, const int32_t screenSize[2], const float centre[2]);
// A camera step: the view, each grid's new range (the old one kept as
// previous), PruneLists, then only the cells that came into view add their
// enabled, untracked objects. A camera that stays adds nothing and scans
// nothing.
void SetCamera(cLevel& level, const float centre[2]);
// Layer members that are tracked and whose cells are all out of view leave
// the member list and lose kStateTracked, unless they are updated, active
// and enabled; then the active, light and always lists keep only persistent
// and tracked objects.
void PruneLists(cLevel& level);
