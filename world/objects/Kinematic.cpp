#include "world/objects/Kinematic.h"

#include <cmath>

#include "world/collision/CollisionGrid.h"
#include "world/collision/Contact.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/collision/SweptCollision.h"
#include "world/VectorMath.h"

namespace {

// Below this a vertical speed counts as moving up, which one-way lines let
// through.
constexpr float kUpwardSpeed = -0.0001f;

// What one gather of Move needs: the collision box, and the shapes relative
// to the position. Most moving objects meet no line in most ticks, so the
// shapes are made when the first line is met, from the corners as they are
// then: before the first contact is handled, as if made at the start.
class MoveShapes {
public:
    explicit MoveShapes(const cKinematic& object) : mObject(object) { object.GetBox(boxOffset, boxSize); }

    const float (*Body())[2]
    {
        if (!mHaveBody) {
            GetSolidBody(Corners(), mBody);
            mHaveBody = true;
        }
        return mBody;
    }
    const float (*Feet())[2]
    {
        if (!mHaveFeet) {
            GetFeetStrip(Corners(), mFeet);
            mHaveFeet = true;
        }
        return mFeet;
    }

    float boxOffset[2];
    float boxSize[2];

private:
    const float (*Corners())[2]
    {
        if (!mHaveCorners) {
            mObject.GetCorners(mCorners);
            mHaveCorners = true;
        }
        return mCorners;
    }

    const cKinematic& mObject;
    bool mHaveCorners = false;
    bool mHaveBody = false;
    bool mHaveFeet = false;
    float mCorners[5][2];
    float mBody[4][2];
    float mFeet[4][2];
};

// The contact a gather yields for Move: the first entry of the cContactList
// the contacts would fill, kept without the list. The list holds the first
// 64 contacts offered, each put in after the last entry whose time is not
// above its own: an offer goes first only when every entry's time is above
// its own, which a NaN time never is.
struct FirstContact {
    cContact first;
    int32_t count = 0;     // the entries the list would hold
    bool nanTime = false;  // an entry of NaN time: nothing goes before it any more

    void Offer(const cContact& contact)
    {
        if (count >= cContactList::kCapacity)
            return;
        if (count == 0 || (!nanTime && contact.time < first.time))
            first = contact;
        if (std::isnan(contact.time))
            nanTime = true;
        ++count;
    }
};

// Offers the contacts of the lines under the box swept from the position by
// the velocity, except those of the lines already handled, in the order the
// grid meets the lines.
void GatherLineContacts(const cCollisionGrid& grid, MoveShapes& shapes, const float position[2],
                        const float velocity[2], uint16_t touchMask, const cCollisionLine* const* handled,
                        int32_t handledCount, FirstContact& contacts)
{
    float min[2];
    float max[2];
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = position[axis] + shapes.boxOffset[axis];
        max[axis] = min[axis] + shapes.boxSize[axis];
        if (velocity[axis] > 0)
            max[axis] += velocity[axis];
        else
            min[axis] += velocity[axis];
    }
    grid.ForEachLineMeetingBox(min, max, [&](cCollisionLine& line) {
        const bool solid = (line.flags & kLineSolid) != 0;
        if ((touchMask & (solid ? kTouchSolidLines : kTouchOneWayLines)) == 0)
            return;
        if (!solid && !(velocity[1] > kUpwardSpeed))
            return;
        for (int32_t k = 0; k < handledCount; ++k) {
            if (handled[k] == &line)
                return;
        }
        const float segment[2][2] = {{0, 0}, {line.x2 - line.x1, line.y2 - line.y1}};
        const float offset[2] = {position[0] - line.x1, position[1] - line.y1};
        cContact contact;
        contact.time = 1.0f;
        const bool hit = solid ? SweepPolygons(shapes.Body(), 4, segment, 2, offset, velocity, contact.normal, &contact.time)
                               : SweepBoxSegment(shapes.Feet(), segment, offset, velocity, contact.normal, &contact.time);
        if (!hit)
            return;
        contact.line = &line;
        contacts.Offer(contact);
    });
}

} // namespace

void cKinematic::Move()
{
    if ((mTouchMask & (kTouchSolidLines | kTouchOneWayLines)) == 0 || mLevel == nullptr)
        return;
    cCollisionGrid& grid = mLevel->mCollisionGrid;
    MoveShapes shapes(*this);

    float position[2] = {mPosition[0], mPosition[1]};
    float velocity[2] = {mVelocity[0], mVelocity[1]};
    // Every contact handled sends the object on from a new position, so the
    // contacts still waiting are dropped and gathered again from there. The
    // new ones are timed from the new position and do not compare with the
    // ones handled before; they are handled after them, earliest first. A
    // line is handled at most once per Move.
    const cCollisionLine* handled[cContactList::kCapacity];
    int32_t handledCount = 0;
    FirstContact contacts;
    GatherLineContacts(grid, shapes, position, velocity, mTouchMask, handled, handledCount, contacts);
    while (contacts.count > 0 && handledCount < cContactList::kCapacity) {
        const cContact contact = contacts.first;
        if (contact.time < 0)
            PushOut(position, contact.normal, contact.time);
        if (VecDot(velocity, contact.normal) < 0) {
            if (contact.time > 0) {
                position[0] += velocity[0] * contact.time;
                position[1] += velocity[1] * contact.time;
            }
            float change[2];
            ContactImpulse(velocity, contact.normal, mRestitution, mFriction, change);
            velocity[0] += change[0];
            velocity[1] += change[1];
        }
        ApplyContact(contact, position, velocity);
        handled[handledCount++] = contact.line;
        contacts = FirstContact{};
        GatherLineContacts(grid, shapes, position, velocity, mTouchMask, handled, handledCount, contacts);
    }
}

void cKinematic::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cKinematic::ApplyContact(const cContact&, const float position[2], const float velocity[2])
{
    mPosition[0] = position[0];
    mPosition[1] = position[1];
    mVelocity[0] = velocity[0];
    mVelocity[1] = velocity[1];
}

cKinematic* cKinematic::AsKinematic()
{
    return this;
}

void cKinematic::ExtraHook(int32_t, int32_t) {}
