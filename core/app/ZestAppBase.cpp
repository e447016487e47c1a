// Construction, start-up, the two background threads, shutdown and the
// fatal-error path of the application object.
#include "core/app/ZestAppBase.h"

#include <cstdio>
#include <ctime>

#include "core/threads/CriticalSection.h"
#include "base/DebugPrint.h"
#include "core/files/Folders.h"
#include "base/Paths.h"
#include "base/Random.h"
#include "base/Strings.h"
#include "base/SystemVersion.h"
#include "core/widgets/Dialog.h"
#include "core/widgets/WidgetFonts.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "media/sound/BassMusicInterface.h"
#include "media/sound/FModMusicInterface.h"
#include "media/images/MemoryImage.h"
#include "media/sound/MusicInterface.h"
#include "media/archive/PakInterface.h"
#include "media/resources/ResourceManager.h"
#include "media/sound/SoundManager.h"
#include "media/fonts/SysFont.h"
#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/system/Clock.h"
#include "platform/surface/Surface.h"
#include "platform/system/FaultHandler.h"
#include "platform/files/Files.h"
#include "platform/window/FailedSaveBox.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "raster/TriangleDispatch.h"

namespace Zest {

ZestAppBase* gAppBase = nullptr;
ZestAppBase* gCrashApp = nullptr;

namespace {

std::function<void(int)>& ExitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// The start of the default "APP_REQUIRES_DIRECTX" text; the address names
// where the graphics and sound libraries this program needs can be had.
const char* const kRequiresDirectXText =
    "This application requires DirectX to run.  You can get DirectX at "
    "https://www.libsdl.org/";

// A fatal end (the display lost, an X error about the game's own window, a
// resource error) keeps the recording as a fault does, on whichever thread
// it comes: from another than the main one, which alone adds to the
// recording, once the main thread has stopped adding (DemoAddition).
void SaveRecordingAtFatalEnd()
{
    if (ZestAppBase* app = gCrashApp)
        app->WriteDemoFileOnCrash();
}

} // namespace

bool IsAbsoluteDemoPath(const std::string& path)
{
    // A leading slash, or a drive letter with its colon, makes a path
    // absolute; nothing else does.
    if (!path.empty() && path[0] == '/')
        return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

void SetExitHandler(std::function<void(int)> handler)
{
    ExitHandler() = std::move(handler);
}

void RestoreDisplayAndExit(int code)
{
    // The display belongs to the main thread; from another, the main thread
    // may be using it this moment, and the window goes with the process.
    if (plat::IsMainThread() && gAppBase != nullptr && gAppBase->mDDInterface != nullptr && !gAppBase->mIsWindowed)
        gAppBase->mDDInterface->RestoreDisplayMode();
    if (ExitHandler())
        ExitHandler()(code);
    // The pointer and loading threads, and the sound's, may be running: the
    // process ends where they stand, with no static object taken down under
    // them (plat::EndProcessAtOnce). The message was told before this.
    plat::EndProcessAtOnce(code);
}

ZestAppBase::ZestAppBase()
{
    gAppBase = this;
    // Before the display is opened: the server dropping the connection, or
    // a reader of standard error that went, then fails a write, and the
    // run ends with its message and status, never killed by SIGPIPE.
    plat::IgnoreBrokenPipes();
    plat::SetFatalEndSaver(&SaveRecordingAtFatalEnd);

    std::string exePath = plat::GetExecutablePath();
    mProgramFolder = GetFileDirectory(exePath);
    mProductVersion = GetProductVersion(exePath);

    mTimeLoaded = plat::GetTicks();
    mLastPresentTime = plat::GetTicks();
    mNextPresentTime = mLastPresentTime;
    mAspectRatio.Set(4, 3);

    mStringProperties["DIALOG_BUTTON_OK"] = L"OK";
    mStringProperties["DIALOG_BUTTON_CANCEL"] = L"CANCEL";
    mStringProperties["UPDATE_CHECK_TITLE"] = L"Update Check";
    mStringProperties["UPDATE_CHECK_BODY"] = L"Checking if there are any updates available for this product ...";
    mStringProperties["UP_TO_DATE_TITLE"] = L"Up to Date";
    mStringProperties["UP_TO_DATE_BODY"] = L"There are no updates available for this product at this time.";
    mStringProperties["NEW_VERSION_TITLE"] = L"New Version";
    mStringProperties["NEW_VERSION_BODY"] =
        L"There is an update available for this product.  Would you like to visit the web site to download it?";

    mDemoPrefix = "zestapp";
    mDemoFileName = mDemoPrefix + ".dmo";

    mWidgetManager = new WidgetManager(this);
    mResourceManager = new ResourceManager(this);

    if (plat::GetWindowSystem().GetSystemMetric(plat::SM_TABLETPC_) != 0)
        mDisplayFlag = false;

    for (int i = 0; i < 512; ++i)
        mSaturationTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);

    // Transformed and triangle copies of software images draw through it.
    InitTriangleDispatchTable();

    gCrashApp = this;
}

ZestAppBase::~ZestAppBase()
{
    Shutdown();

    Confirm3DChoice();

    for (auto& entry : mDialogMap) {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(entry.second);
        delete entry.second;
    }
    mDialogMap.clear();
    mDialogList.clear();

    plat::WindowSystem& windows = plat::GetWindowSystem();
    if (mInvisHWnd != nullptr) {
        windows.SetUserData(mInvisHWnd, nullptr);
        windows.DestroyWindow(mInvisHWnd);
        mInvisHWnd = nullptr;
    }

    delete mWidgetManager;
    mWidgetManager = nullptr;
    delete mSoftwareScreenImage;
    mSoftwareScreenImage = nullptr;
    delete mOverlayImage;
    mOverlayImage = nullptr;
    delete mDemoClockImage;
    mDemoClockImage = nullptr;
    delete mOverlayFont;
    mOverlayFont = nullptr;
    delete mDemoClockFont;
    mDemoClockFont = nullptr;
    delete mResourceManager;
    mResourceManager = nullptr;
    DeleteSharedImages();

    delete mDDInterface;
    mDDInterface = nullptr;
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;

    if (mHWnd != nullptr) {
        windows.SetUserData(mHWnd, nullptr);
        windows.DestroyWindow(mHWnd);
        mHWnd = nullptr;
    }

    WaitForLoadingThread();
    mLoadingThread.Join();
    mCursorThread.Join();

    DestroyBuiltInCursors();

    // Run whatever the loop left queued, so nothing leaks.
    for (auto& entry : mDeferredDeletes)
        entry.mDestroy();
    mDeferredDeletes.clear();

    if (gAppBase == this)
        gAppBase = nullptr;
    if (gCrashApp == this)
        gCrashApp = nullptr;

    if (DemoRecordingCounts())
        WriteDemoFile();

    mInstanceMutex.Release();
    mQuitSignals.reset();
}

void ZestAppBase::Init()
{
    if (mShutdown)
        return;
    if (!mQuitSignals)
        mQuitSignals = std::make_unique<plat::QuitSignalCatcher>();
    // A save that fails from here on is shown to the player, who does not
    // read the terminal.
    plat::TellFailedSavesInBoxes();

    // Standing in for the DirectX check: the video back end must start. The
    // window system falls back to the headless one, so this only fails when
    // neither can be had.
    plat::WindowSystem& windows = plat::GetWindowSystem();

    // The ready-made widgets take their default fonts from the system fonts,
    // unless a maker was set up before (tests use fixed-metric fonts).
    if (GetSystemFontMaker() == nullptr) {
        SetSystemFontMaker([](const std::string& face, int32_t pointSize, int32_t charSet) -> Font* {
            return new SysFont(gAppBase, face, pointSize, charSet);
        });
    }

    PreInit();
    LoadSettings();

    // The data folder: per-user data, then company, then product.
    if (IsVistaOrLater()) {
        std::string folder = RemoveTrailingSlash(plat::GetUserDataFolder());
        folder += "/";
        if (!mCompanyName.empty())
            folder += mCompanyName + "/";
        folder += mProductName + "/";
        SetAppDataFolder(folder);
        if (!IsAbsoluteDemoPath(mDemoFileName))
            mDemoFileName = GetAppDataFolder() + mDemoFileName;
    }

    if (!mCmdLineParsed)
        ParseCommandLine();

    // A start that found no display would run unseen until killed. Headless
    // is for what asks for it: SDL's stand-in drivers, the tests, and a
    // demo played back, which ends by itself.
    if (!mPlayingDemo) {
        const std::string noDisplay = plat::NoDisplayReason();
        if (!noDisplay.empty()) {
            ShowError(noDisplay);
            RestoreDisplayAndExit(kFatalErrorExitCode);
        }
    }

    if (mIsScreenSaver)
        mOnlyAllowOneCopyToRun = false;

    if (!HandleStartDirectory(mProgramFolder) && !mProgramFolder.empty())
        plat::SetCurrentDirectory(mProgramFolder);

    // A missing or bad archive leaves the plain files in use. What is wrong
    // with a bad one is kept: when a resource then cannot be found, the
    // archive is the likely cause and the player is told of it.
    if (PakInterface* pak = FindPakInterface()) {
        std::string why;
        if (!pak->AddArchive("main.pak", &why) && !why.empty()) {
            mArchiveError = "main.pak cannot be used: " + why + ".";
            std::fprintf(stderr, "%s\n", mArchiveError.c_str());
        }
    }

    mNotifyMessage = windows.RegisterWindowMessage(mProductName + "Notify");

    if (!mInstanceMutex.Acquire(mProductName + "Mutex"))
        NotifyRunningInstance();

    mRandomSeed = plat::GetTicks();
    SeedRandom(mRandomSeed);

    if (mPlayingDemo) {
        std::string reason;
        if (!ReadDemoFile(reason)) {
            mPlayingDemo = false;
            ShowError(reason);
            RestoreDisplayAndExit(kFatalErrorExitCode);
        }
    }
    // The names a fault would write a recording to, made while that may
    // allocate. One the command line asked for begins only in Start, once
    // the application's own start (its data, its window) has passed too.
    if (mRecordingDemo)
        MakeDemoCrashNames();

    // The setting behind the "-software3d" switch, read where the choice is
    // made: before any window, which is made for GL only where GL may draw.
    // Read, and so recorded, whatever the switch says: a demo holds the
    // same reads with or without it, and replays either way.
    int32_t software3D = 0;
    if (ReadRegInt("Software3D", software3D) && software3D != 0)
        mForceSoftware3D = true;
    plat::SetHardwareDevicesAllowed(!mForceSoftware3D && !mPlayingDemo && !mRecordingDemo);

    mWideWindowProc = false;
    plat::WindowDesc invis;
    invis.className = "InvisWindow";
    invis.title = mTitle;
    invis.hidden = true;
    mInvisHWnd = windows.CreateWindow(invis);
    windows.SetUserData(mInvisHWnd, this);

    CreateBuiltInCursors();

    PreWidgetInit();

    mWidgetManager->Resize(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    if (mWindowed) {
        if (mWidth >= windows.GetSystemMetric(plat::SM_CXFULLSCREEN_) ||
            mHeight >= windows.GetSystemMetric(plat::SM_CYFULLSCREEN_)) {
            mWindowed = false;
            mForceFullscreen = true;
        }
    }

    CreateMainWindow();

    // The display as the recorded run started it.
    if (mPlayingDemo && ReadDemoCommand(DEMO_DISPLAY_MODE))
        ReadDemoDisplayMode();

    if (mSoundManager == nullptr)
        mSoundManager = new DSoundManager(mNoSound ? nullptr : mHWnd, mUseFMOD);

    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);

    if (mIsScreenSaver)
        SetCursorKind(11);

    PostInit();
    mInitialized = true;
}

MusicInterface* ZestAppBase::CreateMusicInterface(plat::WindowHandle window)
{
    if (mNoSound)
        return new MusicInterface();
    // The FMOD interface plays through the library the sound manager started.
    if (mUseFMOD)
        return new FModMusicInterface();
    return new BassMusicInterface(window);
}

void ZestAppBase::NotifyRunningInstance()
{
    if (!mOnlyAllowOneCopyToRun)
        return;
    if (mNotifyMessage != 0)
        plat::GetWindowSystem().BroadcastMessage(mNotifyMessage, 0, 0);
    // A second copy that stepped aside ends normally.
    RestoreDisplayAndExit(0);
}

void ZestAppBase::OnNotifyMessage(uintptr_t wParam, intptr_t lParam)
{
    (void)lParam;
    if (wParam != 0 || mHWnd == nullptr)
        return;
    plat::WindowSystem& windows = plat::GetWindowSystem();
    plat::WindowPlacement placement;
    if (windows.GetWindowPlacement(mHWnd, placement) && placement.showCmd == plat::SW_SHOWMINIMIZED_)
        windows.ShowWindow(mHWnd, plat::SW_RESTORE_);
    windows.SetForegroundWindow(mHWnd);
}

void ZestAppBase::StartCursorThread()
{
    if (mCursorThreadRunning)
        return;
    mCursorThreadRunning = true;
    plat::SetCurrentThreadPriority(plat::ThreadPriority::AboveNormal);
    mCursorThread.Start([this] { RunCursorThread(); });
}

void ZestAppBase::RunCursorThread()
{
    plat::SetCurrentThreadPriority(plat::ThreadPriority::AboveNormal);
    plat::WindowSystem& windows = plat::GetWindowSystem();
    int lastX = -1;
    int lastY = -1;
    while (!mShutdown) {
        int x;
        int y;
        if (mPlayingDemo) {
            x = mDemoMouseX;
            y = mDemoMouseY;
        } else {
            plat::PointI p;
            windows.GetCursorPos(p);
            plat::WindowHandle window = mHWnd;
            if (window != nullptr)
                p = windows.ScreenToClient(window, p);
            x = p.x;
            y = p.y;
        }
        DDInterface* display = mDDInterface;
        if (display != nullptr) {
            if (mDrawCount > 0) {
                AutoCrit guard(display->mCritSect);
                lastX = display->mCursorX;
                lastY = display->mCursorY;
            }
            if (x != lastX || y != lastY) {
                uint32_t now = plat::GetTicks();
                if (static_cast<int32_t>(now - mNextPresentTime) > display->mMillisecondsPerRefresh + 5) {
                    display->MoveCursor(x, y);
                    lastX = x;
                    lastY = y;
                } else {
                    AutoCrit guard(display->mCritSect);
                    display->mNextCursorX = x;
                    display->mNextCursorY = y;
                }
            }
        }
        plat::SleepMs(10);
    }
    mCursorThreadRunning = false;
}

void ZestAppBase::StartLoadingThread()
{
    if (mLoadingThreadStarted)
        return;
    // The run is past its start, also where the loading thread is started
    // without Start (a tool's, a test's own loop): a fatal end there keeps
    // the recording.
    if (mRecordingDemo)
        BeginDemoRecording();
    mYieldMainThread = true;
    plat::SetCurrentThreadPriority(plat::ThreadPriority::AboveNormal);
    mLoadingThreadStarted = true;
    mLoadingThread.Start([this] { RunLoadingThread(); });
}

void ZestAppBase::RunLoadingThread()
{
    LoadingThreadBody();
    DebugPrintf("Resource Loading Time: %d\r\n", static_cast<int>(plat::GetTicks() - mTimeLoaded));
    mLoadingThreadCompleted = true;
}

void ZestAppBase::WaitForLoadingThread()
{
    // The loading thread may be waiting for this thread to show its box.
    while (mLoadingThreadStarted && !mLoadingThreadCompleted) {
        plat::ServeMainThreadCalls();
        plat::SleepMs(20);
    }
}

void ZestAppBase::Shutdown()
{
    if (!plat::IsMainThread()) {
        mShutdownFromOtherThread = true;
        return;
    }
    if (mShutdown)
        return;

    mExitToTop = true;
    mShutdown = true;

    PreShutdown();

    if (mPlayingDemo) {
        SetMusicVolume(mToggledMusicVolume);
        SetSfxVolume(mToggledSfxVolume);
    }

    // A cursor thread that faulted waits for this thread to show its box.
    while (mCursorThreadRunning) {
        plat::ServeMainThreadCalls();
        plat::SleepMs(10);
    }

    if (mMusicInterface != nullptr)
        mMusicInterface->StopAllMusic();

    if (!mIsWindowed && mDDInterface != nullptr)
        mDDInterface->RestoreDisplayMode();

    if (mHWnd != nullptr)
        plat::GetWindowSystem().ShowWindow(mHWnd, plat::SW_HIDE_);

    if (mSettingsLoaded)
        SaveSettings();
}

void ZestAppBase::PrepareForCrash()
{
    // The fault may have come inside the mixer, SDL or an X call on this
    // very thread, holding their locks or waiting for an X reply that
    // nothing will read now: nothing here takes a lock or calls them. The
    // thread that feeds the sound device is stopped with the others, so
    // the sound breaks off once the device has played what it holds; the
    // flag below silences the music only where the sound system mixes on a
    // thread of its own that blocks every signal and so plays on. The
    // window, and the cursor over it, are left to the report run, which
    // withdraws this process's windows from its own connection as it shows
    // the report.
    plat::SilenceStreams(true);
    mCrashing = true;
}

void ZestAppBase::ShowErrorWide(const std::wstring& text)
{
    ShowError(WideToNarrow(text));
}

int ZestAppBase::ExitStatus() const
{
    return mFatalError ? kFatalErrorExitCode : 0;
}

void ZestAppBase::ShowError(const std::string& text)
{
    NoteFatalError();
    if (mIsScreenSaver) {
        LogScreensaverError(text);
        return;
    }
    BeginPopup();
    if (!mShutdown)
        plat::ShowMessageBox(text, GetString("FATAL_ERROR", "FATAL ERROR"), plat::kMbOk | plat::kMbIconError);
    EndPopup();
}

void ZestAppBase::ReadResourceManifest(const std::string& fileName)
{
    if (!mResourceManager->ParseManifestFile(fileName))
        ShowResourceError(true);
}

std::string ZestAppBase::ResourceErrorText() const
{
    const std::string text = mResourceManager != nullptr ? mResourceManager->GetErrorText() : std::string();
    if (mArchiveError.empty())
        return text;
    return mArchiveError + "\n" + text;
}

void ZestAppBase::ShowResourceError(bool exit)
{
    ShowError(ResourceErrorText());
    if (exit)
        RestoreDisplayAndExit(kFatalErrorExitCode);
}

void ZestAppBase::LogScreensaverError(const std::string& text)
{
    FILE* file = plat::OpenFile("ScrError.txt", mScreensaverLogStarted ? "a+" : "w");
    mScreensaverLogStarted = true;
    if (file == nullptr)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), local.tm_hour, local.tm_min, local.tm_sec,
                 plat::GetTicks());
    std::fclose(file);
}

std::string ZestAppBase::GetProductVersion(const std::string& path)
{
    // Only this program carries a version (a build constant standing in for
    // the version block); any other file has none.
    if (!path.empty() && path == plat::GetExecutablePath())
        return plat::ProductVersion();
    return std::string();
}

std::string ZestAppBase::GetCrashInfoText()
{
    uint32_t elapsed = (plat::GetTicks() - mTimeLoaded) / 1000;
    std::string text = "Product: " + mProductName + "\r\n";
    text += "Version: " + mProductVersion + "\r\n";
    text += "Time Loaded: " + FormatString("%02d:%02d:%02d", static_cast<int>(elapsed / 3600),
                                           static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
    text += "\r\nFullscreen: ";
    text += mIsWindowed ? "No" : "Yes";
    text += "\r\nPrimary ThreadId: " +
            FormatString("%X", static_cast<unsigned>(plat::MainThreadNumber())) +
            "\r\n";
    return text;
}

bool ZestAppBase::IsAltKeyUsed(int character)
{
    return character == '\r' || character == 'r' || character == 'R';
}

void ZestAppBase::ClearKeyStates()
{
    if (mWidgetManager != nullptr) {
        for (int i = 0; i < 255; ++i)
            mWidgetManager->mKeyDown[i] = false;
    }
    mCtrlDown = false;
    mAltDown = false;
}

} // namespace Zest
