// Jumpads and their backs: class words by rotation speed, the flat pad's
// turned push, the sphere pad's throw or wobble by where the hero is, no
// second throw while active, a refused throw, the corner offsets of
// deformation, bob and breathing, the backs that follow the pad, destroy
// pads, Reset, the shared explode file, and the mended edges (a kind outside
// the table, a time that is no multiple of 10, an over-long sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/Jumpad.h"
#include "actors/JumpadBack.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

// Expected values are worked out in double with this constant, then compared with the game's
// floats within small tolerances.
constexpr double kJumpadPiD = 3.14159265358979323846;

// One kind's .ini file.
struct PadData {
    int32_t idleFrames = 4;  // one frame per tick
    int32_t activeFrames = 3;
    int32_t skew = 0;
    int32_t bobPeriod = 0;
    float bobDelta = 0;
    // Milliseconds. A throw loads this into mDeformTimer, which loses 10 on each update.
    // Deformation and bob fade over this span, while breathing runs without it.
    int32_t time = 0;
    int32_t deformPeriod = 0;
    float deformDelta = 0;
    int32_t breathPeriod = 0;
    float breathDelta = 0;
    int32_t animate = 1;
    int32_t sphere = 0;
    int32_t destroy = 0;
    // Played on a throw only. A wobble of a sphere pad stays silent.
    std::string sound = "JUMPAD_BOING";
};

// The properties of one placed pad, in the units the level stores. Impulse and push are
// hundredths, so a push of -1000 throws at -10.0, and rotationSpeed is hundredths of a degree per
// tick, so 250 turns the pad by 2.5 degrees.
struct PadSpec {
    uint8_t kind = 0;
    float position[2] = {600, -300};
    int16_t impulse[2] = {0, 0};
    int16_t push[2] = {0, 0};
    // Milliseconds that the push lasts; 250 arrives at the hero as 24 ticks.
    uint16_t throwTime = 300;
    uint16_t rotationSpeed = 0;
    float angle = 0;
    uint16_t flags = 0;
    // Index of the folder object that holds the pad; with 0 it is in none.
    uint16_t parentIndex = 0;
};

// The pads' box: 64 x 32 centred on the position.
constexpr float kPadBoxOffset[2] = {-32, -16};
// The offset is exactly minus half of this size, so mPosition is also the centre from which a
// sphere pad measures its throw.
constexpr float kPadSize[2] = {64, 32};

// Adds pad helpers to the level fixture. A kind's file has to be written before StartOnFloor,
// where the pads take up their presets; AddPad itself may come before WriteKind, as several tests
// do.
class JumpadTest : public LevelTest {
protected:
    // With the camera at the origin and a half size of 400 x 300, a world point lands on the
    // screen at world + (400, 300). The drawing tests count on that sum.
    void SetUp() override
    {
        LevelTest::SetUp();
        gCameraCentre[0] = 0.0f;
        gCameraCentre[1] = 0.0f;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
    }

    // Writes both strips and the .ini file of one kind. The kind indexes kJumpadKinds unchecked,
    // so it must lie inside the table. A failed ASSERT here leaves only this helper, and the
    // calling test goes on. The .ini cache is freed last, so that a kind written twice in one test
    // is read anew.
    void WriteKind(uint8_t kind, const PadData& data)
    {
        const std::string stem = "DATA\\OBJECTS\\JUMPAD\\kind" + std::to_string(kind);
        fixtures::IniWriter ini;
        ASSERT_TRUE(fixtures::WriteAnimationStrip(stem + "_idle.tga", data.idleFrames));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(stem + "_active.tga", data.activeFrames));
        // A run of frames * 10 ms gives each frame 10 ms, which is one tick. Tests can therefore
        // count updates as frames.
        ini.Section("idle")
            .Key("name", stem + "_idle.tga")
            .Key("frames", data.idleFrames)
            .Key("time", data.idleFrames * 10);
        ini.Section("active")
            .Key("name", stem + "_active.tga")
            .Key("frames", data.activeFrames)
            .Key("time", data.activeFrames * 10);
        ini.Section("offset").Key("skew", data.skew).Key("period", data.bobPeriod).Key("delta", data.bobDelta);
        ini.Section("options")
            .Key("time", data.time)
            .Key("animate", data.animate)
            .Key("sphere", data.sphere)
            .Key("destroy", data.destroy)
            .Key("sound", data.sound);
        ini.Section("deform").Key("period", data.deformPeriod).Key("delta", data.deformDelta);
        ini.Section("breath").Key("period", data.breathPeriod).Key("delta", data.breathDelta);
        ASSERT_TRUE(ini.Write(kJumpadKinds[kind].iniPath));
        IniFreeCache();
    }

    // Places a pad in the level and hands back the live object, which the level owns. The check is
    // an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    cJumpad* AddPad(const PadSpec& pad)
    {
        ObjectSpec spec;
        spec.type = cJumpad::kTypeId;
        spec.flags = pad.flags;
        spec.parentIndex = pad.parentIndex;
        for (int axis = 0; axis < 2; ++axis) {
            spec.position[axis] = pad.position[axis];
            spec.boxOffset[axis] = kPadBoxOffset[axis];
            spec.size[axis] = kPadSize[axis];
        }
        // The numbers are the property ids under which the pad looks up its values, and the type
        // of each call has to match the way it is read.
        spec.properties.Short(67, pad.impulse[0])
            .Short(68, pad.impulse[1])
            .UShort(69, pad.throwTime)
            .Byte(70, pad.kind)
            .Short(102, pad.push[0])
            .Short(103, pad.push[1])
            .UShort(136, pad.rotationSpeed)
            .Float(45, pad.angle);
        auto* jumpad = dynamic_cast<cJumpad*>(AddObject(spec));
        EXPECT_NE(jumpad, nullptr);
        return jumpad;
    }

    // The hero at rest, its push cleared, so that a throw shows alone.
    void Calm()
    {
        // Velocity, push and remaining push ticks all go to zero, because a throw leaves traces in
        // each and the next expectation would otherwise see the former throw.
        mHero->mVelocity[0] = mHero->mVelocity[1] = 0.0f;
        mHero->mPush[0] = mHero->mPush[1] = 0.0f;
        mHero->mPushTicksLeft = 0;
    }

    // Rewrites kind 0 and gives the pad the fresh preset.
    void Reload(cJumpad* pad, const PadData& data)
    {
        // The order matters: the new file must exist before Init reads it, and the presets must be
        // cleared or the old one would be found again. The pad's pointer is then stale, so it is
        // nulled before Init. Other pads would keep their stale pointers, so this suits tests with
        // a single pad.
        WriteKind(0, data);
        ClearPresets(mContext->mPresets);
        pad->mPreset = nullptr;
        pad->Init();
        ASSERT_NE(pad->mPreset, nullptr);
    }
};

// --- class words and throws ----------------------------------------------------------

TEST_F(JumpadTest, ClassWordFollowsTheRotationSpeed)
{
    WriteKind(0, PadData());
    struct Row {
        uint16_t speed;
        uint16_t classWord;
    };
    // Any speed but 0 makes a turning pad. 65535 is the largest value of the property and would
    // turn negative if it were read as signed.
    const Row rows[] = {{0, 0x800}, {1, 8}, {250, 8}, {65535, 8}};
    std::vector<cJumpad*> pads;
    for (const Row& row : rows) {
        PadSpec spec;
        spec.rotationSpeed = row.speed;
        spec.push[1] = -1000;
        pads.push_back(AddPad(spec));
    }
    StartOnFloor();
    for (size_t k = 0; k < pads.size(); ++k) {
        SCOPED_TRACE(rows[k].speed);
        EXPECT_EQ(pads[k]->mClassWord, rows[k].classWord);
        EXPECT_EQ(pads[k]->IsTurning(), rows[k].speed != 0);
        // Only a still pad throws on touch.
        Calm();
        // The push of -1000 becomes a vertical velocity of -10 on the still pad. Turning pads
        // leave the hero at 0 and stay idle.
        pads[k]->OnTouch(mHero);
        EXPECT_EQ(mHero->mVelocity[1], rows[k].speed == 0 ? -10.0f : 0.0f);
        EXPECT_EQ(pads[k]->mStatus, rows[k].speed == 0 ? kJumpadActive : kJumpadIdle);
    }
    // A turning pad throws when the ride asks.
    Calm();
    // Bounce is the direct way to a throw and does not look at the class word, so the pad that
    // ignored OnTouch a moment ago now throws.
    pads[1]->Bounce(mHero);
    EXPECT_EQ(mHero->mVelocity[1], -10.0f);
    EXPECT_EQ(pads[1]->mStatus, kJumpadActive);
}

// Flat pads give the hero two things from one property: a lasting push, turned by the pad's angle,
// and a first kick, taken as it stands. For 90 degrees, cos is 0 and sin is 1, so (3, -12) gives a
// push of (-12, -3) while the kick stays (3, -12).
TEST_F(JumpadTest, FlatPadPushTurnsWithItsAngleWhileTheKickDoesNot)
{
    PadData data;
    data.time = 120;
    WriteKind(0, data);
    struct Row {
        float angle;
        float push[2];  // expected: (px cos + py sin, py cos - px sin)
    };
    // push (3, -12) per tick; impulse properties are ignored by flat pads.
    const Row rows[] = {
        {0.0f, {3.0f, -12.0f}},
        {90.0f, {-12.0f, -3.0f}},
        {180.0f, {-3.0f, 12.0f}},
        {-90.0f, {12.0f, 3.0f}},
        {30.0f, {static_cast<float>(3 * std::cos(kJumpadPiD / 6) - 12 * std::sin(kJumpadPiD / 6)),
                 static_cast<float>(-12 * std::cos(kJumpadPiD / 6) - 3 * std::sin(kJumpadPiD / 6))}},
    };
    std::vector<cJumpad*> pads;
    for (const Row& row : rows) {
        PadSpec spec;
        spec.angle = row.angle;
        spec.push[0] = 300;
        spec.push[1] = -1200;
        // Were the impulse used, the velocity would show 7 and 9 instead of 3 and -12.
        spec.impulse[0] = 700;
        spec.impulse[1] = 900;
        spec.throwTime = 250;
        pads.push_back(AddPad(spec));
    }
    StartOnFloor();
    for (size_t k = 0; k < pads.size(); ++k) {
        SCOPED_TRACE(rows[k].angle);
        Calm();
        PlayedSounds().clear();
        pads[k]->OnTouch(mHero);
        EXPECT_NEAR(mHero->mPush[0], rows[k].push[0], 1e-5);
        EXPECT_NEAR(mHero->mPush[1], rows[k].push[1], 1e-5);
        // Compared exactly, since no sine or cosine enters the kick; the push above needs a
        // tolerance.
        EXPECT_EQ(mHero->mVelocity[0], 3.0f);
        EXPECT_EQ(mHero->mVelocity[1], -12.0f);
        EXPECT_EQ(mHero->mPushTicksLeft, 24u);  // 250 ms
        EXPECT_EQ(pads[k]->mStatus, kJumpadActive);
        // The timer starts at the preset's time even though this preset has no deformation period.
        EXPECT_EQ(pads[k]->mDeformTimer, 120u);
        EXPECT_EQ(pads[k]->mPlayer.mAnimation, &pads[k]->mPreset->mActive);
        EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"JUMPAD_BOING"});
    }
}

// The throw direction is the unit vector (-sin alpha, -cos alpha) from the pad's centre to the
// hero's. Impulse and push are turned by alpha, so a hero straight above gets them unchanged. A
// hero below the centre is not thrown, but the pad still wobbles.
TEST_F(JumpadTest, SpherePadThrowsAwayFromItsCentreAndWobblesFromBelow)
{
    PadData data;
    data.sphere = 1;
    data.time = 200;
    data.deformPeriod = 50;
    data.deformDelta = 0.2f;
    WriteKind(10, data);
    PadSpec spec;
    spec.kind = 10;
    spec.impulse[0] = 100;   // (1, -5) for a hero straight above
    spec.impulse[1] = -500;
    spec.push[0] = 0;        // (0, -2)
    spec.push[1] = -200;
    cJumpad* pad = AddPad(spec);
    StartOnFloor();

    struct Row {
        float d[2];    // hero centre - pad centre
        // Measured from straight up, positive to the left. For d = (100, -100) it is -pi/4, so the
        // velocity is (0.707 + 3.536, -3.536 + 0.707) = (4.243, -2.828) and the push (1.414,
        // -1.414).
        double alpha;  // the angle of the throw
        bool throws;
    };
    const Row rows[] = {
        {{0, -100}, 0.0, true},               // straight above
        {{100, -100}, -kJumpadPiD / 4, true},       // above, right
        {{-100, -100}, kJumpadPiD / 4, true},       // above, left
        {{100, 0}, -kJumpadPiD / 2, true},          // at the centre's height, right
        {{-100, 0}, kJumpadPiD / 2, true},          // at the centre's height, left
        {{100, 100}, -3 * kJumpadPiD / 4, false},   // below, right
        {{-100, 100}, 3 * kJumpadPiD / 4, false},   // below, left
        {{0, 100}, kJumpadPiD, false},              // straight below
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "d = (" << row.d[0] << ", " << row.d[1] << ")");
        // Brings the pad back to idle, as a pad still active from the row before would refuse to
        // throw. It also restores the position, so the pad must be moved after it.
        pad->Reset();
        // The wobble factors are absolute values and can never be -1, so this shows that the touch
        // really wrote them.
        pad->mWobble[0] = pad->mWobble[1] = -1.0f;
        float heroCentre[2];
        mHero->GetCentre(heroCentre);
        // The pad is moved and the hero left alone, which gives the wanted distance without
        // disturbing the hero's footing.
        pad->mPosition[0] = heroCentre[0] - row.d[0];
        pad->mPosition[1] = heroCentre[1] - row.d[1];
        Calm();
        PlayedSounds().clear();
        pad->OnTouch(mHero);
        const double s = std::sin(row.alpha);
        const double c = std::cos(row.alpha);
        // The deformation starts in both cases, thrown or not. Only status, sound and animation
        // depend on the throw.
        EXPECT_EQ(pad->mDeformTimer, 200u);
        EXPECT_NEAR(pad->mWobble[0], std::fabs(s), 1e-5);
        EXPECT_NEAR(pad->mWobble[1], std::fabs(c), 1e-5);
        if (row.throws) {
            EXPECT_NEAR(mHero->mVelocity[0], 1 * c + -5 * s, 1e-4);
            EXPECT_NEAR(mHero->mVelocity[1], -5 * c - 1 * s, 1e-4);
            EXPECT_NEAR(mHero->mPush[0], -2 * s, 1e-4);
            EXPECT_NEAR(mHero->mPush[1], -2 * c, 1e-4);
            EXPECT_EQ(pad->mStatus, kJumpadActive);
            EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"JUMPAD_BOING"});
        } else {
            EXPECT_EQ(mHero->mVelocity[0], 0.0f);
            EXPECT_EQ(mHero->mVelocity[1], 0.0f);
            EXPECT_EQ(mHero->mPush[1], 0.0f);
            EXPECT_EQ(pad->mStatus, kJumpadIdle);
            EXPECT_TRUE(PlayedSounds().empty());
            EXPECT_EQ(pad->mPlayer.mAnimation, &pad->mPreset->mIdle);
            // A wobble already running is not started again.
            pad->Update();
            // From here a fresh wobble would have a horizontal factor of 0 and a timer of 200. The
            // timer at 190 and the old factor show that the running one was kept; for the last
            // row, whose factor is 0 as well, the timer alone tells.
            pad->mPosition[0] = heroCentre[0];
            pad->mPosition[1] = heroCentre[1] - 100;  // straight below now
            pad->OnTouch(mHero);
            EXPECT_EQ(pad->mDeformTimer, 190u);
            EXPECT_NEAR(pad->mWobble[0], std::fabs(s), 1e-5);
        }
    }
}

// The pad asks the hero first and changes itself only if the throw was taken. Once active, it
// refuses further throws until its animation has run out.
TEST_F(JumpadTest, NoThrowWhileActiveAndARefusedThrowLeavesThePadUntouched)
{
    PadData data;
    // After the three ticks of the active animation 30 ms of this are still left, so the return to
    // idle does not wait for the deformation timer.
    data.time = 60;
    data.activeFrames = 3;
    WriteKind(0, data);
    PadSpec spec;
    spec.push[1] = -800;
    cJumpad* pad = AddPad(spec);
    ObjectSpec other;  // a plain object is no hero
    other.position[0] = 600;
    other.position[1] = -300;
    cInstance* stranger = AddObject(other);
    StartOnFloor();

    // Neither an instance that is not the hero nor a null one may start the pad.
    pad->OnTouch(stranger);
    pad->OnTouch(nullptr);
    EXPECT_EQ(pad->mStatus, kJumpadIdle);

    // A refused knock-back: nothing of the pad changes.
    mHero->mWinState = 1;
    Calm();
    PlayedSounds().clear();
    pad->OnTouch(mHero);
    EXPECT_EQ(pad->mStatus, kJumpadIdle);
    // Still 0 and not 60: the timer is loaded only after the hero has accepted the throw.
    EXPECT_EQ(pad->mDeformTimer, 0u);
    EXPECT_EQ(pad->mPlayer.mAnimation, &pad->mPreset->mIdle);
    EXPECT_TRUE(PlayedSounds().empty());
    mHero->mWinState = 0;

    pad->OnTouch(mHero);
    EXPECT_EQ(mHero->mVelocity[1], -8.0f);
    // Still active: a hero who stays on it is not thrown again ...
    for (int tick = 1; tick <= 2; ++tick) {
        pad->Update();
        // Clearing the hero on every tick makes a second throw visible; otherwise the speed of the
        // first would hide it.
        Calm();
        pad->OnTouch(mHero);
        EXPECT_EQ(mHero->mVelocity[1], 0.0f) << tick;
        EXPECT_EQ(pad->mStatus, kJumpadActive);
    }
    // ... until the active animation has played out (third tick).
    pad->Update();
    EXPECT_EQ(pad->mStatus, kJumpadIdle);
    EXPECT_EQ(pad->mPlayer.mAnimation, &pad->mPreset->mIdle);
    // The idle animation has to loop again after the active one, which plays once.
    EXPECT_EQ(pad->mPlayer.mFlags & kAnimLoop, kAnimLoop);
    Calm();
    pad->OnTouch(mHero);
    EXPECT_EQ(mHero->mVelocity[1], -8.0f);
}

// With animate at 0 the idle animation keeps running through the throw, and its next wrap ends the
// active state. The touch does not restart it: one tick before the touch and three after make up
// the four frames, so the pad is active for three ticks here, not four.
TEST_F(JumpadTest, WithoutTheAnimateSwitchTheIdleLoopEndsTheActiveState)
{
    PadData data;
    data.animate = 0;
    data.idleFrames = 4;
    WriteKind(0, data);
    PadSpec spec;
    spec.push[1] = -800;
    cJumpad* pad = AddPad(spec);
    StartOnFloor();
    pad->Reset();
    pad->Update();  // one tick into the idle loop
    pad->OnTouch(mHero);
    EXPECT_EQ(pad->mStatus, kJumpadActive);
    EXPECT_EQ(pad->mPlayer.mAnimation, &pad->mPreset->mIdle);
    pad->Update();
    pad->Update();
    EXPECT_EQ(pad->mStatus, kJumpadActive);
    pad->Update();  // the loop wraps
    EXPECT_EQ(pad->mStatus, kJumpadIdle);
}

// --- corner offsets ------------------------------------------------------------------------

struct OffsetCase {
    // Names the case in failure messages.
    const char* name;
    PadData data;
    bool mirrored;
    // Factors for the sphere squash, horizontal and vertical; flat cases leave them unused.
    float wobble[2];
};

// The expected offsets after `ticks` updates from a deformation timer set to
// the preset's time and a breathing phase of 0, worked out in doubles.
std::vector<double> ExpectedOffsets(const OffsetCase& c, int ticks)
{
    // Eight values: x and y of the top-left, top-right, bottom-right and bottom-left corner, in
    // that order. Odd entries are vertical, and positive y points down.
    std::vector<double> out(8, 0.0);
    const PadData& d = c.data;
    const double w = kPadSize[0];
    const double h = kPadSize[1];
    // Milliseconds left on the deformation timer. At 0 or below, deformation and bob add nothing.
    const int r = d.time - 10 * ticks;
    if (r > 0) {
        // Falls in a straight line from 1 to 0. With a time of 200, the first tick leaves r = 190
        // and a fade of 0.95.
        const double fade = static_cast<double>(r) / d.time;
        if (d.deformPeriod > 0) {
            // The period is half a wave, so a full swing takes twice as long. For r = 190 and a
            // period of 80, phi is 2.375 pi and its sine 0.924; a flat pad of height 32 with delta
            // 0.25 then moves its top by 0.924 * 8 * 0.95 = 7.02.
            const double phi = kJumpadPiD * r / d.deformPeriod;
            if (d.sphere != 0) {
                const double dx = std::sin(phi) * c.wobble[0] * w * d.deformDelta * fade;
                // The added pi flips the sign against dx, so the sphere grows taller while it gets
                // narrower and the other way round.
                const double dy = std::sin(phi + kJumpadPiD) * c.wobble[1] * h * d.deformDelta * fade;
                const double signs[8] = {dx, dy, -dx, dy, -dx, -dy, dx, -dy};
                for (int k = 0; k < 8; ++k)
                    out[k] += signs[k];
            } else {
                // Only the two top corners move, so the foot of a flat pad stays where it is.
                const double dy = std::sin(phi) * d.deformDelta * h * fade;
                out[1] += dy;
                out[3] += dy;
            }
        }
        if (d.bobPeriod > 0) {
            // A cosine, so the bob is at full swing where the sine of the deformation is 0. With r
            // = 190, period 60 and delta 6 it gives -0.866 * 6 * 0.95 = -4.94, which is upwards.
            const double v = std::cos(kJumpadPiD * r / d.bobPeriod) * d.bobDelta * fade;
            if (d.skew == 0) {
                for (int k = 1; k < 8; k += 2)
                    out[k] += v;
            } else if (c.mirrored) {
                // A mirrored picture shows its left edge on the right, so the skewed bob moves the
                // two right corners instead.
                out[3] += v;
                out[5] += v;
            } else {
                out[1] += v;
                out[7] += v;
            }
        }
    }
    // Breathing stands outside the timer check and has no fade, so it goes on for as long as the
    // pad is updated.
    if (d.breathPeriod > 0) {
        const int phase = (10 * ticks) % d.breathPeriod;
        // Here the period is a whole wave, unlike the two above. At tick 1 with a period of 400
        // and delta 0.1, psi is 0.157, which gives bx = 6.32 and by = 0.50 for the 64 x 32 box.
        const double psi = 2 * kJumpadPiD * phase / d.breathPeriod;
        const double bx = std::cos(psi) * w * d.breathDelta;
        const double by = std::sin(psi) * h * d.breathDelta;
        const double signs[8] = {bx, by, -bx, by, -bx, -by, bx, -by};
        for (int k = 0; k < 8; ++k)
            out[k] += signs[k];
    }
    return out;
}

// Each case runs the real pad next to ExpectedOffsets, alone for each effect and then summed, with
// a period of 0 as the switch that turns an effect off.
TEST_F(JumpadTest, CornerOffsetsOfDeformationBobAndBreathing)
{
    std::vector<OffsetCase> cases;
    // The edit runs after the default time of 200 is set, so a case may replace it; the breathing
    // cases set it to 0 to keep the timer out.
    auto add = [&](const char* name, auto edit, bool mirrored = false, float wx = 0, float wy = 0) {
        OffsetCase c{name, PadData(), mirrored, {wx, wy}};
        c.data.time = 200;
        edit(c.data);
        cases.push_back(c);
    };
    add("flat deformation", [](PadData& d) { d.deformPeriod = 80; d.deformDelta = 0.25f; });
    add("deformation period 0", [](PadData& d) { d.deformPeriod = 0; d.deformDelta = 0.25f; });
    add("bob, whole picture", [](PadData& d) { d.bobPeriod = 60; d.bobDelta = 6.0f; });
    add("bob, left edge", [](PadData& d) { d.bobPeriod = 60; d.bobDelta = 6.0f; d.skew = 1; });
    add("bob, right edge when mirrored", [](PadData& d) { d.bobPeriod = 60; d.bobDelta = 6.0f; d.skew = 1; },
        true);
    add("bob period 0", [](PadData& d) { d.bobPeriod = 0; d.bobDelta = 6.0f; });
    add("sphere squash", [](PadData& d) { d.sphere = 1; d.deformPeriod = 70; d.deformDelta = 0.3f; }, false, 0.6f,
        0.8f);
    add("breathing", [](PadData& d) { d.time = 0; d.breathPeriod = 400; d.breathDelta = 0.1f; });
    add("breathing period 0", [](PadData& d) { d.time = 0; d.breathPeriod = 0; d.breathDelta = 0.1f; });
    add("all at once", [](PadData& d) {
        d.deformPeriod = 80; d.deformDelta = 0.25f; d.bobPeriod = 60; d.bobDelta = 6.0f;
        d.breathPeriod = 400; d.breathDelta = 0.1f; });

    cJumpad* pad = AddPad(PadSpec());
    WriteKind(0, PadData());
    StartOnFloor();
    for (const OffsetCase& c : cases) {
        Reload(pad, c.data);
        // Clears the breathing phase and the timer of the case before. Wobble and timer are set by
        // hand afterwards, in place of a throw, since Reset would wipe the timer.
        pad->Reset();
        // Assigned rather than added, so that the mirror flag does not carry over into the next
        // case.
        pad->mOwnProto.mFlags = static_cast<uint16_t>(c.mirrored ? kProtoMirrorX : 0);
        pad->mWobble[0] = c.wobble[0];
        pad->mWobble[1] = c.wobble[1];
        pad->mDeformTimer = pad->mPreset->mTime;
        int done = 0;
        // Running totals, not steps. With a time of 200, tick 19 has 10 ms left, tick 20 falls
        // exactly on the end and tick 25 lies past it.
        for (int ticks : {1, 3, 7, 19, 20, 25}) {
            for (; done < ticks; ++done)
                pad->Update();
            SCOPED_TRACE(testing::Message() << c.name << ", tick " << ticks);
            const std::vector<double> expected = ExpectedOffsets(c, ticks);
            for (int k = 0; k < 8; ++k)
                EXPECT_NEAR(pad->mCornerOffsets[k], expected[k], 1e-3) << "offset " << k;
        }
        // The timer is unsigned, so a count that ran past the end would show as a huge number.
        EXPECT_EQ(pad->mDeformTimer, 0u) << c.name;
    }
}

// From 95 nine ticks lead to 5, and the tenth may not take a full 10 away: the unsigned timer
// would wrap round and the deformation would go on almost without end.
TEST_F(JumpadTest, ATimeThatIsNoMultipleOfTenStopsAtZero)
{
    cJumpad* pad = AddPad(PadSpec());
    WriteKind(0, PadData());
    StartOnFloor();
    PadData data;
    data.time = 95;
    data.deformPeriod = 40;
    data.deformDelta = 0.5f;
    data.bobPeriod = 30;
    data.bobDelta = 3.0f;
    Reload(pad, data);
    pad->mDeformTimer = 95;
    for (int tick = 1; tick <= 9; ++tick) {
        pad->Update();
        EXPECT_EQ(pad->mDeformTimer, static_cast<uint32_t>(95 - 10 * tick));
    }
    pad->Update();  // 5 ms left: the count ends at 0
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(pad->mDeformTimer, 0u);
        // The offsets must be exactly 0 once the time is up, not merely small, so that the pad
        // rests on its true box.
        for (float offset : pad->mCornerOffsets)
            EXPECT_EQ(offset, 0.0f);
        pad->Update();
    }
}

TEST_F(JumpadTest, NegativeTimesAndPeriodsAreHeldAtZero)
{
    cJumpad* pad = AddPad(PadSpec());
    WriteKind(0, PadData());
    PadData data;
    data.time = -1;
    data.bobPeriod = -30;
    // The lowest int32_t, written as a sum because 2147483648 does not fit an int. Taken over as
    // unsigned, these negative values would become very long times instead of 0.
    data.deformPeriod = -2147483647 - 1;
    data.breathPeriod = -5;
    Reload(pad, data);
    EXPECT_EQ(pad->mPreset->mTime, 0u);
    EXPECT_EQ(pad->mPreset->mBobPeriod, 0u);
    EXPECT_EQ(pad->mPreset->mDeformPeriod, 0u);
    EXPECT_EQ(pad->mPreset->mBreathPeriod, 0u);
}

// --- backs -----------------------------------------------------------------------------------

TEST_F(JumpadTest, BacksInThePadsFolderGetItsAngleAndOffsetsEveryTick)
{
    // The backs compute nothing of their own here: they hold the pad's angle and offsets after
    // each level tick. Members of the same folder are linked; a back outside it keeps its own
    // values.
    PadData data;
    data.breathPeriod = 300;
    data.breathDelta = 0.05f;
    data.bobPeriod = 40;
    data.bobDelta = 4.0f;
    data.time = 100;
    WriteKind(0, data);
    ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\OBJECTS\\JUMPAD\\back.tga", 1));

    ObjectSpec folder;
    // Added first, so that it becomes object 1, the index that pad and backs name as their parent.
    folder.type = kFolderType;
    AddObject(folder);  // object 1
    PadSpec spec;
    spec.rotationSpeed = 150;
    spec.parentIndex = 1;
    spec.position[0] = 200;
    spec.position[1] = -100;
    spec.flags = kProtoUpdated;
    cJumpad* pad = AddPad(spec);
    ObjectSpec back;
    back.type = cJumpadBack::kTypeId;
    back.image = "DATA\\OBJECTS\\JUMPAD\\back.tga";
    back.position[0] = 200;
    back.position[1] = -100;
    back.boxOffset[0] = -40;
    back.boxOffset[1] = -20;
    // Larger than the pad's 64 x 32 box. The offsets still have to equal the pad's, so they are
    // not scaled to the back's size.
    back.size[0] = 80;
    back.size[1] = 40;
    back.parentIndex = 1;
    auto* first = dynamic_cast<cJumpadBack*>(AddObject(back));
    auto* second = dynamic_cast<cJumpadBack*>(AddObject(back));
    back.parentIndex = 0;
    // Set only after the first two backs were added, so the angle of 30 belongs to the loose one
    // alone.
    back.properties.Float(45, 30.0f);
    auto* loose = dynamic_cast<cJumpadBack*>(AddObject(back));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(loose, nullptr);
    StartOnFloor();

    // Lasts 10 of the 12 ticks, so the loop also covers the end of the bob while breathing goes
    // on.
    pad->mDeformTimer = 100;  // a bob running too
    for (int tick = 0; tick < 12; ++tick) {
        Tick(1);
        SCOPED_TRACE(tick);
        for (cJumpadBack* b : {first, second}) {
            EXPECT_EQ(b->mAngle, pad->mAngle);
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(b->mCornerOffsets[k], pad->mCornerOffsets[k]);
        }
        EXPECT_EQ(loose->mAngle, 30.0f);
        for (float offset : loose->mCornerOffsets)
            EXPECT_EQ(offset, 0.0f);
    }
    EXPECT_GT(pad->mAngle, 0.0f);
    // Makes sure that the comparisons above were not just zero against zero.
    EXPECT_NE(first->mCornerOffsets[1], 0.0f);
}

// The offsets belong to the box before it is turned, so they turn along with it. The top-left
// corner goes from (-40, -20) to (-39, -18), turned by 90 degrees to (-18, 39), and with the
// position (100, 50) and the screen centre to (482, 389).
TEST_F(JumpadTest, ABackDrawsItsCornersMovedBeforeTheRotation)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\OBJECTS\\JUMPAD\\back.tga", 1));
    ObjectSpec spec;
    spec.type = cJumpadBack::kTypeId;
    spec.image = "DATA\\OBJECTS\\JUMPAD\\back.tga";
    spec.position[0] = 100;
    spec.position[1] = 50;
    spec.boxOffset[0] = -40;
    spec.boxOffset[1] = -20;
    spec.size[0] = 80;
    spec.size[1] = 40;
    auto* back = dynamic_cast<cJumpadBack*>(AddObject(spec));
    ASSERT_NE(back, nullptr);
    StartOnFloor();

    // Eight different values, so that swapped axes or corners show up.
    const float offsets[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        float angle;
        bool moved;
        float corners[4][2];  // screen: world + (400, 300)
    };
    // Box corners (-40, -20), (40, -20), (40, 20), (-40, 20); moved by the
    // offsets: (-39, -18), (43, -16), (45, 26), (-33, 28). Turned by 90
    // degrees (x, y) -> (y, -x).
    const Row rows[] = {
        {0.0f, false, {{460, 330}, {540, 330}, {540, 370}, {460, 370}}},
        {0.0f, true, {{461, 332}, {543, 334}, {545, 376}, {467, 378}}},
        {90.0f, true, {{482, 389}, {484, 307}, {526, 305}, {528, 383}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.angle << (row.moved ? " moved" : ""));
        back->mAngle = row.angle;
        for (int k = 0; k < 8; ++k)
            back->mCornerOffsets[k] = row.moved ? offsets[k] : 0.0f;
        // Made anew for each row, so that exactly one quad is expected every time.
        LevelFrame frame;
        back->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& v = frame.mTarget.mQuads[0].vertices;
        const int corner[4] = {0, 1, 2, 4};  // vertices of TL, TR, BR, BL
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(v[corner[k]].mX, row.corners[k][0], 1e-3) << k;
            EXPECT_NEAR(v[corner[k]].mY, row.corners[k][1], 1e-3) << k;
        }
    }
    // Tiled, the offsets and the angle are not applied: the tiles cover the
    // unturned box.
    back->mOwnProto.mFlags = kProtoTiled;
    back->mAngle = 90.0f;
    LevelFrame frame;
    back->Draw();
    ASSERT_FALSE(frame.mTarget.mQuads.empty());
    // 100 - 40 + 400, the plain left edge of the box; the line below is 50 - 20 + 300. The offsets
    // of the last row are still set and must have no effect.
    EXPECT_NEAR(frame.mTarget.mQuads[0].vertices[0].mX, 460.0f, 1e-3);
    EXPECT_NEAR(frame.mTarget.mQuads[0].vertices[0].mY, 330.0f, 1e-3);
}

TEST_F(JumpadTest, ThePadDrawsTheFrameOfItsAnimationWithMovedAndTurnedCorners)
{
    PadData data;
    data.idleFrames = 4;
    WriteKind(0, data);
    PadSpec spec;
    spec.position[0] = 100;
    spec.position[1] = 50;
    spec.angle = 90.0f;
    cJumpad* pad = AddPad(spec);
    StartOnFloor();
    pad->Reset();
    pad->Update();
    pad->Update();  // frame 2 of 4
    // Update writes the offsets, so they are cleared after it. One single offset is then left to
    // follow through the rotation.
    for (float& offset : pad->mCornerOffsets)
        offset = 0.0f;
    pad->mCornerOffsets[0] = 2.0f;  // top-left moved right by 2
    LevelFrame frame;
    pad->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    const auto& quad = frame.mTarget.mQuads[0];
    EXPECT_EQ(quad.image, pad->mPreset->mIdle.image);
    // Top-left (-30, -16) turned by 90 degrees: (-16, 30).
    EXPECT_NEAR(quad.vertices[0].mX, 100 - 16 + 400, 1e-3);
    EXPECT_NEAR(quad.vertices[0].mY, 50 + 30 + 300, 1e-3);
    // Cel row 2 of 4.
    EXPECT_NEAR(quad.vertices[0].mV, 0.5f, 1e-5);
    // Vertex 2 is the bottom-right corner, so its v is the lower end of the cel: 3 / 4.
    EXPECT_NEAR(quad.vertices[2].mV, 0.75f, 1e-5);
}

TEST_F(JumpadTest, ATiledPadCoversItsBoxWithoutOffsetsOrAngle)
{
    PadData data;
    data.breathPeriod = 100;
    data.breathDelta = 0.2f;
    WriteKind(0, data);
    PadSpec spec;
    spec.position[0] = 100;
    spec.position[1] = 50;
    spec.angle = 90.0f;
    spec.flags = kProtoTiled;
    cJumpad* pad = AddPad(spec);
    StartOnFloor();
    pad->Update();
    // Without a real offset in place the test could not tell that tiling ignores it.
    ASSERT_NE(pad->mCornerOffsets[0], 0.0f);
    LevelFrame frame;
    pad->Draw();
    ASSERT_FALSE(frame.mTarget.mQuads.empty());
    // Gathers the outline of all tiles together, whatever their number. Had the 90 degrees been
    // applied, the 64 x 32 box would come out 32 wide and 64 high.
    float minimum[2] = {1e9f, 1e9f};
    float maximum[2] = {-1e9f, -1e9f};
    for (const auto& quad : frame.mTarget.mQuads) {
        EXPECT_EQ(quad.image, pad->mPreset->mIdle.image);
        for (const auto& v : quad.vertices) {
            minimum[0] = std::min(minimum[0], v.mX);
            minimum[1] = std::min(minimum[1], v.mY);
            maximum[0] = std::max(maximum[0], v.mX);
            maximum[1] = std::max(maximum[1], v.mY);
        }
    }
    EXPECT_NEAR(minimum[0], 100 - 32 + 400, 1e-4);
    EXPECT_NEAR(minimum[1], 50 - 16 + 300, 1e-4);
    EXPECT_NEAR(maximum[0], 100 + 32 + 400, 1e-4);
    EXPECT_NEAR(maximum[1], 50 + 16 + 300, 1e-4);
}

// --- destroy pads, Reset, presets ------------------------------------------------------

TEST_F(JumpadTest, ADestroyPadVanishesAfterItsAnimationAndDeformation)
{
    struct Row {
        int32_t time;
        int32_t animate;
        int vanishTick;  // level ticks after the throw
    };
    // The active animation ends on tick 3 (3 frames, one per tick) and then
    // counts a completed run every tick; without the animate switch the idle
    // loop (4 frames) ends on tick 4. The deformation ends when its timer
    // meets 0.
    const Row rows[] = {{50, 1, 5}, {0, 1, 3}, {20, 1, 3}, {0, 0, 4}};
    // Each row needs a file of its own. Kind 3 is left out, as its file is shared with other
    // kinds.
    const uint8_t kinds[] = {0, 1, 2, 4};
    std::vector<cJumpad*> pads;
    for (size_t k = 0; k < 4; ++k) {
        PadData data;
        data.destroy = 1;
        data.time = rows[k].time;
        data.animate = rows[k].animate;
        data.deformPeriod = 30;
        data.deformDelta = 0.1f;
        WriteKind(kinds[k], data);
        PadSpec spec;
        spec.kind = kinds[k];
        // Gives x = -300, -150, 150 and 300, leaving the slot at 0 empty.
        spec.position[0] = -300.0f + 150.0f * static_cast<float>(k < 2 ? k : k + 1);
        spec.position[1] = 200.0f;  // in view: the view stays inside the map
        spec.push[1] = -500;
        spec.flags = kProtoUpdated;
        pads.push_back(AddPad(spec));
    }
    StartOnFloor();
    for (cJumpad* pad : pads) {
        ASSERT_NE(pad->mState & kStateActive, 0) << "the pad is in view";
        // Puts the idle loop back to its start; the last row counts its four ticks from there.
        pad->Reset();
        Calm();
        pad->Bounce(mHero);
        ASSERT_EQ(pad->mStatus, kJumpadActive);
    }
    // Goes on past the last vanishing at tick 5, so a pad that came back would be noticed.
    for (int tick = 1; tick <= 7; ++tick) {
        Tick(1);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << k << ", tick " << tick);
            const bool gone = tick >= rows[k].vanishTick;
            EXPECT_EQ((pads[k]->mState & kStateEnabled) == 0, gone);
            bool listed = false;
            // Clearing the enabled bit is not enough: the pad must also leave the active list in
            // the same tick, and not sooner.
            for (uint32_t j = 0; j < mLevel->mActiveList.count; ++j)
                listed = listed || mLevel->mActiveList.items[j] == pads[k];
            EXPECT_EQ(listed, !gone);
            // It never goes back to idle.
            EXPECT_EQ(pads[k]->mStatus, kJumpadActive);
        }
    }
}

// Reset restores position, status, timer, breathing phase and animation but leaves the rotation
// where it stands.
TEST_F(JumpadTest, ResetKeepsTheAngle)
{
    PadData data;
    data.time = 100;
    data.breathPeriod = 200;
    data.breathDelta = 0.1f;
    WriteKind(14, data);
    PadSpec spec;
    spec.kind = 14;
    spec.rotationSpeed = 250;  // 2.5 degrees a tick
    cJumpad* pad = AddPad(spec);
    PadSpec quarter;
    quarter.kind = 14;
    quarter.rotationSpeed = 9000;
    quarter.angle = 270.0f;
    cJumpad* fast = AddPad(quarter);
    StartOnFloor();

    pad->Reset();
    // Starts the count from a known angle, whatever turning the level start caused. Four ticks of
    // 2.5 degrees then make 10.
    pad->mAngle = 0.0f;
    for (int tick = 0; tick < 4; ++tick)
        pad->Update();
    EXPECT_FLOAT_EQ(pad->mAngle, 10.0f);
    pad->Bounce(mHero);
    pad->Update();
    EXPECT_EQ(pad->mStatus, kJumpadActive);
    EXPECT_EQ(pad->mDeformTimer, 90u);
    // Five updates so far, four before the throw and one after it: breathing counts on through a
    // throw.
    EXPECT_EQ(pad->mBreathPhase, 50u);
    // Moves the pad off its place, so that the return to x = 600 proves something.
    pad->mPosition[0] += 40.0f;
    const float angle = pad->mAngle;

    pad->Reset();
    EXPECT_EQ(pad->mAngle, angle);
    EXPECT_EQ(pad->mStatus, kJumpadIdle);
    EXPECT_EQ(pad->mDeformTimer, 0u);
    EXPECT_EQ(pad->mBreathPhase, 0u);
    EXPECT_EQ(pad->mPosition[0], 600.0f);
    EXPECT_EQ(pad->mPlayer.mAnimation, &pad->mPreset->mIdle);
    EXPECT_EQ(pad->mPlayer.mPosition, 0);
    EXPECT_EQ(pad->mPlayer.mFlags, kAnimPlaying | kAnimLoop);

    // The angle only grows and stays below 360.
    fast->mAngle = 270.0f;
    fast->Update();
    EXPECT_EQ(fast->mAngle, 0.0f);
    fast->Update();
    EXPECT_EQ(fast->mAngle, 90.0f);
}

// Presets are told apart by name and not by file, so four kinds reading one file yield four
// objects with equal contents. Two pads of the same kind share one.
TEST_F(JumpadTest, TheFourKindsThatShareTheExplodeFileGetFourPresets)
{
    PadData data;
    data.destroy = 1;
    data.time = 40;
    WriteKind(3, data);  // the file of kinds 3, 6, 7 and 11
    std::vector<cJumpad*> pads;
    // The second 3 at the end is the pad that must find the first pad's preset again instead of
    // loading a fifth.
    for (uint8_t kind : {3, 6, 7, 11, 3}) {
        PadSpec spec;
        spec.kind = kind;
        pads.push_back(AddPad(spec));
    }
    StartOnFloor();
    std::vector<std::string> names;
    for (cPreset* preset : mContext->mPresets)
        names.push_back(preset->mName);
    // The order is that in which the pads asked for their presets.
    EXPECT_EQ(names, (std::vector<std::string>{"j_explode", "j_forest_explode", "j_ice_explode", "j_desert_explode"}));
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_NE(pads[k]->mPreset, nullptr);
        EXPECT_EQ(pads[k]->mPreset->mDestroy, 1);
        EXPECT_EQ(pads[k]->mPreset->mTime, 40u);
        for (size_t j = 0; j < k; ++j)
            EXPECT_NE(pads[k]->mPreset, pads[j]->mPreset);
    }
    EXPECT_EQ(pads[4]->mPreset, pads[0]->mPreset);
}

// --- mended edges -------------------------------------------------------------------------

TEST_F(JumpadTest, AKindOutsideTheTableSwitchesThePadOffAndIsLogged)
{
    // Kind 0 has a valid file, so a silent fall back to it would show up as a loaded preset.
    WriteKind(0, PadData());
    PadSpec spec;
    // Kind 14 is used as a valid one above, so this is the very next number.
    spec.kind = 15;
    spec.push[1] = -800;
    spec.position[0] = 150;
    spec.position[1] = -150;
    spec.flags = kProtoUpdated;
    cJumpad* pad = AddPad(spec);
    // Wraps only the level start, since that is where the pad looks up its kind and logs.
    testing::internal::CaptureStderr();
    StartOnFloor();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kind 15 is not a jumpad kind"), std::string::npos) << log;
    EXPECT_EQ(pad->mPreset, nullptr);
    EXPECT_EQ(pad->mClassWord, 0);
    EXPECT_EQ(pad->mState & kStateEnabled, 0);
    Calm();
    // With no preset every entry point has to return without effect. A throw would show as a
    // velocity of -8.
    pad->OnTouch(mHero);
    pad->Bounce(mHero);
    EXPECT_EQ(mHero->mVelocity[1], 0.0f);
    pad->Update();
    EXPECT_EQ(pad->mState & kStateEnabled, 0);
    LevelFrame frame;
    pad->Draw();
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
    EXPECT_TRUE(mContext->mPresets.empty());
}

// Lengths on both sides of the limit and far beyond it. The short name comes last, so that
// leftovers of a longer one would be seen.
TEST_F(JumpadTest, ASoundNameIsCutTo127Characters)
{
    cJumpad* pad = AddPad(PadSpec());
    WriteKind(0, PadData());
    StartOnFloor();
    struct Row {
        size_t length;
        size_t kept;
    };
    for (const Row& row : {Row{127, 127}, Row{128, 127}, Row{200, 127}, Row{5, 5}}) {
        SCOPED_TRACE(row.length);
        PadData data;
        data.sound = std::string(row.length, 'S');
        // Loads a fresh preset for each length; without it the pad would keep the name of the
        // first row.
        Reload(pad, data);
        EXPECT_EQ(std::string(pad->mPreset->mSound), std::string(row.kept, 'S'));
    }
}

} // namespace
} // namespace actortest
