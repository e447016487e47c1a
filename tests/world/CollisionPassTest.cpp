// The object pass finds R's partners on a grid; walking every later object
// of the list is what it must match. Random levels are run both ways, twin
// against twin, and must test the same pairs in the same order, call the
// same object code with the same contacts, and end in the same state, while
// that object code moves, resizes, switches off, removes and adds objects
// in the middle of the pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "world/collision/CollisionLine.h"
#include "world/objects/Dynamic.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

float Uniform(uint32_t& seed, float low, float high)
{
    return low + (high - low) * static_cast<float>(Next(seed) & 0xffff) / 65535.0f;
}

struct Twin;

// What object code may do when it runs in the middle of the pass.
enum Deed : uint32_t {
    kNothing,
    kJump,        // somewhere else nearby, or onto a cell border
    kSpeedUp,     // a new velocity
    kGrow,        // a box of many cells
    kSwitchOff,   // not enabled
    kReclass,     // another class word and touch mask
    kLeave,       // out of the active list
    kBringIn,     // one of the waiting objects joins the list
    kDeeds
};

// One side of the twins: a level and its objects, the log of what object
// code saw.
struct Twin {
    cLevel level;
    std::vector<std::unique_ptr<cInstance>> objects;  // by number
    std::vector<cInstance*> waiting;                  // join when brought in
    std::vector<std::string> log;
    uint32_t seed = 0;  // object code's choices, the same on both sides
    // Removals only null their entries, as inside the level's update; else
    // they close the gap at once, moving the later objects up.
    bool walking = false;
};

// How object code of the test reacts, shared by the kinematic and the plain
// objects.
struct Behaviour {
    int number = 0;
    Twin* twin = nullptr;
    uint32_t odds = 4;  // acts on one call in odds
};

void Act(cInstance& self, Behaviour& behaviour)
{
    Twin& twin = *behaviour.twin;
    if (Next(twin.seed) % behaviour.odds != 0)
        return;
    const auto deed = static_cast<Deed>(Next(twin.seed) % kDeeds);
    switch (deed) {
    case kNothing:
        break;
    case kJump:
        if (Next(twin.seed) % 2 == 0) {
            self.mPosition[0] = Uniform(twin.seed, -50, 450);
            self.mPosition[1] = Uniform(twin.seed, -50, 450);
        } else {
            self.mPosition[0] = 32.0f * static_cast<float>(Next(twin.seed) % 12);
            self.mPosition[1] = 32.0f * static_cast<float>(Next(twin.seed) % 12);
        }
        break;
    case kSpeedUp:
        if (auto* kinematic = self.AsKinematic()) {
            kinematic->mVelocity[0] = Uniform(twin.seed, -30, 30);
            kinematic->mVelocity[1] = Uniform(twin.seed, -30, 30);
        }
        break;
    case kGrow:
        if (auto* kinematic = self.AsKinematic()) {
            kinematic->mCollisionSize[0] = 3000;
            kinematic->mCollisionSize[1] = 40;
        } else {
            self.mSize[0] = 40;
            self.mSize[1] = 3000;
        }
        break;
    case kSwitchOff:
        self.mState = static_cast<uint16_t>(self.mState & ~kStateEnabled);
        break;
    case kReclass:
        self.mClassWord = static_cast<uint16_t>(1u << (Next(twin.seed) % 4));
        if (auto* kinematic = self.AsKinematic())
            kinematic->mTouchMask = static_cast<uint16_t>(Next(twin.seed) & 0xf);
        break;
    case kLeave:
        if (twin.walking)
            PtrArrayRemove(twin.level.mActiveList, &self);
        else
            twin.level.RemoveFromLists(&self, false);
        break;
    case kBringIn:
        if (!twin.waiting.empty()) {
            PtrArrayPush(twin.level.mActiveList, twin.waiting.back());
            twin.waiting.pop_back();
        }
        break;
    case kDeeds:
        break;
    }
}

int NumberOf(const cInstance* object);

std::string Describe(const char* what, int number, const cInstance* other, const cContact* contact)
{
    std::ostringstream text;
    text << number << ' ' << what << ' ' << NumberOf(other);
    if (contact != nullptr)
        text << " n " << contact->normal[0] << ',' << contact->normal[1] << " t " << contact->time;
    return text.str();
}

class Mover : public cKinematic {
public:
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override
    {
        mBehaviour.twin->log.push_back(Describe("contact", mBehaviour.number, contact.object, &contact));
        cKinematic::ApplyContact(contact, position, velocity);
        Act(*this, mBehaviour);
    }
    void OnTouch(cInstance* other) override
    {
        mBehaviour.twin->log.push_back(Describe("touched by", mBehaviour.number, other, nullptr));
        Act(*this, mBehaviour);
    }

    Behaviour mBehaviour;
};

class Prop : public cDynamic {
public:
    void OnTouch(cInstance* other) override
    {
        mBehaviour.twin->log.push_back(Describe("touched by", mBehaviour.number, other, nullptr));
        Act(*this, mBehaviour);
    }
    void GetVelocity(float out[2]) const override
    {
        out[0] = mMotion[0];
        out[1] = mMotion[1];
    }
    bool IsMovingPlatform() const override { return mPlatform; }

    Behaviour mBehaviour;
    float mMotion[2] = {0, 0};
    bool mPlatform = false;
};

int NumberOf(const cInstance* object)
{
    if (const auto* mover = dynamic_cast<const Mover*>(object))
        return mover->mBehaviour.number;
    if (const auto* prop = dynamic_cast<const Prop*>(object))
        return prop->mBehaviour.number;
    return -1;
}

// The shape of a random level.
struct LevelKind {
    const char* name;
    int objects;
    float area;        // positions within 0 .. area
    float largest;     // box sides up to this
    uint32_t odds;     // object code acts on one call in odds
    bool walking;      // removals null their entries (as inside Update)
    // Touch masks start without the higher class bits, so objects of those
    // classes have no partner until object code hands one such a mask.
    bool narrow;
};

float Coordinate(uint32_t& seed, float area)
{
    switch (Next(seed) % 8) {
    case 0:
        return 32.0f * static_cast<float>(Next(seed) % static_cast<uint32_t>(area / 32.0f + 1));  // on a border
    case 1:
        return 16.0f * static_cast<float>(Next(seed) % static_cast<uint32_t>(area / 16.0f + 1));
    default:
        return Uniform(seed, 0, area);
    }
}

// Builds the level of the seed; both twins get the same one.
void Populate(Twin& twin, const LevelKind& kind, uint32_t seed)
{
    twin.seed = seed ^ 0x5a5a5a5au;
    const int total = kind.objects + kind.objects / 8;
    for (int number = 0; number < total; ++number) {
        const bool kinematic = Next(seed) % 3 != 0;
        cInstance* object;
        float size[2] = {Uniform(seed, 2, kind.largest), Uniform(seed, 2, kind.largest)};
        const uint32_t oddity = Next(seed) % 40;
        if (oddity == 0)
            size[0] = 5000;  // huge
        else if (oddity == 1)
            size[1] = std::numeric_limits<float>::infinity();
        else if (oddity == 2)
            size[0] = 0;  // a point or a line
        float offset[2] = {-size[0] / 2, -size[1] / 2};
        if (oddity == 1)
            offset[1] = 0;
        if (kinematic) {
            auto* mover = new Mover();
            mover->mBehaviour = Behaviour{number, &twin, kind.odds};
            mover->mCollisionOffset[0] = offset[0];
            mover->mCollisionOffset[1] = offset[1];
            mover->mCollisionSize[0] = size[0];
            mover->mCollisionSize[1] = size[1];
            mover->mVelocity[0] = Next(seed) % 4 == 0 ? 0.0f : Uniform(seed, -12, 12);
            mover->mVelocity[1] = Next(seed) % 4 == 0 ? 0.0f : Uniform(seed, -12, 12);
            mover->mTouchMask = static_cast<uint16_t>(Next(seed) & (kind.narrow ? 0x3 : 0xf));
            mover->mResponseMask = static_cast<uint16_t>(Next(seed) & 0xf);
            mover->mMass = Uniform(seed, 0, 4);
            mover->mRestitution = Uniform(seed, 0, 1);
            mover->mFriction = Uniform(seed, 0, 1);
            mover->mOwnProto.mFlags = static_cast<uint16_t>(kProtoUpdated | (Next(seed) % 4 != 0 ? kProtoSolid : 0));
            object = mover;
        } else {
            auto* prop = new Prop();
            prop->mBehaviour = Behaviour{number, &twin, kind.odds};
            prop->mBoxOffset[0] = offset[0];
            prop->mBoxOffset[1] = offset[1];
            prop->mSize[0] = size[0];
            prop->mSize[1] = size[1];
            prop->mMotion[0] = Next(seed) % 2 == 0 ? 0.0f : Uniform(seed, -6, 6);
            prop->mMotion[1] = Next(seed) % 2 == 0 ? 0.0f : Uniform(seed, -6, 6);
            prop->mPlatform = Next(seed) % 3 == 0;
            prop->mOwnProto.mFlags = static_cast<uint16_t>(kProtoUpdated | (Next(seed) % 2 != 0 ? kProtoSolid : 0));
            object = prop;
        }
        object->mLevel = &twin.level;
        object->mPosition[0] = Coordinate(seed, kind.area);
        object->mPosition[1] = Coordinate(seed, kind.area);
        if (Next(seed) % 60 == 0)
            object->mPosition[0] = std::numeric_limits<float>::quiet_NaN();
        object->mClassWord = static_cast<uint16_t>(Next(seed) % 6 == 0 ? 0 : 1u << (Next(seed) % 4));
        object->mState = Next(seed) % 10 == 0 ? kStateEnabled : kStateEnabled | kStateActive;
        if (Next(seed) % 15 == 0)
            object->mState = kStateActive;
        twin.objects.emplace_back(object);
        if (number < kind.objects)
            PtrArrayPush(twin.level.mActiveList, object);
        else
            twin.waiting.push_back(object);
    }
    twin.walking = kind.walking;
}

std::vector<std::string> Named(const std::vector<cFoundPair>& pairs)
{
    std::vector<std::string> names;
    names.reserve(pairs.size());
    for (const cFoundPair& pair : pairs)
        names.push_back(std::to_string(NumberOf(pair.r)) + "-" + std::to_string(NumberOf(pair.q)));
    return names;
}

std::string StateOf(const Twin& twin)
{
    std::ostringstream text;
    for (const auto& object : twin.objects) {
        float velocity[2];
        object->GetVelocity(velocity);
        text << object->mPosition[0] << ',' << object->mPosition[1] << ' ' << velocity[0] << ',' << velocity[1]
             << ' ' << object->mState << ' ' << object->mClassWord << ';';
    }
    text << " list";
    for (uint32_t k = 0; k < twin.level.mActiveList.count; ++k)
        text << ' ' << NumberOf(twin.level.mActiveList.items[k]);
    return text.str();
}

// Moves every listed object by its velocity, as the ticks between passes do.
void Advance(Twin& twin)
{
    for (uint32_t k = 0; k < twin.level.mActiveList.count; ++k) {
        cInstance* object = twin.level.mActiveList.items[k];
        if (object == nullptr)
            continue;
        float velocity[2];
        object->GetVelocity(velocity);
        object->mPosition[0] += velocity[0];
        object->mPosition[1] += velocity[1];
    }
}

class CollisionPassTest : public WorldTest {};

TEST_F(CollisionPassTest, GridFindsThePairsOfTheFullWalkInItsOrder)
{
    const LevelKind kinds[] = {
        {"crowded, quiet", 150, 300, 40, 1000000, false, false},
        {"crowded, busy object code", 150, 300, 40, 3, false, false},
        {"sparse, large boxes", 80, 2000, 300, 4, false, false},
        {"many small", 400, 800, 12, 8, false, false},
        {"busy, removals leave gaps", 150, 300, 40, 3, true, false},
        {"masks widening during the pass", 150, 300, 40, 3, false, true},
    };
    uint64_t pairsSeen = 0;
    uint64_t callsSeen = 0;
    for (const LevelKind& kind : kinds) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            Twin grid;
            Twin walk;
            Populate(grid, kind, seed);
            Populate(walk, kind, seed);
            for (int pass = 0; pass < 4; ++pass) {
                SCOPED_TRACE(testing::Message() << "pass " << pass);
                std::vector<cFoundPair> foundByGrid;
                std::vector<cFoundPair> foundByWalk;
                CollideDynamicObjects(&grid.level, &foundByGrid);
                CollideDynamicObjectsAllPairs(&walk.level, &foundByWalk);
                ASSERT_EQ(Named(foundByGrid), Named(foundByWalk));
                ASSERT_EQ(grid.log, walk.log);
                ASSERT_EQ(StateOf(grid), StateOf(walk));
                pairsSeen += foundByWalk.size();
                Advance(grid);
                Advance(walk);
            }
            callsSeen += walk.log.size();
        }
    }
    // The levels did what they are for: many pairs, much object code.
    EXPECT_GT(pairsSeen, 5000u);
    EXPECT_GT(callsSeen, 2000u);
}

// --- the sweep through the class index ------------------------------------------------------

std::string Result(bool hit, const cContact& contact)
{
    std::ostringstream text;
    text << hit << ' ' << contact.time << ' ' << contact.normal[0] << ',' << contact.normal[1] << ' '
         << NumberOf(contact.object) << ' ' << contact.line;
    return text.str();
}

TEST_F(CollisionPassTest, IndexedSweepMeetsWhatTheFullWalkMeets)
{
    // Between sweeps the level changes the way play changes it: class words
    // set, widened, narrowed and copied, objects switched off and on, moved,
    // removed (leaving gaps or closing them) and added.
    uint64_t objectsMet = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Twin twin;
        ASSERT_TRUE(twin.level.mCollisionGrid.Setup(1000, 1000));
        std::vector<cCollisionLine> lines;
        for (int k = 0; k < 6; ++k) {
            cCollisionLine line{};
            line.x1 = static_cast<float>(40 * k);
            line.y1 = 200;
            line.x2 = line.x1 + 30;
            line.y2 = k % 2 == 0 ? 200.0f : 190.0f;
            line.flags = static_cast<uint8_t>(k % 3 == 0 ? 0 : kLineSolid);
            lines.push_back(line);
        }
        ASSERT_TRUE(twin.level.mCollisionGrid.SetLines(lines));
        const LevelKind kind = {"sweeps", 120, 300, 40, 1000000, false, false};
        Populate(twin, kind, seed);
        uint32_t random = seed * 7919u;
        for (int step = 0; step < 400; ++step) {
            const auto& objects = twin.objects;
            const uint32_t changes = 1 + Next(random) % 3;
            for (uint32_t change = 0; change < changes; ++change) {
                cInstance& some = *objects[Next(random) % objects.size()];
                switch (Next(random) % 10) {
                case 0:
                case 1:
                    some.mClassWord = static_cast<uint16_t>(1u << (Next(random) % 4));
                    break;
                case 2:
                    some.mClassWord |= static_cast<uint16_t>(1u << (Next(random) % 8));
                    break;
                case 3:
                    some.mClassWord &= static_cast<uint16_t>(Next(random));
                    break;
                case 4:
                    some.mClassWord = objects[Next(random) % objects.size()]->mClassWord;
                    break;
                case 5:
                    some.mState = static_cast<uint16_t>(some.mState ^ kStateEnabled);
                    break;
                case 6:
                    some.mPosition[0] = Uniform(random, 0, 300);
                    some.mPosition[1] = Uniform(random, 0, 300);
                    break;
                case 7:
                    PtrArrayRemove(twin.level.mActiveList, &some);
                    if (Next(random) % 2 == 0)
                        PtrArrayCompact(twin.level.mActiveList);
                    break;
                case 8:
                    PtrArrayPush(twin.level.mActiveList, &some);
                    break;
                default:
                    break;
                }
            }
            for (int sweep = 0; sweep < 3; ++sweep) {
                const float start[2] = {Uniform(random, 0, 300), Uniform(random, 0, 300)};
                const float end[2] = {start[0] + Uniform(random, -40, 40), start[1] + Uniform(random, -5, 5)};
                const float motion[2] = {Uniform(random, -30, 30), Uniform(random, -60, 60)};
                // Mostly the masks of play, which the index keeps between
                // sweeps; now and then any mask.
                const uint16_t masks[] = {98, 0x2, 0x6, static_cast<uint16_t>(Next(random) & 0xff)};
                const uint16_t mask = masks[Next(random) % 16 == 0 ? 3 : Next(random) % 3];
                const cInstance* ignored = objects[Next(random) % objects.size()].get();
                const bool skipSome = Next(random) % 3 == 0;
                const bool acceptAny = Next(random) % 5 == 0;
                cContact byIndex;
                cContact byWalk;
                const bool hitByIndex = SweepAgainstGeometry(byIndex, start, end, motion, mask, ignored, skipSome,
                                                             &twin.level, acceptAny);
                const bool hitByWalk = SweepAgainstGeometryAllObjects(byWalk, start, end, motion, mask, ignored,
                                                                      skipSome, &twin.level, acceptAny);
                ASSERT_EQ(Result(hitByIndex, byIndex), Result(hitByWalk, byWalk)) << "step " << step;
                objectsMet += byWalk.object != nullptr ? 1 : 0;
            }
        }
    }
    EXPECT_GT(objectsMet, 300u);  // the sweeps met objects, not only lines
}

} // namespace
