#include "game/screens/GameApp.h"

#include <cstdio>

#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "game/dialogs/BaseMenu.h"
#include "game/play/StoryState.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/resources/ResourceManager.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/particles/ParticleTypes.h"
#include "world/ResourceIds.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"

namespace Zest {

GameApp* gGameApp = nullptr;
GameApp* gWinMainApp = nullptr;
bool gUse3D = true;
std::atomic<uint8_t> gLoadingState{0};
std::string gTestMapName;
Image* gCursorImage = nullptr;
int32_t gCursorIndex = 1;
uint8_t gGamePaused = 0;
uint8_t gGamePausedSaved = 0;

namespace {

constexpr const char* kSettingsItem = "Trellis";
constexpr const char* kManifestFile = "data/data.xml";
constexpr const char* kTestMapFile = "test.map";
constexpr const char* kLoadingGroup = "Loading";
constexpr const char* kGameGroup = "Game";
constexpr const char* kWorldMapImages[] = {
    "DATA\\DESIGN0\\MAP00.TGA",
    "DATA\\DESIGN0\\MAP01.TGA",
    "DATA\\DESIGN0\\MAP02.TGA",
};
// The framework keeps one image per cursor kind; the game's cursor picture
// stands for the first four (arrow, hand, drag, text).
constexpr int32_t kGameCursorSlots = 4;

// Before the window exists there is nothing to show an error in but a box
// (standard error headless); the run cannot go on without its settings.
[[noreturn]] void FailStartup(const std::string& text)
{
    plat::ShowMessageBox(text, "Error", plat::kMbOk | plat::kMbIconError);
    RestoreDisplayAndExit(1);
}

Image* ParticleImage(const char* key)
{
    return GetLytImage(key);
}

} // namespace

float LoadingBarValue(int32_t loaded, int32_t total)
{
    // Only sounds are counted while every resource moves the bar, so the
    // value runs past 1 when the group holds more than sounds; without any
    // sound there is nothing to divide by and the bar is full.
    if (total <= 0)
        return 1.0f;
    float value = 0.5f + 0.3f * static_cast<float>(loaded) / static_cast<float>(total);
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

GameApp::GameApp()
{
    // The layout file and the test level are looked for in the folder the
    // process was started from: Init changes to the program folder later.
    gTestMapName.clear();
    if (!LoadLytDirectory())
        FailStartup(std::string("The game's data file ") + kLytFileName + " is missing or damaged.");
    sMain* settings = nullptr;
    if (LoadLytItem(kSettingsItem, mSettingsObjects) && !mSettingsObjects.empty())
        settings = dynamic_cast<sMain*>(mSettingsObjects.front());
    std::string problem;
    if (settings == nullptr)
        problem = std::string(kLytFileName) + " has no settings item \"" + kSettingsItem + "\".";
    else if (settings->mXResolution <= 0 || settings->mYResolution <= 0)
        problem = std::string(kLytFileName) + ": the settings item \"" + kSettingsItem + "\" has no window size.";
    if (!problem.empty()) {
        UnloadLytImages(mSettingsObjects);
        mSettingsObjects.clear();
        FailStartup(problem);
    }

    mDebugKeysEnabled = false;
    mAutoEnable3D = true;
    mWidth = settings->mXResolution;
    mHeight = settings->mYResolution;
    mProductName = settings->mGameName;
    mProductVersion = settings->mVersion;
    mTitle = mProductName + " - " + mProductVersion;
    mRegKey = mProductName;
    // The triangle fillers were set up by the framework's constructor.

    if (FILE* file = plat::OpenFile(kTestMapFile, "rb")) {
        std::fclose(file);
        gTestMapName = kTestMapFile;
    }
}

GameApp::~GameApp()
{
    // A shutdown during loading leaves the thread finishing its current
    // resource; nothing it may still build is touched before it has ended.
    WaitForLoadingThread();

    UnloadLytImages(mSettingsObjects);
    ClearLytTables();
    gCursorImage = nullptr;
    for (int32_t i = 0; i < kGameCursorSlots; ++i)
        mCursorImages[i] = nullptr;

    DeleteAllScreens(this);
    DeleteParticleTypes();
    if (gSoundTable != nullptr) {
        delete gSoundTable;
        gSoundTable = nullptr;
    }
    if (gStoryState != nullptr) {
        delete gStoryState;
        gStoryState = nullptr;
    }
    if (mFade != nullptr) {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(mFade);
        delete mFade;
        mFade = nullptr;
    }
    SetScreenFadeDoneTest(nullptr);

    // A demo always plays in a window: the player's display choice is the
    // one the recorded run had, or a replay would change the player's file.
    const bool fullScreen = ShowsFullScreen(*this);
    if (fullScreen != gFullScreen && !gProfiles.empty()) {
        gFullScreen = fullScreen;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->fullScreen = fullScreen ? 1 : 0;
    }

    delete gImageCache;
    gImageCache = nullptr;

    // A run that ended before its players were read, or that found no file
    // it could read and made no player, has nothing to write: an empty file
    // would take the place of the players' own.
    if (ProfilesWorthSaving())
        SaveProfiles();
    ClearProfiles();
    ClearRecords();
    IniFreeCache();
    if (mResourceManager != nullptr)
        mResourceManager->DeleteResources("");
    mSettingsObjects.clear();

    if (gGameApp == this)
        gGameApp = nullptr;
    if (gWinMainApp == this)
        gWinMainApp = nullptr;
}

void GameApp::Init()
{
    ZestAppBase::Init();
    if (mShutdown)
        return;
    gGameApp = this;

    LoadRecordFile();
    if (LoadProfiles() && gCurrentProfile != nullptr) {
        gCustomCursors = gCurrentProfile->customCursors != 0;
        gFullScreen = gCurrentProfile->fullScreen != 0;
        gUse3D = true;
        SetMusicVolume(static_cast<double>(gCurrentProfile->musicVolume));
        SetSfxVolume(static_cast<double>(gCurrentProfile->soundVolume));
    } else {
        gFullScreen = true;
        gCustomCursors = true;
        gUse3D = true;
        SetMusicVolume(0.5);
        SetSfxVolume(0.7);
    }
    PlayMenuMusic();
    SwitchScreenMode(!gFullScreen, gUse3D, false);
    LoadHighScores();
    // A player file that could not be read has been kept aside; the player
    // hears of it once, before the first screen.
    const std::string unread = UnreadPlayerFilesText();
    if (!unread.empty())
        MessageBoxNarrow(unread, mTitle, plat::kMbOk | plat::kMbIconWarning);

    mFade = new CFade(-1, -1);
    mFade->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mFade);
    SetScreenFadeDoneTest(GameFadeDone);

    ReadResourceManifest(kManifestFile);
    if (!mResourceManager->LoadGroup(kLoadingGroup) || !ExtractFontResources(*mResourceManager)) {
        mShutdownFromOtherThread = true;
        ShowResourceError(true);
        return;
    }

    // The first screen fades in from black.
    gFadeAlpha = 255;
    mFade->mState = FADE_IN;
    mFade->mFrom = -1;
    const int32_t first = gTestMapName.empty() ? SLOT_SPLASH : SLOT_LOADING;
    mFade->mTo = first;
    SwitchScreen(-1, this, first);
}

void GameApp::LoadingThreadBody()
{
    auto stopped = [this] { return mShutdown || mShutdownFromOtherThread; };
    // Published whether or not the loading screen is up yet (the splash
    // comes first), so the screen shows where loading stands when it comes.
    auto publish = [this](float value) {
        mLoadingBarValue = value;
        mLoadingBarRedraw = true;
    };

    PreloadLytImages();
    publish(0.5f);

    mResourceManager->StartLoadGroup(kGameGroup);
    const int32_t total = mResourceManager->CountGroupSounds(kGameGroup);
    mNumLoadingThreadTasks = total;
    while (mResourceManager->LoadNextResource()) {
        const int32_t loaded = ++mCompletedLoadingThreadTasks;
        if (stopped())
            return;
        publish(LoadingBarValue(loaded, total));
    }
    if (stopped())
        return;

    if (mResourceManager->HadError() || !ExtractGameResources(*mResourceManager)) {
        // The framework's error box would also reset the main thread's
        // input and timing state; from this thread only the box is asked
        // for (the main thread shows it while this one waits; headless it
        // never waits), and the main thread ends the run.
        NoteFatalError();
        plat::ShowMessageBox(ResourceErrorText(), GetString("FATAL_ERROR", "FATAL ERROR"),
                             plat::kMbOk | plat::kMbIconError);
        mShutdownFromOtherThread = true;
        return;
    }

    LoadSoundTable();
    LoadGameMusic();
    CreateParticleTypes(ParticleImage);
    BuildSinCosTables();

    gImageCache = new cImageCache();
    gImageCache->mPermanent = 1;
    for (const char* name : kWorldMapImages)
        gImageCache->GetImage(name, 0);
    gStoryState = new cStoryState();
    gStoryState->LoadStoryCharacters();
    gImageCache->mPermanent = 0;

    LoadCursorImage();
    publish(1.0f);
}

void GameApp::OnLoadingDone()
{
    // After a failed load or a shutdown during loading the tables may not
    // exist; the run is ending anyway.
    if (mShutdownFromOtherThread || mShutdown)
        return;
    SetCursorImage(0);
    SetCustomCursors(gCustomCursors);
    gLoadingState = 1;
}

void GameApp::OnAppActivated()
{
    auto* game = dynamic_cast<CBaseMenu*>(mScreens[SLOT_GAME]);
    if (game == nullptr)
        return;
    game->SetInactive(false);
    gGamePaused = gGamePausedSaved;
}

void GameApp::OnAppDeactivated()
{
    auto* game = dynamic_cast<CBaseMenu*>(mScreens[SLOT_GAME]);
    if (game == nullptr)
        return;
    game->SetInactive(true);
    gGamePausedSaved = gGamePaused;
    gGamePaused = 1;
}

bool ShowsFullScreen(const ZestAppBase& app)
{
    return app.mPlayingDemo ? !app.mWindowed : !app.mIsWindowed;
}

void LoadCursorImage()
{
    gCursorImage = GetLytImage("cursor");
}

void SetCursorImage(int32_t index)
{
    // Only the one image cursor, index 0, exists.
    if (index != 0 || index == gCursorIndex)
        return;
    GameApp* app = gGameApp;
    if (app != nullptr) {
        for (int32_t i = 0; i < kGameCursorSlots; ++i)
            app->mCursorImages[i] = gCursorImage;
        if (app->mDDInterface != nullptr)
            app->mDDInterface->SetCursorImage(gCursorImage);
    }
    gCursorIndex = index;
}

void ResetGameAppGlobals()
{
    gGameApp = nullptr;
    gWinMainApp = nullptr;
    gUse3D = true;
    gLoadingState = 0;
    gTestMapName.clear();
    gCursorImage = nullptr;
    gCursorIndex = 1;
    gGamePaused = 0;
    gGamePausedSaved = 0;
    gFadeAlpha = 255;
    ResetMusicGlobals();
}

} // namespace Zest
