// A looping sound of a set of variants while the sound manager has no free
// instance. Whether one is free depends on the machine (one-shots play out
// by the sound device's clock, a machine without a device frees them at
// once), and the loop's owner tries again every update: the game generator
// must roll once per run of the loop, however many tries it takes, or a
// replay would draw its drops and coin counts from another place in the
// sequence than its recording did.
#include "world/SoundTable.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "media/sound/SoundManager.h"
#include "tests/core/AppFixture.h"
#include "world/IniReader.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"
#include "world/WorldGlobals.h"

namespace {

// Silent instances that play until released.
class BusyTestInstance : public Zest::SoundInstance {
public:
    explicit BusyTestInstance(int id) : mId(id) {}
    void Release() override { mReleased = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    bool Play(bool, bool) override { return true; }
    void Stop() override {}
    bool IsPlaying() override { return !mReleased; }
    bool IsReleased() override { return mReleased; }
    double GetVolume() override { return 1.0; }

    int mId;
    bool mReleased = false;
};

// Every instance busy until the test frees them.
class BusyTestManager : public Zest::SoundManager {
public:
    BusyTestManager() : Zest::SoundManager(nullptr, false) {}
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        ++mTries;
        if (mBusy)
            return nullptr;
        auto instance = std::make_shared<BusyTestInstance>(id);
        mLast = instance;
        return instance;
    }
    bool mBusy = true;
    int mTries = 0;
    std::shared_ptr<BusyTestInstance> mLast;
};

class SoundLoopBusyTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetWorldGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        mManager = new BusyTestManager();
        mApp->mSoundManager = mManager;
        SOUND_BOX = 21;
        SOUND_CHECKPOINT = 22;
        const std::string ini = "[BOX]\n[CHECKPOINT]\n[STEPS]\nlink0=BOX\nlink1=CHECKPOINT\n";
        plat::CreateDirectory("data");
        plat::CreateDirectory("data/sound");
        ASSERT_TRUE(plat::WriteFileAtomic("data/sound/sound.ini", ini.data(), ini.size()));
        plat::ClearResolverCache();
        IniFreeCache();
        LoadSoundTable();
        ASSERT_NE(gSoundTable, nullptr);
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    BusyTestManager* mManager = nullptr;  // owned by the application
};

// Tries through busy updates, then the loop starts: one roll, and the loop
// plays the variant that roll chose. Stopped, its next run rolls anew.
TEST_F(SoundLoopBusyTest, TheVariantIsRolledOncePerRunWhateverTheTries)
{
    const cRandomSeed start = gRandomSeed;
    cRandomSeed expected = start;
    const int32_t pick = expected.NextInt(2);
    const int expectedSound = pick == 0 ? 21 : 22;

    for (int tries : {1, 5, 40}) {
        SCOPED_TRACE(tries);
        gRandomSeed = start;
        mManager->mBusy = true;
        cSoundLoop loop;
        loop.mEntry = gSoundTable->Find("STEPS");
        const float here[2] = {0, 0};
        for (int n = 0; n < tries; ++n) {
            if (!loop.IsPlaying())
                loop.PlayAt(here, 1.0f);
        }
        EXPECT_FALSE(loop.IsPlaying());
        mManager->mBusy = false;
        loop.PlayAt(here, 1.0f);
        ASSERT_TRUE(loop.IsPlaying());
        EXPECT_EQ(gRandomSeed.state, expected.state);
        EXPECT_EQ(mManager->mLast->mId, expectedSound);

        loop.Stop();
        cRandomSeed again = expected;
        again.Next();
        loop.Play();
        EXPECT_EQ(gRandomSeed.state, again.state);
        loop.Stop();
    }
}

} // namespace
