#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "game/play/StoryState.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameAppFixture.h"
#include "world/ImageCache.h"
#include "world/particles/ParticleTypes.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"

using gameapptest::GameAppTest;
using gameapptest::GameData;
using gameapptest::StandIn;
using gameapptest::StandInScreen;

namespace {

// A player with chosen screen mode, cursors and volumes.
profiletools::Bytes Player(const std::string& name, uint8_t fullScreen, uint8_t cursors, float music, float sound)
{
    profiletools::Bytes record = profiletools::NewProfileRecord(name, fullScreen, cursors);
    // The volumes are two neighbouring four-byte floats at offsets 24 and 28. The screen mode flag
    // is the byte at offset 20, which a later test reads back from the saved file.
    profiletools::PutFloat(record, 24, music);
    profiletools::PutFloat(record, 28, sound);
    return record;
}

bool Exists(const std::string& path)
{
    // The cache is dropped before the lookup so that the answer reflects files the application
    // wrote or a test deleted since the last one.
    plat::ClearResolverCache();
    return plat::FileExists(path);
}

TEST_F(GameAppTest, SizeTitleAndSettingsKeyComeFromTheSettingsItem)
{
    GameData data;
    data.width = 1024;
    data.height = 768;
    data.name = "Kitty";
    data.version = "3.0b";
    WriteGameData(data);
    Construct();
    EXPECT_EQ(mApp->mWidth, 1024);
    EXPECT_EQ(mApp->mHeight, 768);
    EXPECT_EQ(mApp->mProductName, "Kitty");
    EXPECT_EQ(mApp->mProductVersion, "3.0b");
    // The title joins name and version, "Kitty" and "3.0b" giving "Kitty - 3.0b", while the
    // settings key below is the name alone.
    EXPECT_EQ(mApp->mTitle, "Kitty - 3.0b");
    EXPECT_EQ(mApp->mRegKey, "Kitty");
    EXPECT_FALSE(mApp->mDebugKeysEnabled);
    EXPECT_TRUE(mApp->mAutoEnable3D);
    EXPECT_TRUE(Zest::gTestMapName.empty());

    // The fade and every screen are sized to the settings' window.
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    // The splash maker has to be registered by now, because Init already creates the first screen.
    Init();
    EXPECT_EQ(mApp->mFade->mWidth, 1024);
    EXPECT_EQ(mApp->mFade->mHeight, 768);
    ASSERT_NE(Screen(Zest::SLOT_SPLASH), nullptr);
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH)->mWidth, 1024);
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH)->mHeight, 768);
}

// Construction itself must give up here: one message box naming the layout file, then exit code 1.
// A settings item with a width of 0 counts as unusable just like a missing one.
TEST_F(GameAppTest, WithoutItsLayoutFileOrSettingsItemTheRunEndsNamingTheFile)
{
    struct Case {
        const char* what;
        bool layout;
        bool settingsItem;
        int width;
    };
    const Case cases[] = {
        {"no data folder", false, true, 800},
        {"no settings item", true, false, 800},
        {"no window size", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // A layout file left from earlier must not satisfy the case that writes none.
        plat::DeleteFile("data/resources.lyt");
        GameData data;
        data.layout = c.layout;
        data.settingsItem = c.settingsItem;
        data.width = c.width;
        data.manifest = false;
        WriteGameData(data);
        const int boxes = plat::MessageBoxCount();
        // Stays -1 if Construct returns normally, so a run that wrongly goes on fails the check
        // for 1.
        int code = -1;
        try {
            Construct();
        } catch (const testsupport::ExitCalled& exit) {
            code = exit.code;
        }
        EXPECT_EQ(code, 1);
        EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
        EXPECT_NE(plat::LastMessageBox().text.find("data\\resources.lyt"), std::string::npos)
            << plat::LastMessageBox().text;
        mApp.reset();
    }
}

TEST_F(GameAppTest, ATestLevelInTheStartFolderStartsOnTheLoadingScreen)
{
    ASSERT_TRUE(fixtures::WriteGameFile("test.map", {1, 2, 3}));
    // The splash gets a maker too, so its missing screen below shows that it was passed over and
    // not merely that it could not be made.
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    SetScreenMaker(Zest::SLOT_LOADING, StandIn("mnLoading"));
    Boot();
    EXPECT_EQ(Zest::gTestMapName, "test.map");
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH), nullptr);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_LOADING);
}

TEST_F(GameAppTest, AFirstStartWithoutProfilesTakesTheDefaultsAndFadesTheMenuMusicIn)
{
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    EXPECT_TRUE(gFullScreen);
    EXPECT_TRUE(gCustomCursors);
    EXPECT_TRUE(Zest::gUse3D);
    EXPECT_DOUBLE_EQ(mApp->mMusicVolume, 0.5);
    EXPECT_DOUBLE_EQ(mApp->mSfxVolume, 0.7);
    // Fatal on purpose: the two lines below index the list and would read past its end if fewer
    // calls had been recorded.
    ASSERT_GE(MusicCalls().size(), 2u);
    EXPECT_EQ(MusicCalls()[0], "load 0 data/music/menu.ogg");
    EXPECT_EQ(MusicCalls()[1], "in 0 0 0.005 loop");
    EXPECT_EQ(Zest::gMusicTrack, 0);
    EXPECT_EQ(Zest::gPreviousMusicTrack, 0);
    // The first screen fades in from black, starting this update.
    EXPECT_EQ(Zest::gFadeAlpha, 250);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_IN);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_SPLASH);

    // No file was read and no player made: the orderly end has nothing to
    // write (an empty file would take the place of one it could not read).
    mApp.reset();
    EXPECT_FALSE(Exists(kProfileFileName));
}

TEST_F(GameAppTest, TheCurrentPlayersChoicesApplyAndTheScreenModeReturnsToTheProfile)
{
    // Bob is the second record, so his values show that the player is chosen by the stored name
    // and not by position. His volumes, 0.25 and 0.125, are exact in single precision and survive
    // widening to double; 0.7f would not equal 0.7.
    WriteProfiles({Player("Ann", 1, 1, 0.5f, 0.7f), Player("Bob", 0, 0, 0.25f, 0.125f)}, "Bob");
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_STREQ(gCurrentProfile->name, "Bob");
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(gCustomCursors);
    EXPECT_TRUE(mApp->mIsWindowed);
    EXPECT_DOUBLE_EQ(mApp->mMusicVolume, 0.25);
    EXPECT_DOUBLE_EQ(mApp->mSfxVolume, 0.125);
    EXPECT_FALSE(mApp->mCustomCursorsEnabled);

    // Leaving in full screen stores it in the current player's record.
    mApp->SwitchScreenMode(false, true, false);
    ASSERT_FALSE(mApp->mIsWindowed);
    mApp.reset();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(kProfileFileName, bytes));
    // The header is followed by the fixed-size records in order, so Bob's record starts one record
    // size after Ann's, and his flag lies 20 bytes further on.
    ASSERT_EQ(bytes.size(), kProfileHeaderSize + 2 * kProfileRecordSize);
    EXPECT_EQ(bytes[kProfileHeaderSize + 20], 1);                       // Ann as she was
    EXPECT_EQ(bytes[kProfileHeaderSize + kProfileRecordSize + 20], 1);  // Bob now full screen
}

TEST_F(GameAppTest, AProfileFileOfAnotherRecordSizeIsNotLoaded)
{
    // Bob's choices are all the opposite of the defaults, so any value taken from his record would
    // show in the checks below.
    WriteProfiles({Player("Bob", 0, 0, 0.25f, 0.125f)}, "Bob", 1700);
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    EXPECT_EQ(gCurrentProfile, nullptr);
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_TRUE(gFullScreen);
    EXPECT_TRUE(gCustomCursors);
    EXPECT_DOUBLE_EQ(mApp->mMusicVolume, 0.5);
    EXPECT_DOUBLE_EQ(mApp->mSfxVolume, 0.7);
}

// The broken player files met as a player meets them: each is named once in
// one box before the first screen, the game starts as a first run, and after
// the run the file's own bytes are beside it, with nothing written over them.
struct UnreadableProfile {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and must be unique in the table.
    const char* what;
    // A path below the corpus folder; when it is empty, the bytes field is the file's content.
    const char* corpusFile;  // or these bytes
    std::vector<uint8_t> bytes;
};
const UnreadableProfile kUnreadableProfiles[] = {
    {"one_player_record_size_1700", "fuzz_profile/one_player_record_size_1700.dat", {}},
    {"random_bytes", "fuzz_profile/random_bytes.dat", {}},
    {"three_bytes", "", {1, 2, 3}},
};

// Joins the application fixture with the parameter access of GoogleTest, so a TEST_P body can use
// both Boot and GetParam.
class UnreadablePlayerFiles : public GameAppTest, public testing::WithParamInterface<UnreadableProfile> {};

// Both the player file and the high-score table are broken in the same run, which shows that one
// box covers the two of them, with a line for each.
TEST_P(UnreadablePlayerFiles, AreKeptAsideAndNamedOnceAndTheRunStartsAfresh)
{
    profiletools::Bytes profile = GetParam().bytes;
    if (GetParam().corpusFile[0] != '\0') {
        ASSERT_TRUE(plat::ReadWholeFile(std::string(FUZZ_CORPUS_DIR) + "/" + GetParam().corpusFile, profile));
    }
    const profiletools::Bytes scores = {0x41, 0x6E, 0x6E};  // a cut high-score table
    ASSERT_TRUE(fixtures::WriteGameFile(kProfileFileName, profile));
    ASSERT_TRUE(fixtures::WriteGameFile(kHighScoreFileName, scores));
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    // The count keeps running across tests, so only the difference from here on is compared.
    const int boxes = plat::MessageBoxCount();
    Boot();
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    // Each file by its whole path, as it is on disk.
    const std::string folder = std::filesystem::canonical(mTempDir).string();
    EXPECT_EQ(plat::LastMessageBox().text,
              folder + "/profile.dat could not be read in full: it is kept as " + folder +
                  "/profile.dat.bad, and the game starts without players.\n" + folder +
                  "/highscore.dat could not be read in full: it is kept as " + folder +
                  "/highscore.dat.bad, and the high scores start empty.");
    EXPECT_EQ(plat::LastMessageBox().caption, mApp->mTitle);
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(gCurrentProfile, nullptr);
    EXPECT_EQ(gHighScores[0].score, 0u);
    EXPECT_TRUE(gFullScreen);
    EXPECT_DOUBLE_EQ(mApp->mMusicVolume, 0.5);
    // Further updates must not raise the box a second time.
    Tick(3);
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);

    // With no player loaded the end of the run writes no new profile.dat, and the copies set aside
    // must still match the original bytes exactly.
    mApp.reset();
    EXPECT_FALSE(Exists(kProfileFileName));
    std::vector<uint8_t> kept;
    ASSERT_TRUE(plat::ReadWholeFile("profile.dat.bad", kept));
    EXPECT_EQ(kept, profile);
    ASSERT_TRUE(plat::ReadWholeFile("highscore.dat.bad", kept));
    EXPECT_EQ(kept, scores);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadablePlayerFiles, testing::ValuesIn(kUnreadableProfiles),
                         [](const testing::TestParamInfo<UnreadableProfile>& file) { return file.param.what; });

// Ending the application before Init leaves the player list unread. Saving that empty list would
// wipe out Ann and Bob, so the file is compared byte for byte before and after.
TEST_F(GameAppTest, ARunThatEndsBeforeItsPlayersAreReadLeavesTheirFileAsItWas)
{
    WriteProfiles({Player("Ann", 1, 1, 0.5f, 0.7f), Player("Bob", 0, 0, 0.25f, 0.125f)}, "Bob");
    std::vector<uint8_t> before;
    ASSERT_TRUE(plat::ReadWholeFile(kProfileFileName, before));
    WriteGameData();
    Construct();  // ended before Init read the players
    mApp.reset();
    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::ReadWholeFile(kProfileFileName, after));
    EXPECT_EQ(after, before);
}

TEST_F(GameAppTest, TheBarValueStartsAtAHalfAndMovesByThreeTenthsOfTheSoundCount)
{
    struct Case {
        int32_t loaded;
        int32_t total;
        float value;
    };
    // The value is 0.5 + 0.3 * loaded / total, held to at most 1. With a total of 10, 16 loaded
    // gives 0.98 and is kept, while 17 would give 1.01 and becomes 1. A total of 0 must be caught
    // before dividing, since 0 / 0 is not a number and 3 / 0 is infinite.
    const Case cases[] = {
        {0, 10, 0.5f},
        {1, 10, 0.5f + 0.3f * 1.0f / 10.0f},
        {10, 10, 0.5f + 0.3f * 10.0f / 10.0f},
        {16, 10, 0.5f + 0.3f * 16.0f / 10.0f},
        {17, 10, 1.0f},  // past the sounds: clamped
        {500, 10, 1.0f},
        {0, 0, 1.0f},    // a group without sounds: full, never infinite
        {3, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + " of " + std::to_string(c.total));
        const float value = Zest::LoadingBarValue(c.loaded, c.total);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

TEST_F(GameAppTest, TheLoadingThreadReportsTheBarPerLoadedResource)
{
    GameData data;
    data.extraImages = 100;  // more resources than sounds: the bar clamps early
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot(data);
    // Sound ids run from kFirstSoundResource to the end of the resource ids, so the difference is
    // their number, the total that the bar divides by.
    const int32_t sounds = RESOURCE_ID_COUNT - kFirstSoundResource;
    const std::vector<float>& seen = mResources->mBarValues;
    // One look per resource and the last, failing, step.
    ASSERT_EQ(seen.size(), static_cast<size_t>(sounds + 100 + 1));
    // Entry i is the bar as it stood after i resources were loaded, so the first one is the
    // starting value.
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_FLOAT_EQ(seen[i], Zest::LoadingBarValue(static_cast<int32_t>(i), sounds)) << i;
    // Exactly as many resources as there are sounds: 0.5 + 0.3 * 1 = 0.8. The extra images carry
    // the bar on from there until it is held at 1.
    EXPECT_FLOAT_EQ(seen[sounds], 0.8f);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_FLOAT_EQ(mApp->mLoadingBarValue.load(), 1.0f);
    EXPECT_TRUE(mApp->mLoadingBarRedraw.load());
    // The last step finds nothing to load and is not counted, so this is one less than the number
    // of looks.
    EXPECT_EQ(mApp->mCompletedLoadingThreadTasks.load(), sounds + 100);
    EXPECT_EQ(Zest::gLoadingState.load(), 1);
}

TEST_F(GameAppTest, AGameGroupWithoutSoundsGivesAFullBar)
{
    GameData data;
    // Puts the sounds in the loading group, which leaves the game group with just the three
    // images.
    data.soundsInLoading = true;
    data.extraImages = 3;
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot(data);
    // Four looks for three images. The first 0.5 is the bar's preset value and not a computed one,
    // as LoadingBarValue(0, 0) would give 1; from the first loaded image on, the total of 0 makes
    // it full.
    EXPECT_EQ(mResources->mBarValues, (std::vector<float>{0.5f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Zest::gLoadingState.load(), 1);
}

TEST_F(GameAppTest, AGameGroupThatFailsShowsTheErrorAndEndsTheRunInOrder)
{
    GameData data;
    data.soundsInLoading = false;
    data.gameSounds = false;  // the fixed sounds are missing
    // A loaded player gives the orderly end something to save, which the last check relies on.
    WriteProfiles({Player("Ann", 1, 1, 0.5f, 0.7f)}, "Ann");
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    const int boxes = plat::MessageBoxCount();
    WriteGameData(data);
    Construct();
    Init();
    RunLoadingThread();
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(plat::LastMessageBox().caption, "FATAL ERROR");
    EXPECT_NE(plat::LastMessageBox().text.find("SOUND_"), std::string::npos) << plat::LastMessageBox().text;
    // The loading thread only raises this flag. The shutdown proper happens in the next update,
    // which then returns false.
    EXPECT_TRUE(mApp->mShutdownFromOtherThread.load());
    // The next frame shuts down; the loading end changes nothing.
    EXPECT_FALSE(Tick(1));
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(Zest::gLoadingState.load(), 0);
    EXPECT_EQ(gSoundTable, nullptr);
    EXPECT_EQ(gImageCache, nullptr);
    // The file is removed while the application still runs, so finding it again afterwards proves
    // that the end of the run wrote it.
    plat::DeleteFile(kProfileFileName);
    mApp.reset();
    EXPECT_TRUE(Exists(kProfileFileName));
}

TEST_F(GameAppTest, ClosingDuringLoadingStopsTheThreadAfterItsResourceAndStillSavesThePlayers)
{
    WriteProfiles({Player("Ann", 1, 1, 0.5f, 0.7f)}, "Ann");
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    WriteGameData();
    Construct();
    Init();
    LoadUntilPausedAt(3);
    // A fatal assertion inside a helper returns only from that helper, so the test has to leave by
    // itself.
    if (HasFatalFailure())
        return;
    // The close must arrive while the thread is still held at its third resource. Releasing the
    // thread first would let it load more before it saw the shutdown, and the count of 3 below
    // would no longer be certain.
    Send(plat::WM_CLOSE_);
    EXPECT_TRUE(mApp->mShutdown.load());
    mResources->mRelease = true;
    // The thread has to be finished before the globals are read, otherwise it could still be
    // changing them.
    WaitForLoadingThread();

    // The resource in progress was the last.
    EXPECT_EQ(mApp->mCompletedLoadingThreadTasks.load(), 3);
    EXPECT_EQ(gSoundTable, nullptr);
    EXPECT_EQ(gImageCache, nullptr);
    EXPECT_EQ(gStoryState, nullptr);
    EXPECT_EQ(gParticleTypes[0], nullptr);
    EXPECT_EQ(Zest::gCursorImage, nullptr);
    // Nothing that was never built is used.
    mApp->OnLoadingDone();
    EXPECT_EQ(Zest::gLoadingState.load(), 0);
    EXPECT_EQ(mApp->mCursorImages[0], nullptr);
    EXPECT_EQ(Zest::gCursorIndex, 1);

    plat::DeleteFile(kProfileFileName);
    mApp.reset();
    EXPECT_TRUE(Exists(kProfileFileName));
}

TEST_F(GameAppTest, TheLoadingThreadBuildsTheGamesTablesAndTheCursor)
{
    // Still zero before the run, so the 1 found in this entry later comes from the loading thread.
    EXPECT_EQ(gSinTable[256], 0.0f);
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();

    // pi as 3.14159 in single precision: the quarter turn's angle is the
    // float 1.5707951, whose cosine is 1.27e-6, not the -4.4e-8 of the
    // float nearest pi / 2.
    EXPECT_FLOAT_EQ(gSinTable[0], 0.0f);
    EXPECT_FLOAT_EQ(gCosTable[0], 1.0f);
    // A full turn is 1024 steps, so entry 256 is the quarter turn and 512 the half turn.
    EXPECT_FLOAT_EQ(gSinTable[256], 1.0f);
    EXPECT_NEAR(gCosTable[256], 1.2675908e-6f, 1e-12f);
    // The expected angle is multiplied out in single precision and only then widened for the sine,
    // and the result is narrowed again. Near half a turn the sine is almost 0, so another order of
    // rounding would show.
    EXPECT_FLOAT_EQ(gSinTable[512], static_cast<float>(std::sin(static_cast<double>(512.0f * 2.0f * 3.14159f / 1024.0f))));
    EXPECT_FLOAT_EQ(gCosTable[1023], static_cast<float>(std::cos(static_cast<double>(1023.0f * 2.0f * 3.14159f / 1024.0f))));

    ASSERT_NE(gSoundTable, nullptr);
    ASSERT_NE(gStoryState, nullptr);
    EXPECT_NE(gParticleTypes[0], nullptr);
    EXPECT_NE(gParticleTypes[kParticleTypeCount - 1], nullptr);
    // The table has gaps: this slot stays null although the first and last types are built, so
    // code that walks it has to allow for null.
    EXPECT_EQ(gParticleTypes[49], nullptr);

    // The three world-map pictures, kept through every purge.
    ASSERT_NE(gImageCache, nullptr);
    ASSERT_EQ(gImageCache->mImages.size(), 3u);
    EXPECT_EQ(gImageCache->mImages[0]->name, "DATA\\DESIGN0\\MAP00.TGA");
    EXPECT_EQ(gImageCache->mImages[2]->name, "DATA\\DESIGN0\\MAP02.TGA");
    for (const cImageCacheEntry* entry : gImageCache->mImages)
        EXPECT_NE(entry->lock, 0);
    EXPECT_EQ(gImageCache->mPermanent, 0);

    // Tracks 1 to 6, loaded but not played.
    const std::vector<std::string> loads(MusicCalls().begin() + 2, MusicCalls().end());
    EXPECT_EQ(loads, (std::vector<std::string>{"load 1 data/music/theme1.ogg", "load 2 data/music/theme2.ogg",
                                               "load 3 data/music/theme3.ogg", "load 4 data/music/theme4.ogg",
                                               "load 5 data/music/theme5.ogg", "load 6 data/music/bonus.ogg"}));

    // The cursor picture in the framework's first four slots.
    ASSERT_NE(Zest::gCursorImage, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mApp->mCursorImages[i], Zest::gCursorImage) << i;
    EXPECT_EQ(mApp->mCursorImages[4], nullptr);
    EXPECT_EQ(Zest::gCursorIndex, 0);
    EXPECT_TRUE(mApp->mCustomCursorsEnabled);
}

TEST_F(GameAppTest, SetCursorImageTakesOnlyIndexZeroAndOnlyOnce)
{
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    ASSERT_EQ(Zest::gCursorIndex, 0);
    Zest::Image* cursor = Zest::gCursorImage;
    // Emptying the slot makes a repeated assignment visible, since it would put the picture back.
    mApp->mCursorImages[0] = nullptr;
    Zest::SetCursorImage(0);  // the same index again: nothing
    EXPECT_EQ(mApp->mCursorImages[0], nullptr);
    Zest::SetCursorImage(1);  // no such cursor
    EXPECT_EQ(mApp->mCursorImages[0], nullptr);
    EXPECT_EQ(Zest::gCursorIndex, 0);
    // With another index recorded as current, asking for 0 counts as a change again and the slot
    // is refilled.
    Zest::gCursorIndex = 1;
    Zest::SetCursorImage(0);
    EXPECT_EQ(mApp->mCursorImages[0], cursor);
}

TEST_F(GameAppTest, LosingFocusPausesTheGameScreenAndActivationRestoresTheEarlierPause)
{
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    SetScreenMaker(Zest::SLOT_GAME, StandIn("mnMainMenu"));
    Boot();

    // Without a game screen the focus changes nothing.
    Activate(false);
    EXPECT_EQ(Zest::gGamePaused, 0);
    // Puts the focus back, so the cases below start from an active window.
    Activate(true);

    struct Case {
        uint8_t pausedBefore;
    };
    // Starting once running and once paused tells restoring from clearing: a game paused before
    // the focus was lost must still be paused after it returns.
    for (Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(static_cast<int>(c.pausedBefore));
        // The cast is valid only because the maker registered for SLOT_GAME above produces a
        // StandInScreen.
        auto* game = static_cast<StandInScreen*>(Zest::CreateGameScreen(*mApp));
        ASSERT_NE(game, nullptr);
        Zest::gGamePaused = c.pausedBefore;
        Activate(false);
        EXPECT_EQ(Zest::gGamePaused, 1);
        EXPECT_TRUE(game->mInactive);
        Activate(true);
        EXPECT_EQ(Zest::gGamePaused, c.pausedBefore);
        EXPECT_FALSE(game->mInactive);
    }
}

} // namespace
