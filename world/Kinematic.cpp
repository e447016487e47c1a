#include "world/Kinematic.h"

#include "world/CollisionGrid.h"
#include "world/Contact.h"
#include "world/Level.h"
#include "world/ObjectFlags.h"
#include "world/SweptCollision.h"

namespace {

// Below this a vertical speed counts as moving up, which one-way lines let
// through.
constexpr float kUpwardSpeed = -0.0001f;

float Dot(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

// What one gather of Move needs: the shapes, relative to the position, and
// the collision box.
struct MoveShapes {
    float body[4][2];
    float feet[4][2];
    float boxOffset[2];
    float boxSize[2];
};

// Adds the contacts of the lines under the box swept from the position by
// the velocity, except those of the lines already handled.
void GatherLineContacts(cCollisionGrid& grid, const MoveShapes& shapes, const float position[2],
                        const float velocity[2], uint16_t touchMask, const cCollisionLine* const* handled,
                        int32_t handledCount, cContactList& contacts)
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
    grid.ForEachLineInBox(min, max, false, [&](cCollisionLine& line) {
        for (int32_t k = 0; k < handledCount; ++k) {
            if (handled[k] == &line)
                return;
        }
        const bool solid = (line.flags & kLineSolid) != 0;
        if ((touchMask & (solid ? kTouchSolidLines : kTouchOneWayLines)) == 0)
            return;
        const float lineMin[2] = {line.x1 < line.x2 ? line.x1 : line.x2, line.y1 < line.y2 ? line.y1 : line.y2};
        const float lineMax[2] = {line.x1 < line.x2 ? line.x2 : line.x1, line.y1 < line.y2 ? line.y2 : line.y1};
        if (!(lineMin[0] < max[0] && lineMax[0] > min[0] && lineMin[1] < max[1] && lineMax[1] > min[1]))
            return;
        const float segment[2][2] = {{0, 0}, {line.x2 - line.x1, line.y2 - line.y1}};
        const float offset[2] = {position[0] - line.x1, position[1] - line.y1};
        cContact contact;
        contact.time = 1.0f;
        bool hit;
        if (solid)
            hit = SweepPolygons(shapes.body, 4, segment, 2, offset, velocity, contact.normal, &contact.time);
        else if (velocity[1] > kUpwardSpeed)
            hit = SweepBoxSegment(shapes.feet, segment, offset, velocity, contact.normal, &contact.time);
        else
            hit = false;
        if (!hit)
            return;
        contact.line = &line;
        contacts.Insert(contact);
    });
}

} // namespace

void cKinematic::Move()
{
    if ((mTouchMask & (kTouchSolidLines | kTouchOneWayLines)) == 0 || mLevel == nullptr)
        return;
    cCollisionGrid& grid = mLevel->mCollisionGrid;
    MoveShapes shapes;
    float corners[5][2];
    GetCorners(corners);
    GetSolidBody(corners, shapes.body);
    GetFeetStrip(corners, shapes.feet);
    GetBox(shapes.boxOffset, shapes.boxSize);

    float position[2] = {mPosition[0], mPosition[1]};
    float velocity[2] = {mVelocity[0], mVelocity[1]};
    // Every contact handled sends the object on from a new position, so the
    // contacts still waiting are dropped and gathered again from there. The
    // new ones are timed from the new position and do not compare with the
    // ones handled before; they are handled after them, earliest first. A
    // line is handled at most once per Move.
    const cCollisionLine* handled[cContactList::kCapacity];
    int32_t handledCount = 0;
    cContactList contacts;
    GatherLineContacts(grid, shapes, position, velocity, mTouchMask, handled, handledCount, contacts);
    while (contacts.Count() > 0 && handledCount < cContactList::kCapacity) {
        const cContact contact = contacts[0];
        if (contact.time < 0)
            PushOut(position, contact.normal, contact.time);
        if (Dot(velocity, contact.normal) < 0) {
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
        contacts.Clear();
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
