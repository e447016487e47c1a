// Ground warriors: the kinds and their presets, the animation table, the
// arrows and stones they throw, and the spin of the hit states.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/LaunchStone.h"
#include "enemies/Bullet.h"
#include "tests/enemies/WarriorFixture.h"
#include "world/CameraGlobals.h"

namespace {

using warriortest::Placement;
using warriortest::PresetData;
using warriortest::WarriorTest;

// Two warriors of the same kind stand side by side, so that the test can see that the second one
// gets the preset object of the first and not a fresh one.
TEST_F(WarriorTest, EachKindTakesItsOwnPresetAndAnimationScale)
{
    // Name and folder need not match: kind 8 is called w_jaguar but reads its preset from the bars
    // folder. The scale multiplies a 20 by 40 base box.
    struct Case {
        uint8_t kind;
        const char* name;
        const char* file;
        float scale;
    } cases[] = {
        {0, "w_dog", "data\\objects\\dog\\dog.ini", 1.2f},
        {1, "w_panda", "data\\objects\\panda\\panda.ini", 1.0f},
        {2, "w_hiena", "data\\objects\\hiena\\hiena.ini", 1.3f},
        {3, "w_archer", "data\\objects\\archer\\archer.ini", 1.0f},
        {4, "w_hippo", "data\\objects\\hippo\\hippo.ini", 1.0f},
        {5, "w_beaver", "data\\objects\\beaver\\beaver.ini", 1.0f},
        {6, "w_hedgehog", "data\\objects\\hedgehog\\hedgehog.ini", 1.0f},
        {7, "w_turtle", "data\\objects\\turtle\\turtle.ini", 1.0f},
        {8, "w_jaguar", "data\\objects\\bars\\bars.ini", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the body, so a case first takes that world
        // down and then builds its own. After the last case one world is left standing for the
        // framework's closing TearDown.
        TearDown();
        SetUp();
        PresetData data;
        // These two numbers go out through the preset file and must come back from GetDropRange at
        // the end of the case.
        data.dropMin = 2;
        data.dropDelta = 5;
        WritePreset(c.file, data);
        Placement placement;
        placement.kind = c.kind;
        cWarrior* warrior = AddWarrior(0.0f, -5.0f, placement);
        cWarrior* twin = AddWarrior(100.0f, -5.0f, placement);
        StartWithoutHero(Floor());
        ASSERT_NE(warrior->mWarriorPreset, nullptr);
        EXPECT_EQ(warrior->mWarriorPreset->mName, c.name);
        // The warrior holds its preset under two pointer types. The cast brings both to the base
        // type, and they must name the same object, or the enemy code and the warrior code would
        // read different settings.
        EXPECT_EQ(static_cast<cEnemyPreset*>(warrior->mWarriorPreset), warrior->mPreset);
        // One preset object per kind, shared.
        EXPECT_EQ(twin->mWarriorPreset, warrior->mWarriorPreset);
        EXPECT_EQ(warrior->mClassWord, kClassEnemy);
        EXPECT_EQ(warrior->mTouchMask, cWarrior::kMask);
        EXPECT_EQ(warrior->mResponseMask, cWarrior::kMask);
        float offset[2];
        float size[2];
        warrior->GetBox(offset, size);
        // The dog, for example, must measure 20 * 1.2 = 24 by 40 * 1.2 = 48, while kinds with
        // scale 1 stay at 20 by 40.
        EXPECT_FLOAT_EQ(size[0], 20.0f * c.scale);
        EXPECT_FLOAT_EQ(size[1], 40.0f * c.scale);
        // Snapped onto the floor below its placement.
        EXPECT_FLOAT_EQ(warrior->mPosition[1] + offset[1] + size[1], 0.0f);
        int32_t minimum = 0;
        int32_t delta = 0;
        warrior->GetDropRange(&minimum, &delta);
        EXPECT_EQ(minimum, 2);
        EXPECT_EQ(delta, 5);
    }
}

TEST_F(WarriorTest, EachAnimationSectionLoadsIntoTheSlotItIsPlayedFrom)
{
    // Section k has k + 1 frames, so each slot shows where its section went.
    PresetData data;
    // The sections PresetData starts with go first, so the frame counts read back below can come
    // only from the loop.
    data.animations.clear();
    for (int k = 0; k < cWarriorPreset::kAnimationCount; ++k)
        data.animations[cWarriorPreset::kAnimationSections[k]] = k + 1;
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    const cWarriorPreset* preset = warrior->mWarriorPreset;
    ASSERT_NE(preset, nullptr);
    // The expected order is written out by hand. The file above was made from kAnimationSections
    // itself, so a reordered table would agree with its own file; this list is what ties a slot
    // number to its section name.
    const struct {
        uint8_t slot;
        const char* section;
    } table[] = {
        {0, "idle0"},        {1, "idle1"},      {2, "idle2"},        {3, "idle3"},     {4, "move"},
        {5, "run"},          {6, "attack_intro"}, {7, "hit_prefix"}, {8, "hit_start"}, {9, "hit_process"},
        {10, "hit_postfix"}, {11, "hit_delay"}, {12, "attack_outro"}, {13, "throw_in"}, {14, "throw_out"},
        {15, "throw_delay"}, {16, "sleep"},     {17, "sleep_out"},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.section);
        EXPECT_STREQ(cWarriorPreset::kAnimationSections[entry.slot], entry.section);
        // Slot 5, "run", must show 6 frames. A section loaded one slot off would show 5 or 7 here.
        EXPECT_EQ(preset->mAnimations[entry.slot].frames, entry.slot + 1);
        EXPECT_TRUE(preset->Has(entry.slot));
    }
    EXPECT_EQ(warrior->mAnimations, preset->mAnimations);
    EXPECT_EQ(warrior->mAnimationCount, cWarriorPreset::kAnimationCount);
}

TEST_F(WarriorTest, ParametersAndBytesAreReadAsTheirFieldsHoldThem)
{
    // Assigning params replaces the whole map, so a parameter that is not listed is absent from
    // it. That is how accel comes to be missing below.
    PresetData data;
    // The values are picked for field width: 259 and 256 do not fit in 8 bits, 150 does, and 500
    // needs a wider field and must survive whole.
    data.params = {{"gravity", "0.5"},     {"max_velocity", "2"},      {"watch_dist", "80"},
                   {"throw_id", "2"},      {"throw_rapid", "259"},     {"damage_on_contact", "256"},
                   {"damage_on_attack", "1"}, {"attack_imp_time", "150"}, {"hit_delay", "500"}};
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    const cWarriorPreset* preset = warrior->mWarriorPreset;
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->mGravity, 0.5f);
    EXPECT_EQ(preset->mMaxVelocity, 2.0f);
    EXPECT_EQ(preset->mWatchDist, 80.0f);
    EXPECT_EQ(preset->mThrowId, 2);
    // 259 - 256 = 3 is what remains in the low 8 bits.
    EXPECT_EQ(preset->mThrowRapid, 3);        // kept to 8 bits
    EXPECT_EQ(preset->mDamageOnContact, 0);   // 256 wraps to 0
    EXPECT_EQ(preset->mDamageOnAttack, 1);
    EXPECT_EQ(preset->mAttackImpTime, 150);
    EXPECT_EQ(preset->mHitDelay, 500);
    EXPECT_EQ(preset->mAccel, 0.0f);  // missing: 0
    // This one is not in the list above either, yet it reads 1 where accel reads 0.
    EXPECT_EQ(preset->mCollDamage, 1.0f);
}

// The kind table ends at 8, so 9 is the first value past it. A good warrior in the same level
// shows that the stray one is switched off alone and does not stop the others from starting.
TEST_F(WarriorTest, AKindBeyondTheTableIsSwitchedOffAndLogged)
{
    WritePreset(warriortest::kPandaIni, PresetData());
    Placement placement;
    placement.kind = 9;
    // Capturing begins before the warrior is placed, so the message is caught whether it is
    // written at placement or at the start of the level. GetCapturedStderr must follow, since it
    // also ends the capture.
    testing::internal::CaptureStderr();
    cWarrior* stray = AddWarrior(0.0f, -5.0f, placement);
    placement.kind = 1;
    cWarrior* good = AddWarrior(50.0f, -5.0f, placement);
    StartWithoutHero(Floor());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kind 9 is not a warrior kind"), std::string::npos) << log;
    // A few ticks run with the presetless warrior still in the level, before its state is checked.
    Tick(5);
    EXPECT_EQ(stray->mPreset, nullptr);
    EXPECT_EQ(stray->mWarriorPreset, nullptr);
    EXPECT_EQ(stray->mClassWord, 0);
    EXPECT_FALSE(Enabled(stray));
    EXPECT_TRUE(Enabled(good));
    // Its behaviour reads no preset: asked directly, it does nothing.
    stray->Reset();
    stray->Update();
    stray->OnSleep();
    stray->OnWake();
    stray->Throw();
    float push[2] = {0.0f, 0.0f};
    // Even without a preset the hit is answered with true, so a caller sees the same kind of
    // answer as from a live warrior.
    EXPECT_TRUE(stray->OnDamage(-1.0f, nullptr, push, true));
}

// One name is longer than the limit and one is exactly as long: 40 letters lose 9, 31 letters lose
// none. Together they place the limit at 31 and not one to either side.
TEST_F(WarriorTest, SoundNamesAreCutTo31Characters)
{
    PresetData data;
    data.stun = std::string(40, 'S');
    data.fire = std::string(31, 'F');
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    ASSERT_NE(warrior->mWarriorPreset, nullptr);
    EXPECT_EQ(std::string(warrior->mWarriorPreset->mStunSound), std::string(31, 'S'));
    EXPECT_EQ(std::string(warrior->mWarriorPreset->mFireSound), std::string(31, 'F'));
    // The test leaves these two names alone. They must come through whole, which also shows that
    // the long names did not run over into them.
    EXPECT_EQ(std::string(warrior->mWarriorPreset->mAttackSound), "W_ATTACK");
    EXPECT_EQ(std::string(warrior->mWarriorPreset->mSleepSound), "W_SLEEP");
}

TEST_F(WarriorTest, ArrowsAndStonesLeaveTheBoxEdgeItFaces)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\OBJECTS\\OTHER\\arrow.tga", 1));
    ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\DESIGN4\\stone1.tga", 1));
    // The warrior's box is 20 wide and 40 high and stands on the floor at 0, so it spans -10 to 10
    // across and -40 to 0 down. A throw to the right therefore starts at x = 10 and one to the
    // left at x = -10. Stones start at half height, -20, and arrows a little higher, at -24; y
    // grows downward, so the stone's -7 sends it up.
    struct Case {
        const char* name;
        int32_t throwId;
        int32_t direction;
        float x, y, vx, vy;
        // The arrow is mirrored when it flies right and left as drawn when it flies left. Stones
        // look the same either way, so the stone cases leave this field false and do not check it.
        bool mirrored;
    } cases[] = {
        {"arrow right", 2, 1, 10.0f, -24.0f, 10.0f, 0.0f, true},
        {"arrow left", 2, -1, -10.0f, -24.0f, -10.0f, 0.0f, false},
        {"stone right", 1, 1, 10.0f, -20.0f, 5.0f, -7.0f, false},
        {"stone left", 1, -1, -10.0f, -20.0f, -5.0f, -7.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\OBJECTS\\OTHER\\arrow.tga", 1));
        ASSERT_TRUE(fixtures::WriteAnimationStrip("DATA\\DESIGN4\\stone1.tga", 1));
        PresetData data;
        // Only the throw kind differs from the stock preset; 2 gives an arrow and 1 a stone.
        data.params["throw_id"] = std::to_string(c.throwId);
        WritePreset(warriortest::kPandaIni, data);
        cWarrior* warrior = AddWarrior(0.0f, -5.0f);
        StartWithoutHero(Floor());
        // The direction is set by hand after the start, since starting the level gives the warrior
        // a direction of its own.
        warrior->mDirection = c.direction;
        // Sounds played while the level started would spoil the count, so the list is emptied
        // right before the throw.
        actortest::PlayedSounds().clear();
        warrior->Throw();
        EXPECT_EQ(actortest::CountSound("W_FIRE"), 1);
        if (c.throwId == 2) {
            const std::vector<cBullet*> arrows = Spawned<cBullet>();
            ASSERT_EQ(arrows.size(), 1u);
            cBullet* arrow = arrows[0];
            EXPECT_FLOAT_EQ(arrow->mPosition[0], c.x);
            EXPECT_FLOAT_EQ(arrow->mPosition[1], c.y);
            EXPECT_EQ(arrow->mVelocity[0], c.vx);
            EXPECT_EQ(arrow->mVelocity[1], c.vy);
            // The flag is checked on the prototype and on the animation player, because the two
            // keep their own mirror flags and must agree.
            EXPECT_EQ((arrow->mProto->mFlags & kProtoMirrorX) != 0, c.mirrored);
            EXPECT_EQ((arrow->mPlayer.mFlags & kAnimMirrorX) != 0, c.mirrored);
            EXPECT_EQ(arrow->ModeWord(), kBulletExplodeOnContact);
            EXPECT_EQ(arrow->mTouchMask, 102);
            // The response mask is the touch mask without the bit worth 4: 102 - 4 = 98.
            EXPECT_EQ(arrow->mResponseMask, 98);
            EXPECT_EQ(arrow->mLingerLimit, 25);
            EXPECT_EQ(arrow->mAcceleration[0], 0.0f);
            EXPECT_EQ(arrow->mAcceleration[1], 0.0f);
            // The arrow starts on the edge of the thrower's own box, so it has to ignore him or it
            // could hit him on the way out.
            EXPECT_TRUE(arrow->Ignores(warrior));
            EXPECT_EQ(arrow->mOwner, warrior);
            EXPECT_EQ(arrow->mLayer, warrior->mLayer);
            EXPECT_EQ(arrow->mProto->mFrameCount, 1);
            EXPECT_NE(arrow->mProto->mImage, nullptr);
            // The picture's cel, centred on the position.
            EXPECT_EQ(arrow->mSize[0], 1.0f);
            EXPECT_EQ(arrow->mBoxOffset[0], -0.5f);
        } else {
            // Throw kind 1 must not leave an arrow beside its stone.
            EXPECT_TRUE(Spawned<cBullet>().empty());
            const std::vector<cLaunchStone*> stones = Spawned<cLaunchStone>();
            ASSERT_EQ(stones.size(), 1u);
            cLaunchStone* stone = stones[0];
            EXPECT_FLOAT_EQ(stone->mPosition[0], c.x);
            EXPECT_FLOAT_EQ(stone->mPosition[1], c.y);
            EXPECT_EQ(stone->mVelocity[0], c.vx);
            EXPECT_EQ(stone->mVelocity[1], c.vy);
            // The stone counts as pushed from the moment it is thrown; the test gives it no push
            // of its own.
            EXPECT_TRUE(stone->IsPushed());
            EXPECT_EQ(stone->mLingerLimit, 25);
            EXPECT_EQ(stone->Launcher(), warrior);
            EXPECT_EQ(stone->mProto->mFrameCount, 1);
            EXPECT_EQ(stone->mSize[0], 1.0f);
        }
    }
}

// Kinds 1 and 2 are the ones that throw something, so 0 and 3 probe just outside them and -1
// probes a negative number.
TEST_F(WarriorTest, OtherThrowKindsMakeNothingAndPlayNothing)
{
    for (const char* id : {"0", "3", "-1"}) {
        SCOPED_TRACE(id);
        TearDown();
        SetUp();
        PresetData data;
        data.params["throw_id"] = id;
        WritePreset(warriortest::kPandaIni, data);
        cWarrior* warrior = AddWarrior(0.0f, -5.0f);
        StartWithoutHero(Floor());
        actortest::PlayedSounds().clear();
        warrior->Throw();
        // The raw spawn list is counted here instead of looking for one class, so an object of an
        // unexpected type would show as well.
        EXPECT_EQ(mLevel->mSpawnList.count, 0u);
        EXPECT_TRUE(actortest::PlayedSounds().empty());
    }
}

// The drawn quad's four corners, mapped to the screen as the level maps them.
std::vector<std::pair<float, float>> QuadCorners(const std::vector<Zest::ColoredTriVertex>& vertices)
{
    // The corners stay in drawing order, repeats included. That does no harm, because HasPoint
    // asks only whether a point is among them.
    std::vector<std::pair<float, float>> corners;
    for (const Zest::ColoredTriVertex& vertex : vertices)
        corners.emplace_back(vertex.mX, vertex.mY);
    return corners;
}

// The margin of 0.001 on each axis takes up the rounding of the sines and cosines and of the
// mapping to the screen.
bool HasPoint(const std::vector<std::pair<float, float>>& points, const float expected[2])
{
    for (const auto& [x, y] : points)
        if (std::fabs(x - expected[0]) < 1e-3f && std::fabs(y - expected[1]) < 1e-3f)
            return true;
    return false;
}

// The expected corners are worked out here from the angle, independently of Draw, and looked up
// among the vertices it produced.
TEST_F(WarriorTest, TheHitStatesRollTheFrameAboutItsBoxCentre)
{
    PresetData data;
    // The rate is in degrees per second: 360 * 500 ms / 1000 gives the half turn and 250 ms the
    // quarter turn.
    data.params["attack_rotate"] = "360";
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    // A wide drawn box, so that a quarter turn shows.
    warrior->mBoxOffset[0] = -20.0f;
    warrior->mBoxOffset[1] = -30.0f;
    warrior->mSize[0] = 40.0f;
    warrior->mSize[1] = 20.0f;
    // The box runs from -30 to -10 relative to the position, so its middle is at -30 + 20 / 2 =
    // -20. Across it runs from -20 to 20, which puts the middle on the position itself.
    const float centre[2] = {warrior->mPosition[0], warrior->mPosition[1] - 20.0f};

    // The sign of the angle is opposite to the direction: facing right gives -90 after a quarter
    // second, facing left +90.
    struct Case {
        const char* name;
        int32_t state;
        int32_t direction;
        uint32_t hitTime;
        float angle;  // degrees
    } cases[] = {
        {"hit start facing right, half a second", cWarrior::kStateHitStart, 1, 500, -180.0f},
        // The top-left corner comes to the upper right of the centre: the
        // frame rolls clockwise on the screen while it moves right.
        {"hit start facing right, a quarter second", cWarrior::kStateHitStart, 1, 250, -90.0f},
        {"hit process facing left", cWarrior::kStateHitProcess, -1, 250, 90.0f},
        {"hit prefix: unturned", cWarrior::kStateHitPrefix, 1, 250, 0.0f},
        {"idle: unturned", cWarrior::kStateIdle, 1, 250, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warrior->mWarriorState = c.state;
        warrior->mDirection = c.direction;
        warrior->mHitTime = c.hitTime;
        // In the states that do not turn the frame, SpinAngle is not asked; the drawn corners
        // alone show that the frame stays level.
        if (c.angle != 0.0f) {
            EXPECT_FLOAT_EQ(warrior->SpinAngle(), c.angle);
        }
        // The frame has to exist before Draw so that it catches the quads. A new one per case
        // keeps the count at one.
        actortest::LevelFrame frame;
        warrior->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto points = QuadCorners(frame.mTarget.mQuads[0].vertices);
        const float r = c.angle * 3.1415927f / 180.0f;
        // The corners as seen from the centre, starting at the top left and going clockwise on the
        // screen.
        const float offsets[4][2] = {{-20.0f, -10.0f}, {20.0f, -10.0f}, {20.0f, 10.0f}, {-20.0f, 10.0f}};
        for (const auto& d : offsets) {
            // With an angle of -90 the cosine is 0 and the sine -1, so the top-left corner (-20,
            // -10) goes to (10, -20) from the centre. The signs are those for a y axis that points
            // down.
            const float world[2] = {centre[0] + d[0] * std::cos(r) + d[1] * std::sin(r),
                                    centre[1] - d[0] * std::sin(r) + d[1] * std::cos(r)};
            float screen[2];
            const float parallax[2] = {1.0f, 1.0f};
            WorldToScreen(screen, world, parallax);
            // A quarter turn shows in the corners, since 40 by 20 becomes 20 by 40. A half turn
            // lays the four corners onto one another, so there the SpinAngle check above is what
            // tells the turn.
            EXPECT_TRUE(HasPoint(points, screen)) << d[0] << ", " << d[1];
        }
    }
}

TEST_F(WarriorTest, ATiledWarriorIsDrawnTiledAndNeverTurned)
{
    PresetData data;
    data.params["attack_rotate"] = "360";
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    // The cast is needed because the OR is done in int, while the flags are 16 bits wide.
    warrior->mProto->mFlags = static_cast<uint16_t>(warrior->mProto->mFlags | kProtoTiled);
    warrior->mBoxOffset[0] = -20.0f;
    warrior->mBoxOffset[1] = -30.0f;
    warrior->mSize[0] = 40.0f;
    warrior->mSize[1] = 20.0f;
    warrior->mWarriorState = cWarrior::kStateHitStart;
    warrior->mDirection = 1;
    warrior->mHitTime = 250;  // a quarter turn, were it turned
    actortest::LevelFrame frame;
    warrior->Draw();
    ASSERT_FALSE(frame.mTarget.mQuads.empty());
    // The bounds start inside out, so the first vertex sets both ends.
    float low[2] = {1e9f, 1e9f};
    float high[2] = {-1e9f, -1e9f};
    // Tiling may cover the box with several quads, so the bounds are taken over them together and
    // not from the first one.
    for (const auto& quad : frame.mTarget.mQuads)
        for (const Zest::ColoredTriVertex& vertex : quad.vertices) {
            low[0] = std::min(low[0], vertex.mX);
            low[1] = std::min(low[1], vertex.mY);
            high[0] = std::max(high[0], vertex.mX);
            high[1] = std::max(high[1], vertex.mY);
        }
    // The extent of the unturned box. Turned by a quarter it would measure 20 by 40 instead.
    EXPECT_FLOAT_EQ(high[0] - low[0], 40.0f);
    EXPECT_FLOAT_EQ(high[1] - low[1], 20.0f);
}

TEST_F(WarriorTest, WithoutSpinTheHitStatesDrawAsAnyEnemyWithTheFreezeTint)
{
    WritePreset(warriortest::kPandaIni, PresetData());
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    warrior->mWarriorState = cWarrior::kStateHitStart;
    warrior->mHitTime = 500;
    // The freeze is set up directly, with the warrior's own mark and the time on the context,
    // without playing through what would freeze him.
    warrior->mFrozen = 1;
    mContext->mFreezeTime = 5000;
    actortest::LevelFrame frame;
    warrior->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    const auto points = QuadCorners(frame.mTarget.mQuads[0].vertices);
    const float parallax[2] = {1.0f, 1.0f};
    // The unturned place of the top-left corner: the position plus the box offset, with no
    // rotation in between.
    const float topLeft[2] = {warrior->mPosition[0] + warrior->mBoxOffset[0], warrior->mPosition[1] + warrior->mBoxOffset[1]};
    float screen[2];
    WorldToScreen(screen, topLeft, parallax);
    EXPECT_TRUE(HasPoint(points, screen));
    for (const Zest::ColoredTriVertex& vertex : frame.mTarget.mQuads[0].vertices) {
        EXPECT_EQ(vertex.mDiffuse, kFrozenColour);
        EXPECT_EQ(vertex.mSpecular, kFrozenSecondColour);
    }
}

// A turning frame has to carry the same two tint colours as a level one. After 100 ms the turn
// stands at 36 degrees, so the frame is visibly turned while the colours are checked.
TEST_F(WarriorTest, AFrozenSpinningWarriorIsTintedToo)
{
    PresetData data;
    data.params["attack_rotate"] = "360";
    WritePreset(warriortest::kPandaIni, data);
    cWarrior* warrior = AddWarrior(0.0f, -5.0f);
    StartWithoutHero(Floor());
    warrior->mWarriorState = cWarrior::kStateHitProcess;
    warrior->mHitTime = 100;
    warrior->mFrozen = 1;
    mContext->mFreezeTime = 5000;
    actortest::LevelFrame frame;
    warrior->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    for (const Zest::ColoredTriVertex& vertex : frame.mTarget.mQuads[0].vertices) {
        EXPECT_EQ(vertex.mDiffuse, kFrozenColour);
        EXPECT_EQ(vertex.mSpecular, kFrozenSecondColour);
    }
    // Its own colours are kept.
    EXPECT_EQ(warrior->mCornerColour[0], 0xFFFFFFFFu);
}

} // namespace
