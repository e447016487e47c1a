/*
 * Checks how sections of an ini text become sound entries, and how playing an entry turns into a
 * sound id, a volume and a pan. The fixture writes the ini, loads the table from it and installs a
 * sound manager that hands out silent instances. Each instance writes what it is asked to do into
 * a record kept by the manager, so a test plays something and then reads the newest record and the
 * number of records. Loops, periodic sounds and objects of a level are checked through the same
 * records.
 */
#include "world/SoundTable.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/SoundManager.h"
#include "tests/core/AppFixture.h"
#include "world/level/Context.h"
#include "world/objects/Dynamic.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"
#include "world/WorldGlobals.h"

namespace {

using testsupport::AppTest;

// One instance as the sound table left it.
struct PlayedSound {
    int32_t sound = 0;
    // Stays -1 if no volume is set, which can't match the expected volumes, as they are 0 or more.
    double volume = -1;
    int32_t pan = 0;
    int32_t plays = 0;
    bool looping = false;
    bool releaseWhenFinished = false;
    bool released = false;
};

// Turns calls into changes of its record. Stop() does nothing and IsPlaying() stays true until
// Release(), so a loop that ends has to release its instance, not just stop it.
class RecordedInstance : public Zest::SoundInstance {
public:
    explicit RecordedInstance(PlayedSound* record) : mRecord(record) {}
    void Release() override { mRecord->released = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double volume) override { mRecord->volume = volume; }
    void SetPan(int pan) override { mRecord->pan = pan; }
    bool Play(bool looping, bool releaseWhenFinished) override
    {
        ++mRecord->plays;
        mRecord->looping = looping;
        mRecord->releaseWhenFinished = releaseWhenFinished;
        return true;
    }
    void Stop() override {}
    bool IsPlaying() override { return !mRecord->released; }
    bool IsReleased() override { return mRecord->released; }
    double GetVolume() override { return mRecord->volume; }

    // Not owned: the record belongs to the manager's list and can still be read after the instance
    // is gone.
    PlayedSound* mRecord;
};

// Hands out recorded instances; a limit stands for all slots being busy.
class RecordingSoundManager : public Zest::SoundManager {
public:
    RecordingSoundManager() : Zest::SoundManager(nullptr, false) {}

    // Returns null once mLimit instances have been handed out in all; released ones still count,
    // as their records stay in the list.
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        if (mPlayed.size() >= mLimit)
            return nullptr;
        mPlayed.push_back(std::make_unique<PlayedSound>());
        mPlayed.back()->sound = id;
        return std::make_shared<RecordedInstance>(mPlayed.back().get());
    }

    // Each record has its own allocation, so the pointers held by the instances stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<PlayedSound>> mPlayed;
    size_t mLimit = 1000;
};

// The order of the sections matters: STEPS comes after both of its links, while FORWARD names
// LATER, which follows it. Keys missing from a section bring out the defaults.
constexpr const char* kSoundIni =
    "[BOX]\n"
    "vol=0.5\n"
    "min_vol=0\n"
    "rad_vol=100\n"
    "[CHECKPOINT]\n"
    "pan=50\n"
    "rad_pan=400\n"
    "rad_vol=1000\n"
    "[HERO_WIN]\n"
    "y_param=1\n"
    "rad_vol=100\n"
    "min_vol=0\n"
    "[HERO_LAND]\n"
    "y_param=0.5\n"
    "rad_vol=100\n"
    "min_vol=0\n"
    "[STEPS]\n"
    "link0=BOX\n"
    "link1=CHECKPOINT\n"
    "[FORWARD]\n"
    "link0=LATER\n"
    "[NOT_A_RESOURCE]\n"
    "vol=0.3\n"
    "[LATER]\n"
    "vol=0.25\n";

class SoundTableTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetWorldGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        mManager = new RecordingSoundManager();
        mApp->mSoundManager = mManager;
        // The entries hold these ids as mSound after loading, so they are set before
        // LoadSoundTable().
        SOUND_BOX = 11;
        SOUND_CHECKPOINT = 12;
        SOUND_HERO_WIN = 13;
        SOUND_HERO_LAND = 14;
        WriteIni(kSoundIni);
        LoadSoundTable();
        ASSERT_NE(gSoundTable, nullptr);
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    // Replaces the ini on disk. The caches are dropped after the write, so that the next read gets
    // the new text; a table already loaded stays as it is.
    static void WriteIni(const std::string& text)
    {
        plat::CreateDirectory("data");
        plat::CreateDirectory("data/sound");
        ASSERT_TRUE(plat::WriteFileAtomic("data/sound/sound.ini", text.data(), text.size()));
        plat::ClearResolverCache();
        IniFreeCache();
    }

    // Needs at least one record, since back() of an empty vector is undefined.
    const PlayedSound& Last() const { return *mManager->mPlayed.back(); }
    size_t Count() const { return mManager->mPlayed.size(); }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    RecordingSoundManager* mManager = nullptr;  // owned by the application
};

TEST_F(SoundTableTest, SectionsLoadWithTheirDefaults)
{
    ASSERT_EQ(gSoundTable->mEntries.size(), 8u);
    const cSoundEntry* box = gSoundTable->Find("BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->mVolume, 0.5f);
    // The range leads from the volume at the centre to the one at the radius: min_vol 0 minus vol
    // 0.5 is -0.5. The radius is kept squared, 100 x 100 = 10000.
    EXPECT_FLOAT_EQ(box->mVolumeRange, -0.5f);
    EXPECT_FLOAT_EQ(box->mVolumeRadiusSquared, 10000.0f);
    EXPECT_FLOAT_EQ(box->mPanRadius, 400.0f);
    EXPECT_EQ(box->mSound, 11);

    const cSoundEntry* checkpoint = gSoundTable->Find("CHECKPOINT");
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_FLOAT_EQ(checkpoint->mVolume, 1.0f);
    // With neither vol nor min_vol given, the volume runs from 1 down to 0.
    EXPECT_FLOAT_EQ(checkpoint->mVolumeRange, -1.0f);
    EXPECT_FLOAT_EQ(checkpoint->mVolumeRadiusSquared, 1000000.0f);
    EXPECT_FLOAT_EQ(checkpoint->mPan, 50.0f);

    const cSoundEntry* plain = gSoundTable->Find("NOT_A_RESOURCE");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->mVolume, 0.3f);
    // The default volume radius is 400, squared 160000.
    EXPECT_FLOAT_EQ(plain->mVolumeRadiusSquared, 160000.0f);
    EXPECT_FLOAT_EQ(plain->mPanRadius, 400.0f);
    EXPECT_FLOAT_EQ(plain->mPan, 0.0f);
    EXPECT_FLOAT_EQ(plain->mYWeight, 0.0f);

    EXPECT_EQ(gSoundTable->Find("NOT_A_RESOURCE")->mSound, kNoSound);
    EXPECT_EQ(gSoundTable->Find("STEPS")->mSound, kNoSound);
    // Names match by case and as a whole, not by their beginning.
    EXPECT_EQ(gSoundTable->Find("box"), nullptr);
    EXPECT_EQ(gSoundTable->Find("BO"), nullptr);
    // A link to a section further down was not there yet.
    ASSERT_EQ(gSoundTable->Find("FORWARD")->mVariants.size(), 1u);
    // The slot is kept as null, so code that picks a variant has to expect one.
    EXPECT_EQ(gSoundTable->Find("FORWARD")->mVariants[0], nullptr);
}

TEST_F(SoundTableTest, VolumeFallsWithTheSquaredDistanceToTheRadius)
{
    struct Case {
        float x, y;
        double volume;
    };
    // At 50 from the centre BOX gets 0.5 - 0.5 x 2500 / 10000 = 0.375. The point (60, 80) is
    // exactly 100 away: its volume is 0, yet the sound is still started, so the radius itself
    // counts as inside.
    const Case cases[] = {{0, 0, 0.5}, {50, 0, 0.375}, {0, -50, 0.375}, {-100, 0, 0.0}, {60, 80, 0.0}};
    for (const Case& c : cases) {
        const float relative[2] = {c.x, c.y};
        size_t before = Count();
        PlayGameSoundAt("BOX", relative, 1.0f);
        ASSERT_EQ(Count(), before + 1) << c.x << "," << c.y;
        EXPECT_NEAR(Last().volume, c.volume, 1e-6) << c.x << "," << c.y;
        EXPECT_EQ(Last().sound, 11);
        EXPECT_FALSE(Last().looping);
        EXPECT_TRUE(Last().releaseWhenFinished);
    }
    // Beyond the radius nothing plays.
    for (float x : {100.5f, 400.0f, -1000.0f}) {
        const float relative[2] = {x, 0};
        PlayGameSoundAt("BOX", relative, 1.0f);
    }
    EXPECT_EQ(Count(), 5u);

    const float half[2] = {50, 0};
    PlayGameSoundAt("BOX", half, 2.0f);
    // The factor multiplies the finished volume, 2 x 0.375, and may lift it above the section's
    // own vol.
    EXPECT_NEAR(Last().volume, 0.75, 1e-6);
}

TEST_F(SoundTableTest, TheYWeightScalesTheVerticalDistance)
{
    // A y_param of 1 takes the vertical distance out altogether: 1000 is far past the radius of
    // 100, but counts as 0 and plays at full volume.
    const float below[2] = {0, 1000};
    PlayGameSoundAt("HERO_WIN", below, 1.0f);
    ASSERT_EQ(Count(), 1u);
    EXPECT_NEAR(Last().volume, 1.0, 1e-6);

    const float lower[2] = {0, 100};  // counts as 50
    PlayGameSoundAt("HERO_LAND", lower, 1.0f);
    ASSERT_EQ(Count(), 2u);
    // 1 - 2500 / 10000 = 0.75.
    EXPECT_NEAR(Last().volume, 0.75, 1e-6);
}

TEST_F(SoundTableTest, PanFollowsTheSideUpToThePanRadius)
{
    struct Case {
        float x;
        int32_t pan;
    };
    // The pan is 5000 x / 400, held between -5000 and 5000: 100 gives 1250, and 900 would give
    // 11250. The section's volume radius of 1000 keeps even the outermost place within hearing.
    const Case cases[] = {{-600, -5000}, {-400, -5000}, {-200, -2500}, {0, 0}, {100, 1250}, {900, 5000}};
    for (const Case& c : cases) {
        const float relative[2] = {c.x, 0};
        PlayGameSoundAt("CHECKPOINT", relative, 1.0f);
        EXPECT_EQ(Last().pan, c.pan) << c.x;
    }
    // Without a place the section's own pan of 50 is used and comes out as 5000; at x = 0 above it
    // added nothing.
    PlayGameSound("CHECKPOINT");
    EXPECT_EQ(Last().pan, 5000);
    EXPECT_NEAR(Last().volume, 1.0, 1e-6);
}

TEST_F(SoundTableTest, NamesWithoutASoundPlayNothing)
{
    const float here[2] = {0, 0};
    // Covers names without a section, a section without a sound id, and a set whose one variant is
    // null.
    for (const char* name : {"", "MISSING", "NOT_A_RESOURCE", "FORWARD"}) {
        PlayGameSound(name);
        PlayGameSoundAt(name, here, 1.0f);
    }
    PlayGameSound(nullptr);
    EXPECT_EQ(Count(), 0u);

    // BOX does have a sound, but the manager now refuses to hand out an instance.
    mManager->mLimit = 0;
    PlayGameSound("BOX");
    EXPECT_EQ(Count(), 0u);

    // The application's pointer is cleared before the delete, so it isn't left with a dead manager
    // at reset. mManager itself dangles from here on: Last() and Count() can't be used any more in
    // this test, so the loop is asked instead.
    mApp->mSoundManager = nullptr;
    delete mManager;
    PlayGameSound("BOX");
    cSoundLoop loop;
    loop.mEntry = gSoundTable->Find("BOX");
    loop.Play();
    EXPECT_FALSE(loop.IsPlaying());
}

TEST_F(SoundTableTest, VariantsArePickedEvenlyAndNeverTheSetItself)
{
    int32_t box = 0;
    int32_t checkpoint = 0;
    for (int i = 0; i < 400; ++i) {
        PlayGameSound("STEPS");
        ASSERT_EQ(Count(), static_cast<size_t>(i + 1));
        int32_t sound = Last().sound;
        ASSERT_TRUE(sound == 11 || sound == 12) << sound;
        (sound == 11 ? box : checkpoint) += 1;
        // Each variant plays at its own level.
        EXPECT_NEAR(Last().volume, sound == 11 ? 0.5 : 1.0, 1e-6);
    }
    // 200 are expected of each, with a standard deviation of 10, so the bound leaves five
    // deviations of room.
    EXPECT_GT(box, 150);
    EXPECT_GT(checkpoint, 150);

    // The choice is the game generator's: count x r / 32768.
    gRandomSeed.state = 7;
    // The copy starts from the same state, so its NextInt(2) foretells the index of the pick.
    cRandomSeed copy;
    copy.state = 7;
    int32_t expected = copy.NextInt(2);
    EXPECT_EQ(gSoundTable->Find("STEPS")->PickVariant(), gSoundTable->Find("STEPS")->mVariants[expected]);
    cSoundEntry* plain = gSoundTable->Find("BOX");
    // An entry without variants returns itself and must draw nothing, or picking a plain sound
    // would shift the game's random sequence.
    uint32_t state = gRandomSeed.state;
    EXPECT_EQ(plain->PickVariant(), plain);
    EXPECT_EQ(gRandomSeed.state, state);
}

TEST_F(SoundTableTest, ALoopStartsOnceAndFollowsItsPlace)
{
    cSoundLoop loop;
    loop.mEntry = gSoundTable->Find("BOX");
    loop.Play();
    loop.Play();
    ASSERT_EQ(Count(), 1u);
    EXPECT_TRUE(Last().looping);
    // The loop needs its instance later, to move it and to end it, so the instance must not
    // release itself.
    EXPECT_FALSE(Last().releaseWhenFinished);
    EXPECT_EQ(Last().plays, 1);

    const float near[2] = {50, 0};
    loop.PlayAt(near, 1.0f);  // already playing: moves it
    EXPECT_EQ(Count(), 1u);
    EXPECT_NEAR(Last().volume, 0.375, 1e-6);

    // Beyond the radius a loop is silent, never negative.
    const float far[2] = {300, 0};
    // At 300 the formula gives 0.5 - 0.5 x 90000 / 10000 = -4, which is held at 0.
    loop.Update(far, 1.0f);
    EXPECT_EQ(Last().volume, 0.0);

    loop.Stop();
    EXPECT_TRUE(Last().released);
    EXPECT_FALSE(loop.IsPlaying());
    // A playing loop would get 0.375 here; the volume staying 0 shows that a stopped one is left
    // alone.
    loop.Update(near, 1.0f);
    EXPECT_EQ(Last().volume, 0.0);

    // One-shots past the radius are dropped, but a loop has to start, since a later update can
    // bring it into range.
    loop.PlayAt(far, 1.0f);  // starts without a radius test
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Last().volume, 0.0);
    EXPECT_TRUE(Last().looping);
}

TEST_F(SoundTableTest, ALoopRecycledByTheManagerStartsAgain)
{
    cSoundLoop loop;
    loop.mEntry = gSoundTable->Find("CHECKPOINT");
    loop.Play();
    ASSERT_EQ(Count(), 1u);
    mManager->mPlayed.back()->released = true;  // the manager took the slot back
    const float here[2] = {0, 0};
    loop.Update(here, 1.0f);  // harmless on the released handle
    // The old instance now reports that it is released, so Play() has to fetch a new one instead
    // of taking the loop as running.
    loop.Play();
    ASSERT_EQ(Count(), 2u);
    EXPECT_FALSE(Last().released);
    EXPECT_TRUE(Last().looping);
}

TEST_F(SoundTableTest, ALoopOfVariantsPlaysOneOfThem)
{
    cSoundLoop loop;
    loop.mEntry = gSoundTable->Find("STEPS");
    const float near[2] = {50, 0};
    loop.PlayAt(near, 1.0f);
    ASSERT_EQ(Count(), 1u);
    ASSERT_NE(loop.mPlaying, nullptr);
    // Either variant may be picked, so the expected values come from mPlaying: at 50, BOX gives
    // 0.375 and CHECKPOINT 0.9975.
    EXPECT_EQ(Last().sound, loop.mPlaying->mSound);
    EXPECT_NEAR(Last().volume, loop.mPlaying->VolumeAt(near, 1.0f), 1e-6);

    // A set whose only variant is missing plays nothing.
    cSoundLoop forward;
    forward.mEntry = gSoundTable->Find("FORWARD");
    forward.Play();
    EXPECT_FALSE(forward.IsPlaying());
    EXPECT_EQ(Count(), 1u);
}

TEST_F(SoundTableTest, PeriodicSoundsPlayEveryPeriodPlusOffset)
{
    // Overwrites the ini of the sound table, but the table loaded in SetUp() stays in memory, so
    // BOX can still be played.
    WriteIni("[snd_step]\nname=BOX\nperiod=2000\noffset=500\n[empty]\n");
    cPeriodicSound step;
    step.Load("snd_step", "data\\sound\\sound.ini");
    EXPECT_EQ(step.mName, "BOX");
    EXPECT_EQ(step.mPeriod, 2000);
    EXPECT_EQ(step.mOffset, 500);
    cPeriodicSound none;
    // Set beforehand to show that Load() writes 0 when the section has no period.
    none.mPeriod = 5;
    none.Load("empty", "data\\sound\\sound.ini");
    EXPECT_EQ(none.mName, "");
    EXPECT_EQ(none.mPeriod, 0);

    step.Play();  // no game running
    EXPECT_EQ(Count(), 0u);

    cContext game;
    gCurrentGame = &game;
    std::vector<uint32_t> plays;
    // A sound is due once the time since its last play reaches period + offset = 2500, so the
    // offset counts in each round and not just in the first.
    for (uint32_t t = 0; t <= 8000; t += 10) {
        game.mGameTime = t;
        size_t before = Count();
        step.Play();
        none.Play();
        if (Count() != before)
            plays.push_back(t);
    }
    EXPECT_EQ(plays, (std::vector<uint32_t>{2500, 5000, 7500}));
}

TEST_F(SoundTableTest, ObjectsPlayAtTheirCentreFromTheCamera)
{
    cContext game;
    game.CreateLevel();
    cLevel* level = game.mLevel;
    ASSERT_NE(level, nullptr);
    level->mCameraCentre[0] = 1000;
    level->mCameraCentre[1] = 500;

    cDynamic object;
    object.Attach(level, nullptr);
    object.mPosition[0] = 1040;
    object.mPosition[1] = 490;
    object.mSize[0] = 20;
    object.mSize[1] = 20;  // centre (1050, 500): 50 to the right

    // The place is taken relative to the camera: (1050, 500) - (1000, 500) = (50, 0), where BOX
    // has 0.375.
    object.PlaySound("BOX", 1.0f);
    ASSERT_EQ(Count(), 1u);
    EXPECT_NEAR(Last().volume, 0.375, 1e-6);

    cSoundLoop loop;
    loop.mEntry = gSoundTable->Find("BOX");
    object.UpdateSoundLoop(loop, 1.0f);  // not playing: nothing
    EXPECT_EQ(Count(), 1u);
    object.PlaySoundLoop(loop, 2.0f);
    ASSERT_EQ(Count(), 2u);
    // 2 x 0.375. The factor isn't kept: the update below passes 1 and gets BOX's plain 0.5 at the
    // camera.
    EXPECT_NEAR(Last().volume, 0.75, 1e-6);
    object.mPosition[0] = 990;  // centre at the camera
    object.UpdateSoundLoop(loop, 1.0f);
    EXPECT_NEAR(Last().volume, 0.5, 1e-6);

    cPeriodicSound step;
    step.mName = "CHECKPOINT";
    step.mPeriod = 100;
    gCurrentGame = &game;
    // One whole period has passed, so the sound is due at once; the time of the play is kept in
    // mLast for the next round.
    game.mGameTime = 100;
    object.mPosition[0] = 1190;  // 200 to the right
    step.PlayAt(&object);
    ASSERT_EQ(Count(), 3u);
    EXPECT_EQ(Last().pan, 2500);
    EXPECT_EQ(step.mLast, 100);
    loop.Stop();
}

} // namespace
