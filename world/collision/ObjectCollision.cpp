#include "world/collision/ObjectCollision.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "world/collision/CollisionGrid.h"
#include "world/objects/Instance.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/collision/PairGrid.h"
#include "world/objects/Proto.h"
#include "world/collision/SweptCollision.h"
#include "world/objects/Unit.h"
#include "world/VectorMath.h"

namespace {

// Below this a vertical speed counts as moving up, which one-way surfaces
// let through.
constexpr float kUpwardSpeed = -0.0001f;
constexpr float kApartSpeed = 0.001f;
constexpr float kLeastMass = 0.001f;
constexpr float kNothingHit = 1.01f;

bool IsSolid(const cInstance& object)
{
    return object.mProto != nullptr && (object.mProto->mFlags & kProtoSolid) != 0;
}

bool IsRunning(const cInstance& object)
{
    return (object.mState & kStateEnabled) != 0 && (object.mState & kStateActive) != 0;
}

// The object's world box (position + GetBox) widened on the side each
// velocity component goes.
void SweptWorldBox(const cInstance& object, const float velocity[2], float min[2], float max[2])
{
    float offset[2];
    float size[2];
    object.GetBox(offset, size);
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = object.mPosition[axis] + offset[axis];
        max[axis] = min[axis] + size[axis];
        if (velocity[axis] > 0)
            max[axis] += velocity[axis];
        else
            min[axis] += velocity[axis];
    }
}

bool OverlapStrict(const float minA[2], const float maxA[2], const float minB[2], const float maxB[2])
{
    return minA[0] < maxB[0] && minB[0] < maxA[0] && minA[1] < maxB[1] && minB[1] < maxA[1];
}

bool OverlapInclusive(const float minA[2], const float maxA[2], const float minB[2], const float maxB[2])
{
    return minA[0] <= maxB[0] && minB[0] <= maxA[0] && minA[1] <= maxB[1] && minB[1] <= maxA[1];
}

cContact MakeContact(const float normal[2], float time, cInstance* object)
{
    cContact contact;
    contact.normal[0] = normal[0];
    contact.normal[1] = normal[1];
    contact.time = time;
    contact.object = object;
    return contact;
}

// The swept test of the pair, from R's side: the normal points towards R.
bool TestPair(cInstance& r, const float velocityR[2], cInstance& q, const float velocityQ[2], float normal[2],
              float* time)
{
    const bool solidR = IsSolid(r);
    const bool solidQ = IsSolid(q);
    if (!solidR && !solidQ)
        return false;
    float cornersR[5][2];
    float cornersQ[5][2];
    r.GetCorners(cornersR);
    q.GetCorners(cornersQ);
    const float offset[2] = {r.mPosition[0] - q.mPosition[0], r.mPosition[1] - q.mPosition[1]};
    const float motion[2] = {velocityR[0] - velocityQ[0], velocityR[1] - velocityQ[1]};
    *time = 1.0f;
    if (solidR && solidQ) {
        float bodyR[4][2];
        float bodyQ[4][2];
        GetSolidBody(cornersR, bodyR);
        GetSolidBody(cornersQ, bodyQ);
        return SweepPolygons(bodyR, 4, bodyQ, 4, offset, motion, normal, time);
    }
    if (solidR) {
        if (!(velocityR[1] > kUpwardSpeed))
            return false;
        float feet[4][2];
        float top[2][2];
        GetFeetStrip(cornersR, feet);
        GetTopEdge(cornersQ, top);
        return SweepBoxSegment(feet, top, offset, motion, normal, time);
    }
    if (!(velocityQ[1] > kUpwardSpeed))
        return false;
    float feet[4][2];
    float top[2][2];
    GetFeetStrip(cornersQ, feet);
    GetTopEdge(cornersR, top);
    const float backOffset[2] = {-offset[0], -offset[1]};
    const float backMotion[2] = {-motion[0], -motion[1]};
    if (!SweepBoxSegment(feet, top, backOffset, backMotion, normal, time))
        return false;
    normal[0] = -normal[0];
    normal[1] = -normal[1];
    return true;
}

} // namespace

void RespondToObject(const cKinematic& responder, float position[2], float velocity[2], cInstance& other,
                     const float normal[2], float time)
{
    float o[2];
    other.GetVelocity(o);
    const float w[2] = {velocity[0] - o[0], velocity[1] - o[1]};
    float change[2];
    if (other.IsMovingPlatform()) {
        // Carried along; the contact itself is met in the platform's frame.
        position[0] += o[0];
        position[1] += o[1];
        if (time < 0) {
            PushOut(position, normal, time);
        } else {
            position[0] += w[0] * time;
            position[1] += w[1] * time;
        }
        if (VecDot(velocity, normal) < 0) {
            ContactImpulse(velocity, normal, responder.mRestitution, responder.mFriction, change);
            velocity[0] += change[0];
            velocity[1] += change[1];
        }
        return;
    }
    if (time < 0)
        PushOut(velocity, normal, time);  // the push-out goes into the velocity
    // The other object counts as a wall moving with its own velocity: the
    // impulse of the relative velocity, only while closing in on it.
    if (VecDot(w, normal) < 0) {
        ContactImpulse(w, normal, responder.mRestitution, responder.mFriction, change);
        velocity[0] += change[0];
        velocity[1] += change[1];
    }
}

void RespondPair(const cKinematic& r, float velocityR[2], const cKinematic& q, float velocityQ[2],
                 const float normal[2], float time)
{
    const float w[2] = {velocityR[0] - velocityQ[0], velocityR[1] - velocityQ[1]};
    if (time < 0)
        SplitPushOut(velocityR, velocityQ, normal, time);
    const float away[2] = {-normal[0], -normal[1]};
    if (VecDot(velocityR, normal) > kApartSpeed && VecDot(velocityQ, away) > kApartSpeed)
        return;
    float d[2];
    ContactImpulse(w, normal, (r.mRestitution + q.mRestitution) / 2.0f, (r.mFriction + q.mFriction) / 2.0f, d);
    float shareR = 0.5f;
    float shareQ = 0.5f;
    if (r.mMass > kLeastMass && q.mMass > kLeastMass) {
        const float total = r.mMass + q.mMass;
        shareR = 1.0f - r.mMass / total;
        shareQ = 1.0f - q.mMass / total;
    }
    velocityR[0] += d[0] * shareR;
    velocityR[1] += d[1] * shareR;
    velocityQ[0] -= d[0] * shareQ;
    velocityQ[1] -= d[1] * shareQ;
}

namespace {

// One pair of the pass, R at some place of the list and Q at place j after
// it. Returns whether a contact reached ApplyContact: after that the code of
// either object may have changed anything, so the caller must look again.
bool CollidePair(cInstance* r, cKinematic* kr, cInstance* q, cContactList& touches,
                 std::vector<cFoundPair>* found)
{
    if (q == nullptr)
        return false;
    cKinematic* kq = q->AsKinematic();
    const bool rTouchesQ = kr != nullptr && IsRunning(*q) && (kr->mTouchMask & q->mClassWord) != 0;
    const bool qTouchesR = kq != nullptr && IsRunning(*r) && (kq->mTouchMask & r->mClassWord) != 0;
    if (!rTouchesQ && !qTouchesR)
        return false;

    float velocityR[2];
    float velocityQ[2];
    r->GetVelocity(velocityR);
    q->GetVelocity(velocityQ);
    float minR[2], maxR[2], minQ[2], maxQ[2];
    SweptWorldBox(*r, velocityR, minR, maxR);
    SweptWorldBox(*q, velocityQ, minQ, maxQ);
    if (!OverlapStrict(minR, maxR, minQ, maxQ))
        return false;
    if (found != nullptr)
        found->push_back(cFoundPair{r, q});
    float normal[2];
    float time;
    if (!TestPair(*r, velocityR, *q, velocityQ, normal, &time))
        return false;

    const bool rResponds = kr != nullptr && (kr->mResponseMask & q->mClassWord) != 0;
    const bool qResponds = kq != nullptr && (kq->mResponseMask & r->mClassWord) != 0;
    const float back[2] = {-normal[0], -normal[1]};
    bool called = false;
    if (rResponds && qResponds) {
        RespondPair(*kr, velocityR, *kq, velocityQ, normal, time);
        const float positionR[2] = {r->mPosition[0], r->mPosition[1]};
        const float positionQ[2] = {q->mPosition[0], q->mPosition[1]};
        r->ApplyContact(MakeContact(normal, time, q), positionR, velocityR);
        q->ApplyContact(MakeContact(back, time, r), positionQ, velocityQ);
        called = true;
    } else if (rResponds) {
        float position[2] = {r->mPosition[0], r->mPosition[1]};
        RespondToObject(*kr, position, velocityR, *q, normal, time);
        r->ApplyContact(MakeContact(normal, time, q), position, velocityR);
        called = true;
    } else if (qResponds) {
        float position[2] = {q->mPosition[0], q->mPosition[1]};
        RespondToObject(*kq, position, velocityQ, *r, back, time);
        q->ApplyContact(MakeContact(back, time, r), position, velocityQ);
        called = true;
    }
    touches.Insert(MakeContact(normal, time, q));
    return called;
}

// After all partners of R: each touched pair hears OnTouch, partner first.
void TellTouches(cInstance* r, cContactList& touches)
{
    for (int32_t k = 0; k < touches.Count(); ++k) {
        cInstance* partner = touches[k].object;
        partner->OnTouch(r);
        r->OnTouch(partner);
    }
    touches.Clear();
}

// What the pair conditions and the broad phase read of an object, taken
// when the pass starts and again whenever object code has run: between
// those moments nothing can change it.
struct PassEntry {
    cPairGrid::Box box{};     // the world box swept by the velocity
    uint16_t classWord = 0;
    uint16_t touchMask = 0;   // of a kinematic
    uint8_t present = 0;      // an object stands at this place
    uint8_t kinematic = 0;
    uint8_t running = 0;

    bool operator==(const PassEntry& other) const
    {
        return std::memcmp(&box, &other.box, sizeof(box)) == 0 && classWord == other.classWord &&
               touchMask == other.touchMask && present == other.present && kinematic == other.kinematic &&
               running == other.running;
    }
};

PassEntry EntryOf(cInstance* object)
{
    PassEntry entry;
    if (object == nullptr)
        return entry;
    entry.present = 1;
    float velocity[2];
    object->GetVelocity(velocity);
    SweptWorldBox(*object, velocity, entry.box.min, entry.box.max);
    entry.classWord = object->mClassWord;
    if (const cKinematic* kinematic = object->AsKinematic()) {
        entry.kinematic = 1;
        entry.touchMask = kinematic->mTouchMask;
    }
    entry.running = IsRunning(*object) ? 1 : 0;
    return entry;
}

// The conditions CollidePair tests before its narrow phase, on entries.
bool MayPair(const PassEntry& r, const PassEntry& q)
{
    if (q.present == 0)
        return false;
    const bool rTouchesQ = r.kinematic != 0 && q.running != 0 && (r.touchMask & q.classWord) != 0;
    const bool qTouchesR = q.kinematic != 0 && r.running != 0 && (q.touchMask & r.classWord) != 0;
    if (!rTouchesQ && !qTouchesR)
        return false;
    return OverlapStrict(r.box.min, r.box.max, q.box.min, q.box.max);
}

// The working storage of the grid pass, kept between passes so that a tick
// allocates nothing once the lists have reached their size.
struct PassScratch {
    // Every touch mask of a kinematic and every class word of a running
    // object met in the pass. An object whose class word meets no touch mask
    // and whose touch mask meets no class word has no partner: it stays out
    // of the grid. They only grow during the pass, and the grid is built
    // again when they do.
    uint16_t touchMasks = 0;
    uint16_t classWords = 0;
    std::vector<PassEntry> entries;
    std::vector<cPairGrid::Box> boxes;
    std::vector<uint8_t> present;
    std::vector<uint32_t> candidates;
    cPairGrid grid;
    bool busy = false;
};

// Adds what the entry can touch and be touched as; true when that is new.
bool Note(PassScratch& scratch, const PassEntry& entry)
{
    const auto touchMasks = static_cast<uint16_t>(scratch.touchMasks | (entry.kinematic != 0 ? entry.touchMask : 0));
    const auto classWords = static_cast<uint16_t>(scratch.classWords | (entry.running != 0 ? entry.classWord : 0));
    const bool grown = touchMasks != scratch.touchMasks || classWords != scratch.classWords;
    scratch.touchMasks = touchMasks;
    scratch.classWords = classWords;
    return grown;
}

// Whether the entry may have a partner among those noted.
bool MayHavePartner(const PassScratch& scratch, const PassEntry& entry)
{
    if (entry.present == 0)
        return false;
    const bool touched = entry.running != 0 && (entry.classWord & scratch.touchMasks) != 0;
    const bool touches = entry.kinematic != 0 && (entry.touchMask & scratch.classWords) != 0;
    return touched || touches;
}

void BuildPassGrid(PassScratch& scratch)
{
    const size_t count = scratch.entries.size();
    scratch.boxes.resize(count);
    scratch.present.resize(count);
    for (size_t k = 0; k < count; ++k) {
        scratch.boxes[k] = scratch.entries[k].box;
        scratch.present[k] = MayHavePartner(scratch, scratch.entries[k]) ? 1 : 0;
    }
    scratch.grid.Build(scratch.boxes.data(), scratch.present.data(), static_cast<uint32_t>(count));
}

// Brings the entries after place `from` up to date with the list; changed
// ones leave their cells.
void Refresh(PassScratch& scratch, const cPtrArray<cInstance>& list, uint32_t from)
{
    std::vector<PassEntry>& entries = scratch.entries;
    const uint32_t known = static_cast<uint32_t>(entries.size());
    const uint32_t count = list.count;
    if (count > known)
        entries.resize(count);
    bool grown = false;
    for (uint32_t k = from + 1; k < entries.size(); ++k) {
        const PassEntry now = k < count ? EntryOf(list.items[k]) : PassEntry{};
        if (k < known && now == entries[k])
            continue;
        entries[k] = now;
        grown = Note(scratch, now) || grown;
        if (!grown)
            scratch.grid.Replace(k, now.box, MayHavePartner(scratch, now));
    }
    if (grown || scratch.grid.StrayCount() > 32 + entries.size() / 8)
        BuildPassGrid(scratch);
}

// The partners R may have after place `after`, ascending.
void Gather(PassScratch& scratch, const PassEntry& r, uint32_t after)
{
    std::vector<uint32_t>& candidates = scratch.candidates;
    candidates.clear();
    if (Note(scratch, r))
        BuildPassGrid(scratch);
    if (!MayHavePartner(scratch, r))
        return;
    scratch.grid.Query(r.box.min, r.box.max, after, candidates);
    uint32_t kept = 0;
    for (uint32_t j : candidates) {
        if (j < scratch.entries.size() && MayPair(r, scratch.entries[j]))
            candidates[kept++] = j;
    }
    candidates.resize(kept);
    std::sort(candidates.begin(), candidates.end());
}

void GridPass(cLevel* level, std::vector<cFoundPair>* found, PassScratch& scratch)
{
    // Touch handlers may add to the list (a folder coming into view), so it
    // is read afresh at every step.
    const cPtrArray<cInstance>& list = level->mActiveList;
    scratch.entries.clear();
    scratch.entries.reserve(list.count);
    scratch.touchMasks = 0;
    scratch.classWords = 0;
    // No touch mask of the list meets a class word of it (a level of only
    // bullets, say): no object has a partner, and without partners no object
    // code runs that could change that. The masks alone tell, before the
    // boxes are worked out.
    uint16_t touchMasks = 0;
    uint16_t classWords = 0;
    for (uint32_t k = 0; k < list.count; ++k) {
        cInstance* object = list.items[k];
        if (object == nullptr)
            continue;
        if (const cKinematic* kinematic = object->AsKinematic())
            touchMasks = static_cast<uint16_t>(touchMasks | kinematic->mTouchMask);
        if (IsRunning(*object))
            classWords = static_cast<uint16_t>(classWords | object->mClassWord);
    }
    if ((touchMasks & classWords) == 0)
        return;
    for (uint32_t k = 0; k < list.count; ++k) {
        scratch.entries.push_back(EntryOf(list.items[k]));
        Note(scratch, scratch.entries.back());
    }
    BuildPassGrid(scratch);

    cContactList touches;
    bool stale = false;
    // Until the first contact response or touch, no object code has run and
    // nothing has moved: every entry is still what EntryOf gives, already
    // noted, and an object that may have no partner has nothing to do.
    bool untouched = true;
    for (uint32_t i = 0; i < list.count; ++i) {
        if (stale) {
            Refresh(scratch, list, i);
            stale = false;
        }
        cInstance* r = list.items[i];
        if (r == nullptr)
            continue;
        if (untouched && !MayHavePartner(scratch, scratch.entries[i]))
            continue;
        cKinematic* kr = r->AsKinematic();
        Gather(scratch, untouched ? scratch.entries[i] : EntryOf(r), i);
        // Walked by place: a contact gathers R's partners afresh after the
        // place reached, which clears the list under the walk.
        for (size_t p = 0; p < scratch.candidates.size(); ++p) {
            const uint32_t j = scratch.candidates[p];
            if (j >= list.count)
                break;
            if (!CollidePair(r, kr, list.items[j], touches, found))
                continue;
            untouched = false;
            Refresh(scratch, list, i);
            Gather(scratch, EntryOf(r), j);
            p = static_cast<size_t>(-1);
        }
        if (touches.Count() > 0) {
            TellTouches(r, touches);
            stale = true;
            untouched = false;
        }
    }
}

} // namespace

void CollideDynamicObjects(cLevel* level, std::vector<cFoundPair>* found)
{
    if (level == nullptr)
        return;
    static PassScratch shared;
    if (shared.busy) {
        // Object code started another pass from inside this one.
        PassScratch own;
        own.busy = true;
        GridPass(level, found, own);
        return;
    }
    shared.busy = true;
    GridPass(level, found, shared);
    shared.busy = false;
}

void CollideDynamicObjects(cLevel* level)
{
    CollideDynamicObjects(level, nullptr);
}

void CollideDynamicObjectsAllPairs(cLevel* level, std::vector<cFoundPair>* found)
{
    if (level == nullptr)
        return;
    const cPtrArray<cInstance>& list = level->mActiveList;
    cContactList touches;
    for (uint32_t i = 0; i < list.count; ++i) {
        cInstance* r = list.items[i];
        if (r == nullptr)
            continue;
        cKinematic* kr = r->AsKinematic();
        for (uint32_t j = i + 1; j < list.count; ++j)
            CollidePair(r, kr, list.items[j], touches, found);
        TellTouches(r, touches);
    }
}

namespace {

bool Sweep(cContact& result, const float start[2], const float end[2], const float motion[2], uint16_t mask,
           const cInstance* ignored, bool skipSome, cLevel* level, bool acceptAny, bool everyObject)
{
    result = cContact{};
    result.time = kNothingHit;
    if (level == nullptr)
        return false;
    const float segment[2][2] = {{0, 0}, {end[0] - start[0], end[1] - start[1]}};
    float min[2];
    float max[2];
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = start[axis] < end[axis] ? start[axis] : end[axis];
        max[axis] = start[axis] < end[axis] ? end[axis] : start[axis];
        if (motion[axis] > 0)
            max[axis] += motion[axis];
        else
            min[axis] += motion[axis];
    }
    const bool movingUp = !(motion[1] > kUpwardSpeed);

    if ((mask & (kTouchSolidLines | kTouchOneWayLines)) != 0) {
        level->mCollisionGrid.ForEachLineInBox(min, max, false, [&](cCollisionLine& line) {
            if ((line.flags & kLineSolid) == 0 && (skipSome || movingUp))
                return;
            const float lineMin[2] = {line.x1 < line.x2 ? line.x1 : line.x2, line.y1 < line.y2 ? line.y1 : line.y2};
            const float lineMax[2] = {line.x1 < line.x2 ? line.x2 : line.x1, line.y1 < line.y2 ? line.y2 : line.y1};
            if (!OverlapInclusive(lineMin, lineMax, min, max))
                return;
            const float lineSegment[2][2] = {{0, 0}, {line.x2 - line.x1, line.y2 - line.y1}};
            const float offset[2] = {start[0] - line.x1, start[1] - line.y1};
            float normal[2] = {0, 0};
            float time = 1.0f;
            const bool hit = SweepSegments(segment, lineSegment, offset, motion, normal, &time);
            if (hit && time < result.time && VecDot(motion, normal) < 0) {
                result = MakeContact(normal, time, nullptr);
                result.line = &line;
            } else if (acceptAny) {
                if (!hit) {
                    normal[0] = normal[1] = 0;
                    time = 1.0f;
                }
                result = MakeContact(normal, time, nullptr);
                result.line = &line;
            }
        });
    }

    // Only the objects whose class word meets the mask can count, and the
    // level keeps their places: most sweeps meet only a few moving
    // platforms, not the whole list.
    const cPtrArray<cInstance>& list = level->mActiveList;
    const std::vector<uint32_t>* places = everyObject ? nullptr : &level->mSweepIndex.Places(list, mask);
    const uint32_t walked = places != nullptr ? static_cast<uint32_t>(places->size()) : list.count;
    for (uint32_t p = 0; p < walked; ++p) {
        cInstance* object = list.items[places != nullptr ? (*places)[p] : p];
        if (object == nullptr || object == ignored || (object->mState & kStateEnabled) == 0 ||
            (object->mClassWord & mask) == 0)
            continue;
        const bool solid = IsSolid(*object);
        if (skipSome && solid)
            continue;
        float velocity[2];
        object->GetVelocity(velocity);
        float objectMin[2];
        float objectMax[2];
        SweptWorldBox(*object, velocity, objectMin, objectMax);
        if (!OverlapInclusive(objectMin, objectMax, min, max))
            continue;
        const float offset[2] = {start[0] - object->mPosition[0], start[1] - object->mPosition[1]};
        const float relative[2] = {motion[0] - velocity[0], motion[1] - velocity[1]};
        float corners[5][2];
        object->GetCorners(corners);
        float normal[2] = {0, 0};
        float time = 1.0f;
        bool counts = false;
        if (solid) {
            float body[4][2];
            GetSolidBody(corners, body);
            counts = SweepPolygons(segment, 2, body, 4, offset, relative, normal, &time) && time < result.time &&
                     VecDot(motion, normal) < 0;
        } else if (!movingUp) {
            float top[2][2];
            GetTopEdge(corners, top);
            counts = SweepSegments(segment, top, offset, relative, normal, &time) && time < result.time &&
                     (VecDot(motion, normal) < 0 || acceptAny);
        }
        if (counts)
            result = MakeContact(normal, time, object);
    }
    return result.line != nullptr || result.object != nullptr;
}

} // namespace

bool SweepAgainstGeometry(cContact& result, const float start[2], const float end[2], const float motion[2],
                          uint16_t mask, const cInstance* ignored, bool skipSome, cLevel* level, bool acceptAny)
{
    return Sweep(result, start, end, motion, mask, ignored, skipSome, level, acceptAny, false);
}

bool SweepAgainstGeometryAllObjects(cContact& result, const float start[2], const float end[2],
                                    const float motion[2], uint16_t mask, const cInstance* ignored, bool skipSome,
                                    cLevel* level, bool acceptAny)
{
    return Sweep(result, start, end, motion, mask, ignored, skipSome, level, acceptAny, true);
}

void SnapToGround(uint16_t mask, cUnit* unit, float step)
{
    if (unit == nullptr)
        return;
    float offset[2];
    float size[2];
    unit->GetBox(offset, size);
    const float left = unit->mPosition[0] + offset[0];
    const float top = unit->mPosition[1] + offset[1];
    const float width = size[0];
    const float height = size[1];
    cContact hit;
    if (step > 0) {
        const float start[2] = {left, top};
        const float end[2] = {left + width, top};
        const float motion[2] = {0, height + step};
        if (SweepAgainstGeometry(hit, start, end, motion, mask, unit, false, unit->mLevel, false))
            unit->mPosition[1] = unit->mPosition[1] + hit.time * (step + height) - height;
    } else {
        const float start[2] = {left, top + height};
        const float end[2] = {left + width, top + height};
        const float motion[2] = {0, step - height};
        if (SweepAgainstGeometry(hit, start, end, motion, mask, unit, false, unit->mLevel, false))
            unit->mPosition[1] = (step - height) * hit.time + height + unit->mPosition[1];
    }
}
