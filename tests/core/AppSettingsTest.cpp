/*
 * Tests the application base object through its public fields and methods: settings kept in a
 * registry-like store, command-line parsing, demo recording and file naming, error output, muting,
 * start-up and shutdown, and the archive opened at start. A typical test builds a ZestAppBase,
 * sets fields such as mRegKey or mProgramFolder, calls Init or a narrower method, then checks
 * fields, the store's access log or the last message box. The free registry functions take no
 * application argument and depend on the live application's key, so that object must exist before
 * they are called. Where the application would end the process, the tests catch ExitCalled and
 * check its code.
 */
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/files/Folders.h"
#include "media/archive/PakInterface.h"
#include "media/sound/MusicInterface.h"
#include "tests/core/AppFixture.h"
#include "tools/PakWriter.h"

using testsupport::AppTest;
using testsupport::ExitCalled;

namespace {

class SettingsTest : public AppTest {};

// Both sequences are compared entry by entry, so adding, dropping or reordering a setting in the
// load or save code means changing these lists too.
TEST_F(SettingsTest, LoadAndSaveRunInOrderWithInProgressMarkingTheRun)
{
    // The application's mRegKey holds only the part below SOFTWARE, so the store key is spelled
    // out in full here.
    mStore->CreateKey("SOFTWARE\\Cat Game");
    auto app = std::make_unique<Zest::ZestAppBase>();
    app->mRegKey = "Cat Game";
    app->mAutoStartLoadingThread = false;
    app->mProgramFolder = mTempDir;
    app->Init();

    // InProgress is read last and written straight afterwards, which marks the run as under way.
    // The save list is not a mirror of this one: there WaitForVSync comes after InProgress.
    std::vector<std::string> expectedLoad = {
        "read MusicVolume", "read SfxVolume",     "read Muted",         "read ScreenMode",   "read PreferredX",
        "read PreferredY",  "read CustomCursors", "read WaitForVSync",  "read InProgress",   "write InProgress",
    };
    // Init may log more than the settings load, so only the leading entries are compared. This
    // size check must come first, or the iterator range below could run past the end of the log.
    ASSERT_GE(mStore->mLog.size(), expectedLoad.size());
    EXPECT_EQ(std::vector<std::string>(mStore->mLog.begin(), mStore->mLog.begin() + expectedLoad.size()), expectedLoad);

    int32_t inProgress = -1;
    ASSERT_TRUE(Zest::ReadRegInt("InProgress", inProgress));
    EXPECT_EQ(inProgress, 1);

    // Emptied so that the log holds nothing but what Shutdown writes, which allows an exact
    // comparison this time.
    mStore->mLog.clear();
    app->Shutdown();
    std::vector<std::string> expectedSave = {
        "write MusicVolume", "write SfxVolume",     "write Muted",      "write ScreenMode",  "write PreferredX",
        "write PreferredY",  "write CustomCursors", "write InProgress", "write WaitForVSync",
    };
    EXPECT_EQ(mStore->mLog, expectedSave);
    // Read straight from the store rather than through the application, which has already shut
    // down. Four zero bytes are the stored integer 0, so the mark set during load has been taken
    // back.
    plat::RegValue value;
    ASSERT_TRUE(mStore->ReadValue("SOFTWARE\\Cat Game", "InProgress", value));
    EXPECT_EQ(value.data, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(SettingsTest, StoredValuesAreAppliedAndMissingOnesKeepDefaults)
{
    mStore->CreateKey("SOFTWARE\\Cat Game");
    // Builds a stored integer with the lowest byte first: 123 becomes 7B 00 00 00. The cast to
    // unsigned keeps the shift well defined for negative values too.
    auto dword = [](int32_t v) {
        plat::RegValue value;
        value.type = plat::kRegDword;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return value;
    };
    // Volumes are stored as whole percentages, so 40 must load as 0.40, and a ScreenMode of 0
    // means windowed. SfxVolume and PreferredY are left out on purpose, to show that their
    // defaults of 0.85 and -1 survive the load.
    mStore->WriteValue("SOFTWARE\\Cat Game", "MusicVolume", dword(40));
    mStore->WriteValue("SOFTWARE\\Cat Game", "ScreenMode", dword(0));
    mStore->WriteValue("SOFTWARE\\Cat Game", "PreferredX", dword(123));

    Zest::ZestAppBase app;
    app.mRegKey = "Cat Game";
    app.LoadSettings();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.40);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
    EXPECT_TRUE(app.mWindowed);
    EXPECT_EQ(app.mPreferredX, 123);
    EXPECT_EQ(app.mPreferredY, -1);
    app.mSettingsLoaded = false;  // nothing to save back
}

// With mRegKey left empty, loading still finishes and sets mSettingsLoaded, but no request gets as
// far as the store: the log stays empty and both direct calls return false.
TEST_F(SettingsTest, EmptyRegistryKeyMakesEveryAccessANoOp)
{
    Zest::ZestAppBase app;
    app.LoadSettings();
    EXPECT_TRUE(app.mSettingsLoaded);
    EXPECT_FALSE(Zest::WriteRegInt("MusicVolume", 5));
    int32_t v = 0;
    EXPECT_FALSE(Zest::ReadRegInt("MusicVolume", v));
    EXPECT_TRUE(mStore->mLog.empty());
    app.mSettingsLoaded = false;
}

TEST_F(SettingsTest, ScreensaverModeLeavesInProgressAlone)
{
    mStore->CreateKey("SOFTWARE\\Cat Game");
    Zest::ZestAppBase app;
    app.mRegKey = "Cat Game";
    // Must be set before LoadSettings, which otherwise follows the read of InProgress with a
    // write, as the first test expects.
    app.mIsScreenSaver = true;
    app.LoadSettings();
    // Every setting is still read; nothing is written.
    const std::vector<std::string> expected = {
        "read MusicVolume", "read SfxVolume",     "read Muted",        "read ScreenMode", "read PreferredX",
        "read PreferredY",  "read CustomCursors", "read WaitForVSync", "read InProgress",
    };
    EXPECT_EQ(mStore->mLog.size(), expected.size());
    EXPECT_EQ(mStore->mLog, expected);
    for (const std::string& entry : mStore->mLog)
        EXPECT_NE(entry, "write InProgress");
    app.mSettingsLoaded = false;
}

// A refused write has to show up twice: as the return value, and as a zero result bit in the demo,
// because playback answers from what was recorded.
TEST_F(SettingsTest, FailedWriteIsReportedAndRecordedAsFailed)
{
    Zest::ZestAppBase app;
    app.mRegKey = "Cat Game";
    app.mRecordingDemo = true;
    mStore->mFailWrites = true;
    EXPECT_FALSE(Zest::WriteRegInt("MusicVolume", 5));
    // Header (gap 0), long form, command 12, result bit 0.
    app.mDemoBuffer.Rewind();
    // The fields have no separators, so they must be read in the order and widths they were
    // written: 4, 1, 5 and 1 bits, 11 in all. A wrong width here would shift each later check.
    EXPECT_EQ(app.mDemoBuffer.GetBits(4, false), 0);
    EXPECT_EQ(app.mDemoBuffer.GetBits(1, false), 0);
    EXPECT_EQ(app.mDemoBuffer.GetBits(5, false), Zest::DEMO_REGISTRY_WRITE);
    EXPECT_EQ(app.mDemoBuffer.GetBits(1, false), 0);
}

TEST_F(SettingsTest, SubKeyValuesAndRoundTripsOfEveryType)
{
    Zest::ZestAppBase app;
    app.mRegKey = "Cat Game";
    // The part before the backslash names a key below the application's own, and the rest names
    // the value in it. The KeyExists check further down finds that key in lower case, so key names
    // are matched without regard to case.
    ASSERT_TRUE(Zest::WriteRegString("Test3D\\Result", "passed"));
    ASSERT_TRUE(Zest::WriteRegBool("Is3D", true));
    // A negative number shows that the sign survives being stored as raw bytes.
    ASSERT_TRUE(Zest::WriteRegInt("PreferredX", -7));
    std::string text;
    ASSERT_TRUE(Zest::ReadRegString("Test3D\\Result", text));
    EXPECT_EQ(text, "passed");
    EXPECT_TRUE(mStore->KeyExists("software\\cat game\\test3d"));
    bool b = false;
    ASSERT_TRUE(Zest::ReadRegBool("Is3D", b));
    EXPECT_TRUE(b);
    int32_t v = 0;
    ASSERT_TRUE(Zest::ReadRegInt("PreferredX", v));
    EXPECT_EQ(v, -7);
    // A string is not a number.
    EXPECT_FALSE(Zest::ReadRegInt("Test3D\\Result", v));
    Zest::DeleteRegValue("Is3D");
    EXPECT_FALSE(Zest::ReadRegBool("Is3D", b));
}

// Records one read and one write, then replays them in the same order. Playback takes its answers
// from the demo, so the calls made here must match the recorded sequence.
TEST_F(SettingsTest, PlaybackAnswersReadsFromTheDemoNotTheStore)
{
    Zest::ZestAppBase recorder;
    recorder.mRegKey = "Cat Game";
    // Written before recording is switched on, so it puts 33 in the store without becoming part of
    // the demo.
    ASSERT_TRUE(Zest::WriteRegInt("SfxVolume", 33));
    recorder.mRecordingDemo = true;
    int32_t v = 0;
    ASSERT_TRUE(Zest::ReadRegInt("SfxVolume", v));
    ASSERT_TRUE(Zest::WriteRegInt("SfxVolume", 44));
    // The recording is moved to a buffer of its own first, so that SetBytes below is not handed
    // memory belonging to the buffer it is about to fill.
    Zest::Buffer recorded;
    recorded.SetBytes(recorder.mDemoBuffer.Data(), recorder.mDemoBuffer.ByteCount());

    // The store now says 44; the demo says 33 was read.
    recorder.mRecordingDemo = false;
    // Playback starts from the beginning: recording is off, the bytes are reloaded, and the read
    // position and update count are both set back.
    recorder.mPlayingDemo = true;
    recorder.mDemoBuffer.SetBytes(recorded.Data(), recorded.ByteCount());
    recorder.mDemoBuffer.Rewind();
    recorder.mLastDemoUpdateCnt = 0;
    mStore->mLog.clear();
    ASSERT_TRUE(Zest::ReadRegInt("SfxVolume", v));
    EXPECT_EQ(v, 33);
    // The success reported here is that of the recorded write of 44. The value 55 goes nowhere,
    // which the empty log confirms.
    EXPECT_TRUE(Zest::WriteRegInt("SfxVolume", 55));
    EXPECT_TRUE(mStore->mLog.empty());
}

TEST_F(SettingsTest, StringTableDefaultsAndOverrides)
{
    Zest::ZestAppBase app;
    // The second argument is only a fallback: the built-in text wins over "x".
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", "x"), "OK");
    EXPECT_EQ(app.GetString("NEW_VERSION_BODY", ""),
              "There is an update available for this product.  Would you like to visit the web site to download it?");
    EXPECT_EQ(app.GetString("FATAL_ERROR", "FATAL ERROR"), "FATAL ERROR");
    // SetString takes the text first and the name second, the reverse of GetString's name-first
    // order. The wide text comes back as a narrow string, and a second call for the same name
    // replaces the first.
    app.SetString(L"Fehler", "FATAL_ERROR");
    EXPECT_EQ(app.GetString("FATAL_ERROR", "FATAL ERROR"), "Fehler");
    app.SetString(L"Boom", "FATAL_ERROR");
    EXPECT_EQ(app.GetString("FATAL_ERROR", "FATAL ERROR"), "Boom");
}

class CommandLineTest : public AppTest {};

// Each row is a whole command line whose first word is the program itself. When both -record and
// -play are given, playing wins and recording is off. An equals sign inside quotes is dropped, so
// "a=b c.dmo" gives ab c.dmo. An unclosed quote swallows the rest of the line, so the -play after
// it is not seen as a parameter.
TEST_F(CommandLineTest, ParametersAndQuoting)
{
    struct Case {
        const char* line;
        bool playing;
        bool recording;
        bool screensaver;
        const char* demoFile;       // relative to the data folder, or absolute
        const char* programFolder;  // null: unchanged
    };
    const Case cases[] = {
        {"catgame", false, false, false, "zestapp.dmo", nullptr},
        {"catgame -play", true, false, false, "zestapp.dmo", nullptr},
        {"catgame -record", false, true, false, "zestapp.dmo", nullptr},
        {"catgame -record -play", true, false, false, "zestapp.dmo", nullptr},
        {"catgame -screensaver", false, false, true, "zestapp.dmo", nullptr},
        {"catgame -changedir=/opt/cat", false, false, false, "zestapp.dmo", "/opt/cat"},
        {"catgame -demofile=run.dmo", false, false, false, "run.dmo", nullptr},
        {"catgame -demofile=/abs/run.dmo", false, false, false, "/abs/run.dmo", nullptr},
        {"catgame \"-demofile=my run.dmo\"", false, false, false, "my run.dmo", nullptr},
        {"catgame -demofile=\"a=b c.dmo\"", false, false, false, "ab c.dmo", nullptr},
        {"\"/usr/games/cat game\" -play", true, false, false, "zestapp.dmo", nullptr},
        {"\"/usr/games/cat game -play", false, false, false, "zestapp.dmo", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Zest::ZestAppBase app;
        // The folder, demo name and program folder get known values before parsing, so a row that
        // should leave one alone can be told from a row that changes it.
        Zest::SetAppDataFolder(mTempDir + "/data/");
        app.mDemoFileName = "zestapp.dmo";
        app.mProgramFolder = "/start";
        plat::SetProcessCommandLine(c.line);
        app.ParseCommandLine();
        EXPECT_TRUE(app.mCmdLineParsed);
        EXPECT_EQ(app.mPlayingDemo, c.playing);
        EXPECT_EQ(app.mRecordingDemo, c.recording);
        EXPECT_EQ(app.mIsScreenSaver, c.screensaver);
        // Parsing puts the data folder in front of a relative name only when -demofile supplied
        // it; the default name stays bare at this stage.
        if (std::string(c.line).find("-demofile") == std::string::npos)
            EXPECT_EQ(app.mDemoFileName, "zestapp.dmo");
        else if (c.demoFile[0] == '/')
            EXPECT_EQ(app.mDemoFileName, c.demoFile);
        else
            EXPECT_EQ(app.mDemoFileName, mTempDir + "/data/" + c.demoFile);
        EXPECT_EQ(app.mProgramFolder, c.programFolder ? c.programFolder : "/start");
    }
}

TEST_F(CommandLineTest, UnknownWordIsFatalWithTheMessage)
{
    // The three words show that matching is case-sensitive, that unknown switches are refused, and
    // that a known word without its dash is refused as well.
    for (const char* word : {"-Play", "-bogus", "play"}) {
        SCOPED_TRACE(word);
        Zest::ZestAppBase app;
        plat::SetProcessCommandLine(std::string("catgame ") + word);
        // The box count carries over from one pass to the next, so each pass measures from its own
        // starting value.
        int count = plat::MessageBoxCount();
        try {
            app.ParseCommandLine();
            // Reached only if ParseCommandLine returns, which would mean the bad word was
            // accepted.
            ADD_FAILURE() << "no exit";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        ASSERT_EQ(plat::MessageBoxCount(), count + 1);
        EXPECT_EQ(plat::LastMessageBox().caption, "FATAL ERROR");
        EXPECT_EQ(plat::LastMessageBox().text, std::string("Invalid command line parameter: ") + word);
    }
}

TEST_F(CommandLineTest, NumberedDemosAreSearchedPrunedAndRecordedInOneFolder)
{
    std::string folder = mTempDir + "/demos/";
    Zest::MakeDirectories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when the helper returns.
    auto touch = [&](const std::string& name) { std::ofstream(folder + name) << "x"; };

    struct Case {
        std::vector<int> existing;
        const char* param;
        std::string expectFile;
        int deleted;  // -1: none
    };
    // Recording takes the highest existing number plus one, and -recnum=N limits how many demos
    // remain: with 1, 2, 3 and N=3 the new one is 4 and 1 goes, while N=5 leaves room for all.
    // -playnum=K counts back from the newest, so 1 gives 3 and 2 gives 2. In an empty folder
    // recording starts at 1 and playing asks for 0. A limit that is not a number prunes nothing.
    const Case cases[] = {
        {{1, 2, 3}, "-recnum=3", "zestapp4.dmo", 1},
        {{1, 2, 3}, "-recnum=5", "zestapp4.dmo", -1},
        {{1, 2, 3}, "-playnum=1", "zestapp3.dmo", -1},
        {{1, 2, 3}, "-playnum=2", "zestapp2.dmo", -1},
        {{}, "-recnum=3", "zestapp1.dmo", -1},
        {{}, "-playnum=1", "zestapp0.dmo", -1},
        {{2}, "-recnum=x", "zestapp3.dmo", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        // Rows share one folder, so it is rebuilt and the resolver cache cleared, to keep one
        // row's files from influencing the next.
        plat::RemoveTree(folder);
        Zest::MakeDirectories(folder);
        plat::ClearResolverCache();
        for (int n : c.existing)
            touch("zestapp" + std::to_string(n) + ".dmo");
        // Neither name may count as a numbered demo: one has no digits and the other a different
        // stem. The rows with no existing demos would give other numbers if they did.
        touch("zestappX.dmo");
        touch("other1.dmo");

        Zest::ZestAppBase app;
        Zest::SetAppDataFolder(folder);
        plat::SetProcessCommandLine(std::string("catgame ") + c.param);
        app.ParseCommandLine();
        EXPECT_EQ(app.mDemoFileName, folder + c.expectFile);
        // The oldest makes room only once the new demo is written: a start
        // that ends before keeps it, and so does a recording that has begun.
        if (app.mRecordingDemo)
            app.BeginDemoRecording();
        for (int n : c.existing)
            EXPECT_TRUE(plat::FileExists(folder + "zestapp" + std::to_string(n) + ".dmo")) << n;
        if (app.mRecordingDemo) {
            EXPECT_TRUE(app.WriteDemoFile());
            EXPECT_TRUE(plat::FileExists(folder + c.expectFile));
        }
        if (c.deleted >= 0) {
            EXPECT_FALSE(plat::FileExists(folder + "zestapp" + std::to_string(c.deleted) + ".dmo"));
        }
        for (int n : c.existing) {
            if (n != c.deleted) {
                EXPECT_TRUE(plat::FileExists(folder + "zestapp" + std::to_string(n) + ".dmo"));
            }
        }
    }
}

// Init forms the data folder from the company and product names and then puts it in front of the
// default demo name, which parsing alone leaves bare.
TEST_F(CommandLineTest, RelativeDemoFileLandsInTheDataFolderAtInit)
{
    Zest::ZestAppBase app;
    app.mCompanyName = "Paws";
    app.mProductName = "Cat Game";
    app.mAutoStartLoadingThread = false;
    app.mProgramFolder = mTempDir;
    app.Init();
    EXPECT_EQ(app.mDemoFileName, mTempDir + "/userdata/Paws/Cat Game/zestapp.dmo");
    EXPECT_EQ(Zest::GetAppDataFolder(), mTempDir + "/userdata/Paws/Cat Game/");
}

// The first error of a run replaces whatever an earlier run left in the file, and later ones are
// added after it. The failed third getline proves that the old line is gone and nothing else was
// written.
TEST_F(CommandLineTest, ScreensaverErrorLogTruncatesOnceThenAppends)
{
    Zest::ZestAppBase app;
    std::ofstream("ScrError.txt") << "old line\n";
    app.mIsScreenSaver = true;
    app.ShowError("first");
    mClock.Advance(5);
    app.ShowError("second");
    std::ifstream in("ScrError.txt");
    std::string line1;
    std::string line2;
    std::string extra;
    ASSERT_TRUE(std::getline(in, line1));
    ASSERT_TRUE(std::getline(in, line2));
    EXPECT_FALSE(std::getline(in, extra));
    // Each line holds the message, a time of day and a clock count. The pattern allows a single
    // word as message. The clock advances by 5 between the calls, hence 1000 and then 1005.
    std::regex format(R"((\w+) \d\d:\d\d:\d\d (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line1, m, format)) << line1;
    EXPECT_EQ(m[1], "first");
    EXPECT_EQ(m[2], "1000");
    ASSERT_TRUE(std::regex_match(line2, m, format)) << line2;
    EXPECT_EQ(m[1], "second");
    EXPECT_EQ(m[2], "1005");
}

// Passing true counts an automatic mute and false a manual one. After two of the first and one of
// the second, two automatic unmutes still leave the manual mute in force, and that is what gets
// saved as 1. Lifting it brings back the 0.5 set while muted.
TEST_F(CommandLineTest, MutingCountsAutomaticAndManualMutesApart)
{
    Zest::ZestAppBase app;
    app.mRegKey = "Cat Game";
    app.mMusicInterface = new Zest::MusicInterface();
    app.Mute(true);
    app.Mute(true);
    app.Mute(false);
    EXPECT_TRUE(app.IsMuted());
    // While muted a new volume is kept but the music gets silence.
    app.SetMusicVolume(0.5);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_DOUBLE_EQ(app.mMusicInterface->mVolume, 0.0);
    app.Unmute(true);
    app.Unmute(true);
    EXPECT_TRUE(app.IsMuted());
    app.SaveSettings();
    int32_t muted = -1;
    ASSERT_TRUE(Zest::ReadRegInt("Muted", muted));
    EXPECT_EQ(muted, 1);
    app.Unmute(false);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_DOUBLE_EQ(app.mMusicInterface->mVolume, 0.5);
}

} // namespace

namespace {

class LifecycleTest : public AppTest {};

TEST_F(LifecycleTest, StartRunsUntilClosedThenSavesSettings)
{
    mStore->CreateKey("SOFTWARE\\Cat Game");
    auto app = std::make_unique<Zest::ZestAppBase>();
    app->mRegKey = "Cat Game";
    app->mProgramFolder = mTempDir;
    app->Init();
    ASSERT_TRUE(app->mInitialized);
    // Posted before Start because Start does not return until the window is closed; the message is
    // already waiting when the loop begins.
    plat::GetWindowSystem().PostMessage(app->mHWnd, plat::WM_CLOSE_, 0, 0);
    app->Start();
    // Start has to return with the shutdown complete: cursor thread stopped, loading finished and
    // InProgress back at 0.
    EXPECT_TRUE(app->mShutdown);
    EXPECT_FALSE(app->mCursorThreadRunning);
    EXPECT_TRUE(app->mLoadingThreadCompleted);
    int32_t inProgress = -1;
    ASSERT_TRUE(Zest::ReadRegInt("InProgress", inProgress));
    EXPECT_EQ(inProgress, 0);
    // Comes after the registry read, which needs a live application. Destroying the object must
    // also clear the global pointer to it.
    app.reset();
    EXPECT_EQ(Zest::gAppBase, nullptr);
}

TEST_F(LifecycleTest, SecondCopyStepsAsideUnlessInScreensaverMode)
{
    // A process-wide switch, turned off again at the end so that other tests can create
    // applications freely.
    plat::SetSingleInstanceEnabled(true);
    plat::InstanceLock first;
    // Plays the part of the first copy. The lock name is the product name followed by Mutex, so
    // mProductName below must match it. It stays held through both blocks.
    ASSERT_TRUE(first.Acquire("Cat GameMutex"));
    {
        Zest::ZestAppBase app;
        app.mProductName = "Cat Game";
        app.mProgramFolder = mTempDir;
        try {
            app.Init();
            ADD_FAILURE() << "the second copy kept running";
        } catch (const ExitCalled& e) {
            // Stepping aside is a normal end, so the code is 0 and not the fatal error code.
            EXPECT_EQ(e.code, 0);
        }
    }
    {
        Zest::ZestAppBase app;
        app.mProductName = "Cat Game";
        app.mProgramFolder = mTempDir;
        app.mAutoStartLoadingThread = false;
        // The screensaver switch makes Init clear mOnlyAllowOneCopyToRun, so start-up succeeds
        // even though the lock is still taken.
        plat::SetProcessCommandLine("catgame -screensaver");
        app.Init();
        EXPECT_TRUE(app.mInitialized);
        EXPECT_FALSE(app.mOnlyAllowOneCopyToRun);
    }
    plat::SetSingleInstanceEnabled(false);
}

TEST_F(LifecycleTest, ADamagedArchiveIsNamedWhenTheResourcesAreMissing)
{
    // A packed tree whose manifest lives only in main.pak, and main.pak cut
    // short inside the manifest.
    const std::string manifest = "<ResourceManifest></ResourceManifest>";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(paktools::BuildPak({{"DATA\\DATA.XML", std::vector<uint8_t>(manifest.begin(), manifest.end()), 0}},
                                   bytes));
    // The manifest is the only entry, and the 3 bytes cut off the end belong to its contents. The
    // entry is still listed, but its data now runs past the end of the file.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(plat::WriteFileAtomic(mTempDir + "/main.pak", bytes.data(), bytes.size()));
    // The archive is mounted in a layer of this test, not the process's.
    PakInterface* before = FindPakInterface();
    // Declared outside the inner block so that it outlives the application using it; the previous
    // interface is put back only after that application is gone.
    PakInterface layer;
    RegisterPakInterface(&layer);
    {
        Zest::ZestAppBase app;
        app.mProgramFolder = mTempDir;
        app.mAutoStartLoadingThread = false;
        app.Init();
        // Counted after Init, which gets through with the damaged archive in place. The complaint
        // is due only when the manifest is actually asked for, as one box naming both the
        // archive's damage and the missing file.
        const int boxes = plat::MessageBoxCount();
        try {
            app.ReadResourceManifest("data/data.xml");
            ADD_FAILURE() << "the run went on without its manifest";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, Zest::kFatalErrorExitCode);
        }
        EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
        EXPECT_EQ(plat::LastMessageBox().text,
                  "main.pak cannot be used: the contents of DATA\\DATA.XML run past the end of the file.\n"
                  "Resource file not found: data/data.xml");
    }
    RegisterPakInterface(before);
}

TEST_F(LifecycleTest, NotifyMessageBringsAMinimisedWindowBack)
{
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.Init();
    plat::WindowSystem& windows = plat::GetWindowSystem();
    windows.ShowWindow(app.mHWnd, plat::SW_MINIMIZE_);
    plat::WindowPlacement placement;
    ASSERT_TRUE(windows.GetWindowPlacement(app.mHWnd, placement));
    ASSERT_EQ(placement.showCmd, plat::SW_SHOWMINIMIZED_);

    // A non-zero wparam is not the notice of a second copy.
    Zest::ZestAppBase::WindowProc(app.mHWnd, app.mNotifyMessage, 1, 0);
    ASSERT_TRUE(windows.GetWindowPlacement(app.mHWnd, placement));
    EXPECT_EQ(placement.showCmd, plat::SW_SHOWMINIMIZED_);

    // A zero wparam is the notice from a second copy: the window must leave the minimised state
    // and also become the active one. Calling WindowProc directly avoids the need for a running
    // message loop.
    Zest::ZestAppBase::WindowProc(app.mHWnd, app.mNotifyMessage, 0, 0);
    ASSERT_TRUE(windows.GetWindowPlacement(app.mHWnd, placement));
    EXPECT_NE(placement.showCmd, plat::SW_SHOWMINIMIZED_);
    EXPECT_EQ(windows.GetActiveWindow(), app.mHWnd);
}

TEST_F(LifecycleTest, WindowTooBigForTheDesktopForcesFullScreen)
{
    // The cast holds only while the tests run on the headless window system, which is what lets
    // them choose the desktop size.
    auto* headless = static_cast<plat::HeadlessWindowSystem*>(&plat::GetWindowSystem());
    headless->SetScreenSize(640, 480);
    // The work area is 30 rows shorter than the screen, and both sizes must be set before Init.
    // Since the window does not fit, Init gives up windowed mode in the setting as well as in the
    // actual state.
    headless->SetWorkArea(plat::RectI{0, 0, 640, 450});
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    app.Init();
    EXPECT_FALSE(app.mWindowed);
    EXPECT_TRUE(app.mForceFullscreen);
    EXPECT_FALSE(app.mIsWindowed);
}

} // namespace

namespace {

TEST(DemoPath, OnlyASlashOrADriveLetterMakesAPathAbsolute)
{
    struct Case {
        const char* path;
        bool absolute;
    };
    // A letter and a colon are enough, even with no slash after them, as in d:run.dmo. A digit
    // before the colon does not count, nor do leading backslashes, and an empty path is relative.
    for (Case c : {Case{"/home/cat/run.dmo", true}, Case{"C:\\runs\\a.dmo", true}, Case{"d:run.dmo", true},
                   Case{"run.dmo", false}, Case{"ab\\cd.dmo", false}, Case{"1:x.dmo", false},
                   Case{"\\\\server\\x.dmo", false}, Case{"", false}}) {
        EXPECT_EQ(Zest::IsAbsoluteDemoPath(c.path), c.absolute) << c.path;
    }
}

TEST(CrashParameter, RaisesTheFaultSignal)
{
    // The threadsafe style runs the test binary anew for the child process, so threads left by
    // other tests cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Zest::ZestAppBase app;
            app.HandleCommandLineParam("-crash", "");
        },
        "");
}

} // namespace

#include "media/archive/PakInterface.h"
#include "tools/PakWriter.h"

namespace {

class ArchiveStartTest : public AppTest {};

TEST_F(ArchiveStartTest, MainPakInTheProgramFolderIsMountedAtStart)
{
    std::string text = "from the archive";
    // Written before Init, which mounts main.pak from the program folder. The entry is stored with
    // a backslash and mixed case but opened below with a slash and other case, so the lookup must
    // ignore both differences.
    ASSERT_TRUE(paktools::WritePak(mTempDir + "/main.pak",
                                   {{"DATA\\Hello.txt", std::vector<uint8_t>(text.begin(), text.end()), 0}}));
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    app.Init();
    PakFileHandle* file = PakOpen("data/hello.TXT");
    ASSERT_NE(file, nullptr);
    // Zero-filled so that the 16 characters read are followed by a terminator when the buffer is
    // turned into a string. The read asks for 64 bytes and must report just the 16 that exist.
    char buffer[64] = {};
    EXPECT_EQ(PakRead(buffer, 1, sizeof(buffer), file), text.size());
    PakClose(file);
    EXPECT_EQ(std::string(buffer), text);
}

} // namespace
