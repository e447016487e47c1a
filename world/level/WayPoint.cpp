/*
 * Turns the children of a folder into a path and converts between world points and distances along
 * it. Init stores each way point's place and the length of the segment to its next neighbour.
 * ProjectOntoPath and PathPointAtDistance then walk the children in order, adding up those stored
 * lengths but reading the box centres afresh. Distances therefore match the geometry only while
 * neighbouring points keep the spacing they had at Init.
 */
#include "world/level/WayPoint.h"

#include <cmath>

#include "world/objects/Folder.h"
#include "world/VectorMath.h"

namespace {

// Below this a segment is taken as a point: its direction is not divided.
constexpr float kMinSegment = 0.0001f;

void BoxCentre(cInstance* object, float out[2])
{
    float position[2];
    float offset[2];
    float size[2];
    object->GetPosition(position);
    object->GetBox(offset, size);
    // Half the size is added to the box's corner: position 100, offset -8 and size 16 give centre
    // 100.
    out[0] = position[0] + offset[0] + size[0] / 2.0f;
    out[1] = position[1] + offset[1] + size[1] / 2.0f;
}

// The children of a path that are not way points have no segment.
float SegmentLength(cInstance* child)
{
    // With a length of 0 such a child adds nothing to the distance of the points after it.
    cWayPoint* point = child->AsWayPoint();
    return point != nullptr ? point->mSegmentLength : 0.0f;
}

// From centre i towards centre i + 1, per unit of segment i's length.
void SegmentDirection(cInstance* from, cInstance* to, float out[2])
{
    float a[2];
    float b[2];
    BoxCentre(from, a);
    BoxCentre(to, b);
    out[0] = b[0] - a[0];
    out[1] = b[1] - a[1];
    const float length = SegmentLength(from);
    // Centres 30 and 40 apart with a stored length of 50 give (0.6, 0.8). With a shorter length
    // than the limit, or a child that is no way point, out keeps the undivided difference.
    if (length > kMinSegment) {
        out[0] /= length;
        out[1] /= length;
    }
}

} // namespace

bool cWayPoint::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == 99) {
        TransferUInt(reading, text, stream, &mSortKey);
        return true;
    }
    return cUnit::TransferProperty(id, reading, text, stream, typeCode);
}

void cWayPoint::Init()
{
    UpdateBounds();
    mStartPosition[0] = mPosition[0];
    mStartPosition[1] = mPosition[1];
    if (mParent == nullptr)
        return;
    const cPtrArray<cInstance>& children = mParent->mChildren;
    const uint32_t place = mParent->IndexOf(this);
    mIndex = static_cast<int32_t>(place);
    // If this object is not found, place equals the child count, so this test fails as it does for
    // the last child.
    if (place + 1 < children.count && children.items[place + 1] != nullptr) {
        float a[2];
        float b[2];
        BoxCentre(this, a);
        BoxCentre(children.items[place + 1], b);
        const float d[2] = {b[0] - a[0], b[1] - a[1]};
        mSegmentLength = VectorLength(d);
    }
}

cWayPoint* cWayPoint::AsWayPoint()
{
    return this;
}

int32_t cWayPoint::GetSortKey() const
{
    return static_cast<int32_t>(mSortKey);
}

bool ProjectOntoPath(cFolder* folder, const float point[2], float* distance)
{
    *distance = 0;
    const cPtrArray<cInstance>& children = folder->mChildren;
    if (children.count == 0)
        return false;
    // A single point has no segment to measure against, so the given point's position is not
    // looked at.
    if (children.count == 1)
        return true;
    bool any = false;
    float best = 0;
    float before = 0;  // the lengths of the segments before segment i
    for (uint32_t i = 0; i + 1 < children.count; ++i) {
        cInstance* from = children.items[i];
        cInstance* to = children.items[i + 1];
        if (from == nullptr || to == nullptr)
            continue;
        float a[2];
        float b[2];
        BoxCentre(from, a);
        BoxCentre(to, b);
        float direction[2];
        SegmentDirection(from, to, direction);
        float result[2];
        ProjectPointOnSegment(a, b, point, result);
        // The second result is used as a distance from a in world units: it scales the per-unit
        // direction and is added to the lengths before this segment.
        const float t = result[1];
        const float dx = point[0] - (a[0] + t * direction[0]);
        const float dy = point[1] - (a[1] + t * direction[1]);
        const float squared = dx * dx + dy * dy;
        // The flag lets the first segment in while best is still 0; the strict comparison then
        // keeps the earlier of two equally near ones.
        if (!any || squared < best) {
            any = true;
            best = squared;
            *distance = before + t;
        }
        before += SegmentLength(from);
    }
    // The limit applies to a squared distance; as 1 squared is 1, no root is needed.
    return any && best < 1.0f;
}

int8_t PathPointAtDistance(float* distance, cFolder* folder, float point[2])
{
    const cPtrArray<cInstance>& children = folder->mChildren;
    if (children.count == 0 || children.items[0] == nullptr) {
        folder->GetPosition(point);
        *distance = 0;
        return -1;
    }
    if (*distance <= 0) {
        BoxCentre(children.items[0], point);
        *distance = 0;
        return -1;
    }
    float sum = 0;
    for (uint32_t i = 0; i + 1 < children.count; ++i) {
        cInstance* from = children.items[i];
        cInstance* to = children.items[i + 1];
        if (from == nullptr || to == nullptr)
            continue;
        const float length = SegmentLength(from);
        // The range includes its start and not its end. With lengths 50 and 30, a distance of 50
        // lies at the start of the second segment, and 80 already counts as past the end. A
        // segment of length 0 can never match.
        if (sum <= *distance && *distance < sum + length) {
            float a[2];
            float direction[2];
            BoxCentre(from, a);
            SegmentDirection(from, to, direction);
            const float along = *distance - sum;
            point[0] = a[0] + along * direction[0];
            point[1] = a[1] + along * direction[1];
            return 0;
        }
        sum += length;
    }
    // Reached when the distance is at or beyond the summed lengths: 100 on a path of 80 is cut to
    // 80. A path of one point comes here for every positive distance and gets 0.
    cInstance* last = children.items[children.count - 1];
    if (last != nullptr)
        BoxCentre(last, point);
    *distance = sum;
    return 1;
}
