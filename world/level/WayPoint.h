#pragma once
// A point of a path. The way points of one folder, in the folder's order,
// make a path of straight segments between their box centres; the hero's
// movement along paths and the elevators measure places on it as a distance
// from the first point.
#include <cstdint>

#include "world/objects/Unit.h"

class cFolder;

class cWayPoint : public cUnit {
public:
    cWayPoint() = default;

    // 99 the sort key; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds and start position; in a folder, its place among the children
    // and the length of the segment to the next child (0 for the last).
    void Init() override;
    cWayPoint* AsWayPoint() override;
    int32_t GetSortKey() const override;

    uint32_t mSortKey = 0;
    float mSegmentLength = 0;  // to the next point of the folder
    int32_t mIndex = 0;        // place among the folder's children
};

// The distance along the folder's path of the point's projection onto the
// nearest segment line (lines run on past their ends; the first of equally
// near segments counts). True when the point lies within 1 of that line,
// and always for a path of one point (distance 0). An empty folder is no
// path: distance 0 and false.
bool ProjectOntoPath(cFolder* folder, const float point[2], float* distance);

// The point at a distance along the folder's path. At 0 or less: the first
// point, distance := 0, result -1. Past the end: the last point, distance :=
// the path's length, result 1. Otherwise the point on the segment the
// distance falls in and 0. An empty folder gives its own position, distance
// := 0 and -1.
int8_t PathPointAtDistance(float* distance, cFolder* folder, float point[2]);
