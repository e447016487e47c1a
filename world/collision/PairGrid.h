#pragma once
// A uniform grid over the boxes of a list's entries (entry k is number k),
// built for one pass over the list and asked, for a box, which later entries
// may meet it. It stands in for walking every later entry: an entry whose
// box overlaps the asked box, even only along an edge, is always among the
// answers, so a caller that applies its own exact test to the answers finds
// exactly the pairs a full walk finds. Answers are in no order and without
// repeats.
//
// Cells come from the boxes themselves: about twice the mean box size, at
// most kMaxSide along an axis; everything beyond the edge cells falls into
// them. A box over more than kMaxCells cells is kept on a side list that
// every question reads, so that one huge object costs one entry, not
// thousands. A box with a coordinate that is not a number meets nothing and
// is kept nowhere.
//
// Entries whose box changes during the pass (or that join it) are moved to
// a list of strays that every question reads, until Build runs again; the
// caller rebuilds when StrayCount grows.
#include <cstdint>
#include <vector>

class cPairGrid {
public:
    static constexpr int32_t kMaxSide = 128;
    static constexpr int32_t kMaxCells = 64;

    struct Box {
        float min[2];
        float max[2];
    };

    // Sets up the cells for boxes[0 .. count - 1]; present[k] == 0 leaves
    // entry k out (no object there).
    void Build(const Box* boxes, const uint8_t* present, uint32_t count);
    // Entry index now has this box, or none when present is false; an index
    // at or past the built count joins.
    void Replace(uint32_t index, const Box& box, bool present);
    // Appends to out every kept entry above `after` that may meet the box.
    void Query(const float min[2], const float max[2], uint32_t after, std::vector<uint32_t>& out);

    uint32_t StrayCount() const { return static_cast<uint32_t>(mStrays.size()); }

private:
    enum : uint8_t { kNowhere, kInCells, kWide, kStray };

    int32_t Column(float x) const;
    int32_t Row(float y) const;
    static bool HasNaN(const Box& box);

    float mOrigin[2] = {0, 0};
    float mInverse[2] = {1, 1};  // cells per unit
    int32_t mColumns = 1;
    int32_t mRows = 1;
    std::vector<uint32_t> mCellStart;  // per cell, then the end
    std::vector<uint32_t> mCellItems;  // entry numbers, cell by cell, ascending within a cell
    std::vector<uint32_t> mWide;
    std::vector<uint32_t> mStrays;
    std::vector<uint8_t> mWhere;      // per entry
    std::vector<uint8_t> mListed;     // per entry: already on mStrays
    std::vector<uint32_t> mStamp;     // per entry: the last question that answered it
    uint32_t mQuestion = 0;
    std::vector<int32_t> mRange;      // scratch of Build: the cells of each entry
};
