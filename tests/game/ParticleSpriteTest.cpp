// Particle effects of the layout file: the look an emitter builds from its
// keys, its emission area, finding the host it feeds, and the host's pools.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/LytFactory.h"
#include "game/ui/LytFile.h"
#include "game/ui/ParticleSprite.h"
#include "media/images/Graphics.h"
#include "tests/media/RecordingImage.h"

namespace {

using Zest::cEmitterInterface;
using Zest::cParticleInterface;
using Props = std::vector<std::pair<std::string, std::string>>;

// These tests build layout objects from string keys and check what particle emitters and their
// hosts make of them. Item stands in for one layout item: it makes each object, applies its keys,
// loads it and keeps it in a vector that later updates walk in order. An emitter feeds the
// particle system inside the host its owner key names, so the order in which objects are added
// decides whether that link exists after loading or only after an update. Some tests read the
// finished look and emitter fields; others run updates and count the particles in the host's list.
constexpr float kDeg = 3.14159265f / 180.0f;

// A layout item's object vector built as the reader builds it: made by the
// factory, given its rectangle keys and its own, loaded in vector order.
class Item {
public:
    // The vector holds raw pointers that Item owns, so a test must not delete what Add returns or
    // use it once the Item is gone.
    ~Item()
    {
        for (sObject* object : mObjects)
            delete object;
    }

    // Returns null when the object made is not a T, though the vector still owns it. The host
    // lookup goes by name, so name matters for hosts, while emitters can share one.
    template <class T>
    T* Add(uint32_t subtype, const std::string& name, Props props)
    {
        sObject* object = CreateLytObject(3, subtype);
        object->mName = name;
        object->mType = 3;
        object->mSubtype = static_cast<int32_t>(subtype);
        // The object keeps the address of this Item's own vector, so an Item must stay where it
        // was made as long as its objects live.
        object->mOwner = &mObjects;
        object->mProperties = std::move(props);
        ApplyLytProperties(object);
        // Loading runs before the object joins the vector, so a search made here meets only
        // objects added earlier. That is why an emitter added ahead of its host starts without
        // one.
        object->OnLoaded();
        mObjects.push_back(object);
        return dynamic_cast<T*>(object);
    }

    cParticleInterface* Host(const std::string& name, int emitters, int particles)
    {
        return Add<cParticleInterface>(
            6, name, {{"_intMaxEmitters", std::to_string(emitters)}, {"_intMaxParticles", std::to_string(particles)}});
    }

    // An emitter that runs: a life of 100 ms and 100 particles a second.
    cEmitterInterface* Emitter(const std::string& owner, Props more = {})
    {
        // The extra keys go after these three, so a test adds to the running emitter's settings
        // without restating them.
        Props props = {{"_strOwnerName", owner}, {"_intMinTime", "100"}, {"_floatRate", "100"}};
        props.insert(props.end(), more.begin(), more.end());
        return Add<cEmitterInterface>(5, "emitter", std::move(props));
    }

    void Update()
    {
        // Vector order matters: an emitter added before its host is updated before it in the same
        // pass, and one added after it is updated later.
        for (sObject* object : mObjects)
            object->Update(0);
    }

    sObjectVector mObjects;
};

// Walks the system's linked list from its head; an empty system has a null head and counts 0. Pool
// size plays no part, only the particles now linked in.
int LiveParticles(const cParticleSystem& system)
{
    int n = 0;
    for (const cParticle* p = system.mHead; p != nullptr; p = p->next)
        ++n;
    return n;
}

// These objects get no keys and no OnLoaded, so just the mapping from type 3 with subtype 5 or 6
// to a class is checked.
TEST(ParticleSpriteTest, FactoryMakesTheHostAndTheEmitter)
{
    std::unique_ptr<sObject> emitter(CreateLytObject(3, 5));
    std::unique_ptr<sObject> host(CreateLytObject(3, 6));
    EXPECT_NE(dynamic_cast<cEmitterInterface*>(emitter.get()), nullptr);
    EXPECT_NE(dynamic_cast<cParticleInterface*>(host.get()), nullptr);
}

// Each case gives a few keys and states the whole flag mask and the three keyframes, in the order
// start, centre, finish.
TEST(ParticleSpriteTest, TheLooksFlagsAndKeyframesComeFromTheKeys)
{
    struct Case {
        const char* what;
        Props props;
        uint16_t flags;
        cParticleKeyframe keys[3];
    };
    const cParticleKeyframe neutral;
    // The keys are in degrees and the keyframes in radians: 90 becomes about 1.571 and -45 about
    // -0.785. The centre has no key and keeps rotation at its default.
    cParticleKeyframe rotated[3];
    rotated[0].rotation = 90 * kDeg;
    rotated[2].rotation = -45 * kDeg;
    cParticleKeyframe scaled[3];
    scaled[1].scale = 2;
    cParticleKeyframe faded[3];  // alpha 200 from the sprite, 100 centre, 0 finish
    faded[0].alpha = 200;
    faded[1].alpha = 100;
    faded[2].alpha = 0;
    // The key's value 255 has red in its lowest byte, so green and blue drop to 0 while red keeps
    // the keyframe's default.
    cParticleKeyframe reddish[3];  // colour 0x0000ff (red 255, green 0, blue 0) at the finish only
    reddish[2].green = 0;
    reddish[2].blue = 0;
    // With red in the low byte, 0x804020 splits into red 0x20, green 0x40 and blue 0x80. The
    // centre's own 0x80ff20 differs only in its middle byte, hence green 255.
    cParticleKeyframe tinted[3];  // the sprite's colour 0x804020 everywhere, the centre's green 255
    for (cParticleKeyframe& k : tinted) {
        k.red = 0x20;
        k.green = 0x40;
        k.blue = 0x80;
    }
    tinted[1].green = 255;

    // Several rows pin down when a flag stays off: scales given as 1 set no transform flag, and a
    // wobble amplitude without a period sets no wobble flag. An angle range alone is enough for
    // the rotate flag.
    const Case cases[] = {
        {"nothing", {}, kParticleAlive, {neutral, neutral, neutral}},
        {"additive", {{"_intAdd", "3"}}, kParticleAlive | kParticleAdditive, {neutral, neutral, neutral}},
        {"external force", {{"_intExternalForce", "1"}}, kParticleAlive | Zest::kParticleExternalForce,
         {neutral, neutral, neutral}},
        {"start angle", {{"_floatStartAngle", "10"}}, kParticleAlive | kParticleRotate, {neutral, neutral, neutral}},
        {"start angle range", {{"_floatStartDeltaAngle", "360"}}, kParticleAlive | kParticleRotate,
         {neutral, neutral, neutral}},
        {"scales all 1", {{"_floatStartScale", "1"}, {"_floatFinishScale", "1.0"}}, kParticleAlive,
         {neutral, neutral, neutral}},
        {"centre scale", {{"_floatCenterScale", "2"}}, kParticleAlive | kParticleTransform,
         {scaled[0], scaled[1], scaled[2]}},
        {"rotations", {{"_floatStartRotate", "90"}, {"_floatFinishRotate", "-45"}}, kParticleAlive | kParticleRotate,
         {rotated[0], rotated[1], rotated[2]}},
        {"opacities", {{"_intAlphaSpr", "200"}, {"_intCenterOpacity", "100"}, {"_intFinishOpacity", "0"}},
         kParticleAlive | kParticleTint, {faded[0], faded[1], faded[2]}},
        {"finish colour", {{"_colorItemFinish", "255"}}, kParticleAlive | kParticleTint,
         {reddish[0], reddish[1], reddish[2]}},
        {"sprite colour", {{"_colorItemSpr", std::to_string(0x804020)}, {"_colorItemCenter", std::to_string(0x80ff20)}},
         kParticleAlive | kParticleTint, {tinted[0], tinted[1], tinted[2]}},
        {"floor", {{"_floatFloorY", "300"}}, kParticleAlive | kParticleBounce, {neutral, neutral, neutral}},
        {"wobble", {{"_intSinPeriod", "500"}, {"_floatSinAmpl", "0.5"}}, kParticleAlive | kParticleWobble,
         {neutral, neutral, neutral}},
        {"wobble amplitude alone", {{"_floatSinAmpl", "0.5"}}, kParticleAlive, {neutral, neutral, neutral}},
        {"centre offset", {{"_floatCenterY", "0.25"}}, kParticleAlive | kParticleMatrix, {neutral, neutral, neutral}},
        {"all", {{"_intAdd", "1"}, {"_floatStartScale", "0.5"}, {"_floatCenterRotate", "30"}},
         static_cast<uint16_t>(kParticleAlive | kParticleAdditive | kParticleTransform | kParticleRotate),
         {neutral, neutral, neutral}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item item;
        cEmitterInterface* e = item.Add<cEmitterInterface>(5, "e", c.props);
        // Both pointers are asserted because the reference below goes through them; a failed cast
        // then ends the test instead of crashing it.
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->mParticleType, nullptr);
        const cParticleType& t = *e->mParticleType;
        // The masks are compared whole, so a flag set without cause fails a case just as a missing
        // one does.
        EXPECT_EQ(t.mFlags, c.flags);
        // This row's keyframes are fillers: its scale of 0.5 and rotation of 30 would not match
        // the neutral ones listed.
        if (std::string(c.what) == "all")
            continue;  // only its flags matter
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("keyframe " + std::to_string(i));
            EXPECT_FLOAT_EQ(t.mKeyframes[i].scale, c.keys[i].scale);
            EXPECT_FLOAT_EQ(t.mKeyframes[i].rotation, c.keys[i].rotation);
            EXPECT_EQ(t.mKeyframes[i].red, c.keys[i].red);
            EXPECT_EQ(t.mKeyframes[i].green, c.keys[i].green);
            EXPECT_EQ(t.mKeyframes[i].blue, c.keys[i].blue);
            EXPECT_EQ(t.mKeyframes[i].alpha, c.keys[i].alpha);
        }
    }
}

// Nearly every number here is distinct from its neighbours, so a key stored in the wrong field
// shows up as a mismatch.
TEST(ParticleSpriteTest, TheLookAndTheEmitterTakeTheirNumbers)
{
    Item item;
    testsupport::SizedImage image(8, 8);
    cEmitterInterface* e = item.Add<cEmitterInterface>(
        5, "e",
        {{"_floatDamp", "0.98"}, {"_floatForceX", "0.5"}, {"_floatForceY", "-0.25"}, {"_floatCenterParam", "0.3"},
         {"_intRepeat", "4"}, {"_floatFloorY", "120"}, {"_intSinPeriod", "250"}, {"_floatSinAmpl", "1.5"},
         {"_floatCenterX", "0.5"}, {"_floatCenterY", "-1"}, {"_floatRate", "40"}, {"_intMinTime", "300"},
         {"_intDeltaTime", "200"}, {"_intStartDelay", "50"}, {"_floatStartAngle", "180"},
         {"_floatStartDeltaAngle", "90"}, {"_floatDeltaRed", "0.1"}, {"_floatDeltaGreen", "0.2"},
         {"_floatDeltaBlue", "0.3"}, {"_floatVelX", "1"}, {"_floatVelY", "-2"}, {"_floatVelRadius1", "0.5"},
         {"_floatVelRadius2", "3"}, {"_floatVelScale", "0.5"}});
    const cParticleType& t = *e->mParticleType;
    EXPECT_FLOAT_EQ(t.mDamping, 0.98f);
    EXPECT_FLOAT_EQ(t.mAcceleration[0], 0.5f);
    EXPECT_FLOAT_EQ(t.mAcceleration[1], -0.25f);
    EXPECT_FLOAT_EQ(t.mMiddle, 0.3f);
    EXPECT_EQ(t.mCycles, 4);
    EXPECT_FLOAT_EQ(t.mFloorY, 120.0f);
    EXPECT_EQ(t.mWobblePeriod, 250);
    EXPECT_FLOAT_EQ(t.mWobbleAmplitude, 1.5f);
    EXPECT_FLOAT_EQ(t.mPivot[0], 0.5f);
    EXPECT_FLOAT_EQ(t.mPivot[1], -1.0f);

    const cParticleEmitter& m = e->mEmitter;
    EXPECT_TRUE(m.IsActive());
    // No key sets a duration, and the expected -1 goes with an emitter that is active straight
    // after loading.
    EXPECT_EQ(m.mDuration, -1);
    EXPECT_FLOAT_EQ(m.mRate, 40.0f);
    EXPECT_EQ(m.mLifetimeMin, 300);
    EXPECT_EQ(m.mLifetimeRange, 200);
    EXPECT_EQ(m.mDelay, 50);
    EXPECT_EQ(m.mTypeCount, 1);
    // The emitter's single type must be the very look the sprite holds, not a copy, so that later
    // changes to that look reach the particles.
    EXPECT_EQ(m.mTypes[0], &t);
    EXPECT_FLOAT_EQ(m.mRotationMin, 180 * kDeg);
    EXPECT_FLOAT_EQ(m.mRotationRange, 90 * kDeg);
    EXPECT_FLOAT_EQ(m.mColourRange[0], 0.1f);
    EXPECT_FLOAT_EQ(m.mColourRange[1], 0.2f);
    EXPECT_FLOAT_EQ(m.mColourRange[2], 0.3f);
    // The velocity ring: the larger radius outside whatever the key order.
    EXPECT_EQ(m.mVelocityShape.type, kShapeRing);
    // The ring's centre is the velocity itself, (1, -2). The horizontal scale s5 stays 1 and the
    // vertical scale s6 takes _floatVelScale, 0.5.
    EXPECT_FLOAT_EQ(m.mVelocityShape.s1, 1.0f);
    EXPECT_FLOAT_EQ(m.mVelocityShape.s2, -2.0f);
    EXPECT_FLOAT_EQ(m.mVelocityShape.s5, 1.0f);
    EXPECT_FLOAT_EQ(m.mVelocityShape.s6, 0.5f);
    // The keys give 0.5 as the first radius and 3 as the second, so the two must be swapped to put
    // 3 in s9 and 0.5 in s10.
    EXPECT_FLOAT_EQ(m.mVelocityShape.s9, 3.0f);
    EXPECT_FLOAT_EQ(m.mVelocityShape.s10, 0.5f);

    // The particle picture is the emitter sprite's own.
    Item withImage;
    // Built by hand because the image has to be in place before OnLoaded makes the look, and Add
    // leaves no gap between making and loading.
    auto* pictured = dynamic_cast<cEmitterInterface*>(CreateLytObject(3, 5));
    withImage.mObjects.push_back(pictured);
    pictured->mOwner = &withImage.mObjects;
    pictured->mImage = &image;
    pictured->OnLoaded();
    EXPECT_EQ(pictured->mParticleType->mImage, &image);
}

// The same rectangle keys mean different things by type: a line keeps width and height as signed
// offsets, while a rectangle is stored as two ordered corners.
TEST(ParticleSpriteTest, TheEmissionAreaFollowsThePositionType)
{
    struct Case {
        const char* posType;  // null: the key is absent
        int32_t x, y, w, h;
        int32_t type;
        // Entry i holds the expected field s(i+1), so s[8] and s[9] are the ring's outer and inner
        // radius.
        float s[10];
    };
    // For 30x60 at (10, 20) the ring's centre is (10 + 15, 20 + 30) = (25, 50), its radius 15 and
    // its y scale 60 / 30 = 2. A width of -30 counts by its size, giving centre x 25 again,
    // whereas the rectangle from (40, 60) with -30x-40 is reordered to (10, 20)-(40, 60). Types 99
    // and -1 are expected to give a rectangle too.
    const Case cases[] = {
        {nullptr, 10, 20, 30, 40, kShapePoint, {10, 20, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0", 10, 20, 30, 40, kShapePoint, {10, 20, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1", 10, 20, 30, -40, kShapeLine, {10, 20, 30, -40, 0, 0, 0, 0, 0, 0}},
        // The ellipse fitted to the rectangle: centre, half the width, the
        // second radius inside it, the height's share as y scale.
        {"5", 10, 20, 30, 60, kShapeRing, {25, 50, 0, 0, 1, 2, 0, 0, 15, 4}},
        {"5", 10, 20, -30, 15, kShapeRing, {25, 27.5f, 0, 0, 1, 0.5f, 0, 0, 15, 4}},
        // No width: a round ring of the second radius, no division by zero.
        {"5", 10, 20, 0, 15, kShapeRing, {10, 27.5f, 0, 0, 1, 1, 0, 0, 4, 0}},
        {"2", 10, 20, 30, 40, kShapeRect, {10, 20, 40, 60, 0, 0, 0, 0, 0, 0}},
        {"3", 40, 60, -30, -40, kShapeRect, {10, 20, 40, 60, 0, 0, 0, 0, 0, 0}},
        {"99", 10, 20, 30, 40, kShapeRect, {10, 20, 40, 60, 0, 0, 0, 0, 0, 0}},
        {"-1", 10, 20, 30, 40, kShapeRect, {10, 20, 40, 60, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posType != nullptr ? c.posType : "absent") + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        // The second radius of 4 is given in every case, though only the ring rows expect to see
        // it.
        Props props = {{"_intX", std::to_string(c.x)}, {"_intY", std::to_string(c.y)},
                       {"_intWidth", std::to_string(c.w)}, {"_intHeight", std::to_string(c.h)},
                       {"_floatPosRadius2", "4"}, {"_intMinTime", "100"}};
        // An absent key is a case of its own, expected to act like type 0, so it is left out
        // rather than passed as an empty string.
        if (c.posType != nullptr)
            props.emplace_back("_intPosType", c.posType);
        Item item;
        const cEmitterShape& shape = item.Add<cEmitterInterface>(5, "e", props)->mEmitter.mPositionShape;
        EXPECT_EQ(shape.type, c.type);
        const float got[10] = {shape.s1, shape.s2, shape.s3, shape.s4, shape.s5,
                               shape.s6, shape.s7, shape.s8, shape.s9, shape.s10};
        for (int i = 0; i < 10; ++i)
            EXPECT_FLOAT_EQ(got[i], c.s[i]) << "s" << i + 1;
    }
}

// A key repeated with an empty value must leave the earlier value standing, and a key given only
// as empty must leave the default.
TEST(ParticleSpriteTest, EmptyValuesAreSkipped)
{
    Item item;
    // The host is added first so that the emitter can find it while loading; the non-null system
    // below then shows that the empty owner name did not wipe the link.
    item.Host("host", 4, 50);
    cEmitterInterface* e = item.Add<cEmitterInterface>(
        5, "e",
        {{"_strOwnerName", "host"}, {"_strOwnerName", ""}, {"_floatStartScale", "2"}, {"_floatStartScale", ""},
         {"_intPosType", "2"}, {"_intPosType", ""}, {"_intAdd", "1"}, {"_intAdd", ""}, {"_floatVelScale", ""},
         {"_intMinTime", "100"}, {"_floatRate", "10"}, {"_floatRate", ""}, {"_floatCenterParam", ""},
         {"_intRepeat", ""}});
    EXPECT_EQ(e->mOwnerName, "host");
    EXPECT_NE(e->mOwnerSystem, nullptr);
    EXPECT_EQ(e->mParticleType->mKeyframes[0].scale, 2.0f);
    EXPECT_EQ(e->mParticleType->mFlags & kParticleAdditive, kParticleAdditive);
    EXPECT_EQ(e->mEmitter.mPositionShape.type, kShapeRect);
    EXPECT_FLOAT_EQ(e->mEmitter.mRate, 10.0f);
    EXPECT_FLOAT_EQ(e->mEmitter.mVelocityShape.s6, 1.0f);  // the default vertical scale
    // This key and _intRepeat appear only with empty values, so 0.5 and 1 are the defaults, not a
    // 0 parsed from nothing.
    EXPECT_FLOAT_EQ(e->mParticleType->mMiddle, 0.5f);
    EXPECT_EQ(e->mParticleType->mCycles, 1);
}

TEST(ParticleSpriteTest, AnEmitterBeforeItsHostFindsItOnItsFirstUpdateAndEmitsFromTheNext)
{
    Item item;
    cEmitterInterface* e = item.Emitter("host");
    EXPECT_EQ(e->mOwnerSystem, nullptr);
    cParticleInterface* host = item.Host("host", 2, 100);
    // The emitter comes first in the vector, yet the search succeeds because the host has already
    // been added by the time of this pass.
    item.Update();
    EXPECT_EQ(e->mOwnerSystem, &host->mSystem);
    EXPECT_EQ(e->mEmitter.mOwner, &host->mSystem);
    EXPECT_EQ(LiveParticles(host->mSystem), 0);  // the update that found it emitted nothing
    item.Update();
    // 100 a second: one in the first 10 ms.
    EXPECT_EQ(LiveParticles(host->mSystem), 1);
}

// A name match alone is not enough: the object must also be a particle host, and a failed search
// must not stop later ones.
TEST(ParticleSpriteTest, TheOwnerIsLookedForAgainEveryUpdateUntilFound)
{
    Item item;
    cEmitterInterface* e = item.Emitter("host");
    item.Add<sSprite>(2, "host", {});  // a sprite of that name, but no host
    EXPECT_EQ(e->mOwnerSystem, nullptr);
    // Several rounds show that the sprite is refused each time, not just on the first try.
    for (int i = 0; i < 3; ++i) {
        item.Update();
        EXPECT_EQ(e->mOwnerSystem, nullptr);
    }
    // The host turns up under the name later in the vector: the next update
    // finds it.
    cParticleInterface* host = item.Host("host", 2, 100);
    // Index 1 is the plain sprite added above. Renaming it leaves the host at index 2 as the only
    // bearer of the name.
    item.mObjects[1]->mName = "plain";
    item.Update();
    EXPECT_EQ(e->mOwnerSystem, &host->mSystem);

    // Hidden, the emitter neither looks nor emits.
    Item hidden;
    cEmitterInterface* h = hidden.Emitter("host");
    cParticleInterface* hiddenHost = hidden.Host("host", 2, 100);
    h->SetVisible(false);
    // The link is cleared by hand so that a lookup made while hidden would be visible as a
    // non-null pointer.
    h->mOwnerSystem = nullptr;
    h->mEmitter.mOwner = nullptr;
    hidden.Update();
    EXPECT_EQ(h->mOwnerSystem, nullptr);
    EXPECT_EQ(LiveParticles(hiddenHost->mSystem), 0);
}

// Here the link is made during loading, so the first update already emits, unlike when the emitter
// comes before its host.
TEST(ParticleSpriteTest, AnEmitterLoadedAfterItsHostFeedsItAndTheHostStepsAndDrawsOnlyWhenVisible)
{
    Item item;
    cParticleInterface* host = item.Host("host", 3, 20);
    EXPECT_EQ(host->mSystem.mEmitterCount, 3);
    EXPECT_EQ(host->mSystem.mParticleCount, 20);
    testsupport::RecordingImage picture(4, 4);
    picture.mNumRows = 1;
    picture.mNumCols = 1;
    cEmitterInterface* e = item.Emitter("host");
    e->mParticleType->mImage = &picture;
    EXPECT_EQ(e->mOwnerSystem, &host->mSystem);
    item.Update();
    // Asserted, not just expected, because the next line reads through the list's head, which is
    // null when no particle lives.
    ASSERT_EQ(LiveParticles(host->mSystem), 1);
    const int32_t age = host->mSystem.mHead->age;

    testsupport::RecordingImage screen(64, 64);
    Zest::Graphics g(&screen);
    // Only the host is hidden; the emitter stays visible and is still updated in the same pass.
    host->SetVisible(false);
    item.Update();
    // Draw is called directly, so the host itself has to hold back when hidden.
    host->Draw(&g);
    EXPECT_EQ(host->mSystem.mHead->age, age);  // not stepped while hidden
    EXPECT_TRUE(screen.mCalls.empty());
    host->SetVisible(true);
    // No update runs between showing the host and this call, so the recorded calls come from the
    // particles it already held.
    host->Draw(&g);
    EXPECT_FALSE(screen.mCalls.empty());
}

// The emitter pool and the particle pool are sized separately, so a host can have no emitters of
// its own and still hold particles.
TEST(ParticleSpriteTest, AHostWithoutEmittersHasNoneToStart)
{
    Item item;
    cParticleInterface* none = item.Host("none", 0, 100);
    EXPECT_EQ(none->FindFreeEmitter(), nullptr);
    // Keys absent: no pools at all.
    cParticleInterface* bare = item.Add<cParticleInterface>(6, "bare", {});
    EXPECT_EQ(bare->FindFreeEmitter(), nullptr);
    EXPECT_EQ(bare->mSystem.mParticleCount, 0);
    // One emitter: it is the fall-back once it runs.
    cParticleInterface* one = item.Host("one", 1, 10);
    cParticleEmitter* first = one->FindFreeEmitter();
    ASSERT_NE(first, nullptr);
    // Marking the only emitter as running leaves no free one, and the call must then hand back
    // that same emitter rather than null.
    first->mActive = 1;
    EXPECT_EQ(one->FindFreeEmitter(), first);
    // An emitter of the file feeding the empty host still adds particles
    // only to its pool, which has room.
    item.Emitter("none");
    item.Update();
    item.Update();
    // The emitter was linked on loading, so both updates emit: 100 a second over two steps of 10
    // ms gives 2, and a life of 100 ms keeps both alive.
    EXPECT_EQ(LiveParticles(none->mSystem), 2);
}

} // namespace
