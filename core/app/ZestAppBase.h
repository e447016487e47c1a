#pragma once
// The framework's application object: one per process. It owns the windows,
// the display, the widget manager, the resource, sound and music managers;
// runs start-up, the fixed-step frame loop and shutdown; keeps the settings,
// the command line and the string table.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "core/widgets/ButtonListener.h"
#include "core/widgets/DialogListener.h"
#include "media/images/Image.h"
#include "media/Ratio.h"
#include "media/Rect.h"
#include "platform/window/Cursor.h"
#include "platform/window/QuitRequest.h"
#include "platform/system/System.h"
#include "platform/system/Thread.h"
#include "platform/window/Window.h"

namespace Zest {

class WidgetManager;
class ResourceManager;
class SoundManager;
class MusicInterface;
class DDInterface;
class Dialog;
class Image;
class MemoryImage;
class Font;

// The cursor shapes the game asks for. Kinds 1 and 2 are the program's own
// hand and drag cursors; 11 hides the pointer; 12 is the program's image
// cursor drawn by the display.
enum CursorKind : int32_t {
    CURSOR_ARROW = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAG = 2,
    CURSOR_TEXT = 3,
    CURSOR_NO = 4,
    CURSOR_SIZE_ALL = 5,
    CURSOR_SIZE_NESW = 6,
    CURSOR_SIZE_NS = 7,
    CURSOR_SIZE_NWSE = 8,
    CURSOR_SIZE_WE = 9,
    CURSOR_WAIT = 10,
    CURSOR_NONE = 11,
    CURSOR_IMAGE = 12,
    NUM_CURSORS = 13,
};

// Loop states of the frame loop.
enum LoopState : int32_t {
    LOOP_PUMP = 0,
    LOOP_UPDATE_OR_DRAW = 1,
    LOOP_FINISH_STEP = 2,
    LOOP_DONE = 3,
};

// Demo event commands (the long form's 5-bit command).
enum DemoCommand : int32_t {
    DEMO_MOUSE_MOVE = 0,
    DEMO_ACTIVATE = 1,
    DEMO_SIZE = 2,
    DEMO_KEY_DOWN = 3,
    DEMO_KEY_UP = 4,
    DEMO_KEY_CHAR = 5,
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTER = 7,
    DEMO_MOUSE_EXIT = 8,
    DEMO_LOADING_COMPLETE = 9,
    DEMO_REGISTRY_READ = 11,
    DEMO_REGISTRY_WRITE = 12,
    DEMO_HTTP_RESULT = 17,
    DEMO_SYNC = 18,
    DEMO_MOUSE_WHEEL = 21,
    DEMO_DISPLAY_MODE = 23,
    DEMO_FILLER = 31,
};

// One message waiting in the input queue.
struct QueuedMessage {
    plat::WindowHandle mWindow = nullptr;
    uint32_t mMessage = 0;
    uintptr_t mWParam = 0;
    intptr_t mLParam = 0;
};

struct DemoMarker {
    std::string mName;
    int32_t mUpdate = 0;
};

class ZestAppBase : public ButtonListener, public DialogListener {
public:
    ZestAppBase();
    virtual ~ZestAppBase();
    ZestAppBase(const ZestAppBase&) = delete;
    ZestAppBase& operator=(const ZestAppBase&) = delete;

    // --- frame loop --------------------------------------------------------
    virtual bool RunTimedFrame(bool allowSleep);
    virtual void UpdateWidgets();
    virtual bool UpdateOnce();
    virtual void UpdateFraction(double fraction);

    // --- windows and display ----------------------------------------------
    virtual void CreateMainWindow();
    virtual void ApplyCursor();
    virtual void ReapplyImageOptions();
    virtual void ReleaseNativeImageData();
    virtual void ReleaseImageCaches();
    virtual void OnLoadingDone() {}

    virtual MusicInterface* CreateMusicInterface(plat::WindowHandle window);
    virtual void PostInit() {}
    virtual void PreShutdown() {}
    virtual void PreTerminate() {}
    virtual void LoadingThreadBody() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    virtual void PreWidgetInit() {}
    virtual void BeginPopup();
    virtual void EndPopup();
    virtual int MessageBoxWide(const std::wstring& text, const std::wstring& caption, uint32_t flags);
    virtual int MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t flags);
    virtual void ShowErrorWide(const std::wstring& text);
    // A fatal error: the box, and the run then ends with a failure status
    // (kFatalErrorExitCode), whether it ends at once or at the next frame.
    virtual void ShowError(const std::string& text);
    // Marks the run as failed where a fatal error is told some other way
    // (a box from the loading thread); ExitStatus is then the failure code.
    // A recording in progress closes at this update: what the ending run
    // does after (its settings saved on the way out) belongs to no replay,
    // which plays to here and ends.
    void NoteFatalError();
    // What the process ends with: 0, or kFatalErrorExitCode after a fatal
    // error.
    int ExitStatus() const;
    virtual void LogScreensaverError(const std::string& text);

    // Queues an object for deletion once control is back at the loop depth
    // where it was queued (the loop may still be using it).
    template <class T>
    void DeferDelete(T* object)
    {
        if (object != nullptr)
            QueueDeferredDelete([object] { delete object; });
    }
    virtual void QueueDeferredDelete(std::function<void()> destroy);

    virtual void PrepareForCrash();
    virtual std::string GetProductVersion(const std::string& path);
    virtual std::string GetCrashInfoText();
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
    virtual void OnNotifyMessage(uintptr_t wParam, intptr_t lParam);
    virtual void NotifyRunningInstance();
    virtual void Start();
    virtual void Init();
    virtual void PreDisplayInit() {}
    virtual void PostDisplayInit() {}
    virtual bool HandleStartDirectory(const std::string& folder) { (void)folder; return false; }

    // --- volumes and muting -----------------------------------------------
    virtual double GetMusicVolume() { return mMusicVolume; }
    virtual double GetSfxVolume() { return mSfxVolume; }
    virtual bool IsMuted() { return mMuteCount > 0; }
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();

    // --- dialogs ------------------------------------------------------------
    // A new dialog with these values, not yet shown.
    virtual Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    // Closes any dialog of the id, then shows a new one.
    virtual Dialog* OpenDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual Dialog* FindDialog(int id);
    virtual void AddDialog(Dialog* dialog);
    // Sized and centred when it has no width yet; modal ones take the mouse
    // and the focus from everything below them.
    virtual void AddDialog(int id, Dialog* dialog);
    // False when no dialog has the id.
    virtual bool CloseDialog(int id, bool removeWidget, bool deleteDialog);
    virtual bool CloseDialog(int id);
    virtual bool CloseDialog(Dialog* dialog);
    virtual int GetDialogCount();
    // Dialog answers reach the game as button ids: the first button as the
    // dialog id + 2000, the second as the dialog id + 3000.
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // --- web address ---------------------------------------------------------
    // Starts the browser; false when it could not be started. Asking again
    // for the address still pending starts nothing.
    virtual bool OpenUrl(const std::string& url, bool shutdownWhenOpened);
    virtual void UrlOpenFailed(const std::string& url);
    virtual void UrlOpened(const std::string& url);

    // --- sound effects ---------------------------------------------------------
    virtual void PlaySample(int soundId);
    virtual void PlaySample(int soundId, int pan);
    virtual double GetSystemVolume();
    virtual void SetSystemVolume(double volume);

    virtual void CopyToClipboard(const std::string& text);
    virtual void SetVideoMemoryDrawSurface(bool on);
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
    virtual void SwitchScreenMode(bool windowed);
    virtual void SwitchScreenMode();
    // Whether both a window and the full screen can be had: not where full
    // screen was forced (a screen no larger than the game, a colour depth
    // only full screen takes) or was found impossible.
    bool CanSwitchScreenMode() const { return !mForceFullscreen && !mTriedColorDepthFallback; }

    virtual void ModalOpen() {}
    virtual void ModalClose() {}
    virtual void OnAppActivated() {}
    virtual void OnAppDeactivated() {}
    virtual bool IsAltKeyUsed(int character);
    // The developer keys, while the debug keys are on and during playback;
    // true when the key was used and goes no further.
    virtual bool OnDebugKey(int key);
    virtual bool PreviewKeyDown(int key, bool ctrl, bool alt) { (void)key; (void)ctrl; (void)alt; return false; }
    virtual void OnCloseRequest() {}
    virtual std::string GetExtraCrashInfo() { return std::string(); }
    // Extra form fields for a crash report upload; none here.
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) { (void)fields; }
    virtual bool DrawFrame();
    virtual void Redraw(const Rect* dirty);
    virtual void PreInit() {}
    virtual void MainLoop();
    virtual bool RunLoopStep(bool* updated);
    virtual bool RunUntilUpdated();
    virtual bool CanRestore() { return !mWindowDisabled; }

    // --- non-virtual operations -------------------------------------------
    void StartCursorThread();
    void StartLoadingThread();
    void WaitForLoadingThread();
    void ProcessDeferredDeletes();
    void UpdateTimeAccumulator();
    void ResetTimeAccumulator();
    int InitDisplay();
    void Set3DAcceleration(bool is3D, bool reinitialise);
    bool Is3DAccelerated() const;
    bool Is3DSupported() const;
    bool Is3DRecommended() const;
    void Confirm3DChoice();
    bool Display3DTestMeasuredNow() const;
    bool Display3DSceneFailed() const;
    void RecordDisplayMode();
    bool ProcessDeferredMessages();
    void UpdateActiveState();
    void ClearKeyStates();
    void SetCursorKind(int kind);
    void SetCustomCursors(bool custom);
    // The program's own hand and drag cursors.
    void CreateBuiltInCursors();
    void DestroyBuiltInCursors();

    // The image the widget manager draws into: the display's screen image,
    // or, while the display has none, a software image of the game size.
    Image* GetWidgetScreenImage();

    std::string GetString(const std::string& id, const std::string& defaultText) const;
    void SetString(const std::wstring& text, const std::string& id);

    // --- demo recording and playback --------------------------------------
    // The header of an event at the current update (gap, with fillers); the
    // caller writes form, command and body.
    void WriteDemoEventHeader();
    // Reads the next header unless one is pending; whether it is due now.
    bool ReadDemoEventHeader();
    // The next header, read unless one is pending; false once only padding
    // is left. Code that polls for its own events (the HTTP transfer) reads
    // through this.
    bool PeekDemoEvent();
    // Reads the demo file at start-up; false with the reason in error.
    bool ReadDemoFile(std::string& error);
    // Writes the recording through a temporary file; a failure is shown and
    // returned.
    bool WriteDemoFile();
    // For the crash catcher and a fatal end, on any thread: closes a
    // recording in progress at the current update (or where a fatal error
    // closed it) with a filler event and writes it to the demo file name,
    // using only calls a fault handler may make. A recording asked for on
    // the command line that has not begun yet writes nothing: the player's
    // last demo stays. Recording and playing end either way. True when a
    // recording was closed and written.
    bool WriteDemoFileOnCrash();
    // Whether a recording in progress is written when the run ends, however
    // it ends: one the command line asked for once its start has passed
    // (BeginDemoRecording), one the program set itself always.
    bool DemoRecordingCounts() const;
    // The names a fault writes the recording to, made on the main thread
    // while that may allocate; a fault before they are made writes to names
    // made in place, without the resolver.
    void MakeDemoCrashNames();
    // Whether the recording may be written from this thread: at once on the
    // main thread; on another, the main thread is asked to add nothing more
    // (DemoAddition), and true once no addition is under way, false when
    // one still is after a bounded wait.
    bool HoldDemoRecordingStill();
    // The recording asked for on the command line begins, once the start
    // has passed every check that may end it (the display, the switches,
    // another copy running, the data's first reads, the main window): Start
    // calls it, and so do StartLoadingThread and the loop's first step,
    // where those run without Start. The names a fault writes it to are made,
    // and the oldest numbered demo makes room. Until then no end of the
    // run, fatal or normal, writes a demo the command line asked for.
    void BeginDemoRecording();
    // Replays every event due at the current update count.
    void PlayDemoStep();
    // Whether an update must wait: an event of the current update is still
    // pending, or the demo has no events left. An event of another reader
    // that nobody took within a round of the loop ends the playback.
    bool DemoHoldsUpdate();
    // Whether the update waits, in its first round of the loop, for an
    // event of another reader: the loop draws a frame before it pumps
    // again, for the frame may be what reads it.
    bool DemoWaitsForReader() const;
    // The update's gate during playback: the recorded end of loading is
    // handled at its update, and an update waits while DemoHoldsUpdate says.
    bool PlaybackHoldsUpdate();
    // The frame loop's step while playback runs ahead of its target: updates
    // back to back, muted, a frame about once a second. True when it took
    // the step; when it is not running ahead it ends any mute it began and
    // leaves the step to the timed loop.
    bool FastForwardDemo();
    // For code that reads its own event back during playback (settings,
    // synchronised values): takes the next header, which must be the long
    // form of command; any other event ends playback as an invalid demo.
    bool ReadDemoCommand(int32_t command);
    // Ends playback of a demo that no longer matches the run: the run ends
    // with a failure status, the reason shown and on standard error.
    void StopDemoPlayback(const std::string& reason);
    // Ends playback at the current event, which makes no sense to this run
    // ("what" says why): the message names its byte in the file and its
    // update.
    void RejectDemoEvent(const std::string& what);
    // Whether this many bits of the current event's body are there; when
    // not, the event is rejected as cut short.
    bool DemoEventFits(int64_t bits);
    // The current event's kind in words.
    std::string DemoEventName() const;
    // Bodies read by more than one caller: a flag byte (0 or 1), and the
    // display mode (windowed flag, refresh rate). False when the event was
    // rejected.
    bool ReadDemoFlag(bool& flag);
    bool ReadDemoDisplayMode();
    // Ends the run once every recorded event has been replayed, telling the
    // player when the data stops before the update its recording reached.
    void EndDemoAtDataEnd();
    // A value recorded in one run comes back identically on playback.
    void SyncBufferWithDemo(Buffer& buffer);
    void SyncStringWithDemo(std::string& text);
    void SyncBoolWithDemo(bool& value);
    void ShowMarkerList();
    void ShowJumpToTime();
    void ToggleDemoSound();
    // Writers of input events, called where the input is dispatched, so the
    // demo holds exactly what the widgets got. Each does nothing unless a
    // recording runs; the ones taking references change the value to what
    // the demo can hold, and the caller dispatches that.
    bool RecordingDemoInput() const;
    // One addition to the recording, held from its check to its last bit
    // by the thread that adds (the main thread). False, and nothing is to
    // be added, once a fault or a fatal end on another thread writes the
    // recording out (WriteDemoFileOnCrash): that thread waits, for a
    // bounded time, until no addition is under way, so the buffer does not
    // move under its write.
    class DemoAddition {
    public:
        explicit DemoAddition(ZestAppBase& app);
        ~DemoAddition();
        DemoAddition(const DemoAddition&) = delete;
        DemoAddition& operator=(const DemoAddition&) = delete;
        explicit operator bool() const { return mOpen; }

    private:
        ZestAppBase& mApp;
        bool mOpen = false;
    };
    void RecordDemoCommand(int32_t command);
    void RecordDemoInputEvent(int32_t command);
    void RecordDemoKey(int32_t command, int32_t key);
    void RecordDemoChar(int32_t& character);
    void RecordDemoWheel(int32_t& notches);
    void RecordDemoFlag(int32_t command, bool flag);
    // False when the position is the one the demo already holds: such a move
    // is not dispatched while recording, as it would not be replayed.
    bool RecordDemoMouseMove(int32_t& x, int32_t& y);
    void RecordDemoMouseButton(bool down, int32_t code);

    // --- developer aids ----------------------------------------------------
    // The overlay's text images, made ready at the start of every frame, and
    // drawn over the widgets before the frame is presented.
    void PrepareDebugOverlay();
    void DrawDebugOverlay(Image* screen);
    std::string GetVideoStatsText();
    // The primary surface as "image<N>.png" in "_screenshots" of the data
    // folder; false when there was nothing to read or the file failed.
    bool TakeScreenshot();
    // "_dump\imagelist.html" with a thumbnail and a copy of every image in
    // the image set; false when the report could not be written.
    bool DumpImages();

    // The window procedure of both windows; finds the application through
    // the window's user data.
    static intptr_t WindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t HandleWindowMessage(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t DefaultWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // --- image registry and shared images ---------------------------------
    void AddMemoryImage(MemoryImage* image);
    void RemoveMemoryImage(MemoryImage* image);
    void Remove3DData(MemoryImage* image);
    // One image per (name, variant), both compared without regard to case;
    // isNew (may be null) tells whether this call made the entry.
    SharedImageHandle GetSharedImage(const std::string& name, const std::string& variant, bool* isNew);
    // A new, empty image on the display (a surface image), or in memory when
    // there is no display.
    MemoryImage* NewDisplayImage();
    MemoryImage* LoadImageFile(const std::string& path, bool commit);
    MemoryImage* DuplicateImage(Image* image);
    MemoryImage* DuplicateImage(Image* image, const Rect& rect);
    // Deletes the shared images nobody holds any more; the last action of
    // every update.
    void CleanupSharedImages();
    // Deletes every shared image, held or not; only the destructor does.
    void DeleteSharedImages();

    // Reads the resource manifest; a failure is shown and ends the program.
    void ReadResourceManifest(const std::string& fileName);
    // The resource manager's error text, after what is wrong with a
    // "main.pak" that could not be mounted.
    std::string ResourceErrorText() const;
    // Shows ResourceErrorText; then ends the program when exit is set.
    void ShowResourceError(bool exit);

public:
    // Fields.
    uint32_t mRandomSeed = 0;
    std::string mCaptionPrefix;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mTitle = "ZestApp";
    std::string mRegKey;
    std::string mProgramFolder;
    int32_t mPreferredX = -1;
    int32_t mPreferredY = -1;
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mToggledMusicVolume = 0.0;
    double mToggledSfxVolume = 0.0;
    bool mNoSound = false;
    bool mUseFMOD = false;
    bool mCmdLineParsed = false;
    plat::InstanceLock mInstanceMutex;
    bool mOnlyAllowOneCopyToRun = true;
    uint32_t mNotifyMessage = 0;
    WidgetManager* mWidgetManager = nullptr;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::atomic<bool> mCrashing{false};
    std::atomic<bool> mShutdown{false};
    bool mExitToTop = false;  // leave loop
    // From Init on, SIGTERM, SIGINT and SIGHUP are requests to end that
    // reach the main window as a close, also while a box or dialog waits:
    // the run ends as closing the window ends it, its files saved.
    std::unique_ptr<plat::QuitSignalCatcher> mQuitSignals;
    bool mWindowed = true;
    bool mIsWindowed = true;
    bool mForceFullscreen = false;
    bool mTriedColorDepthFallback = false;
    // The Enter of an Alt+Enter that switched the screen mode is still held:
    // its presses and its release belong to the switch, not to the game,
    // until it is released, pressed afresh (its release went to the window
    // the switch replaced) or the application loses the focus.
    bool mModeSwitchEnterHeld = false;
    bool mInitialized = false;
    uint32_t mTimeLoaded = 0;
    plat::WindowHandle mHWnd = nullptr;
    plat::WindowHandle mInvisHWnd = nullptr;
    bool mIsScreenSaver = false;
    std::list<QueuedMessage> mDeferredMessages;
    // System surface shown. Set by a box of any thread (the loading
    // thread's error), read by the main thread's window procedure.
    std::atomic<bool> mNoDefer{false};
    bool mDisplayFlag = true;
    DDInterface* mDDInterface = nullptr;
    bool mVideoMemoryDrawSurface = false;
    MusicInterface* mMusicInterface = nullptr;
    bool mSettingsLoaded = false;
    std::string mProductVersion;
    Image* mCursorImages[NUM_CURSORS] = {};
    plat::CursorHandle mOverrideCursor = nullptr;
    bool mIsOpeningURL = false;
    bool mShutdownOnURLOpen = false;
    std::string mOpeningURL;
    uint32_t mOpeningURLTime = 0;
    uint32_t mLastTimerTime = 0;
    uint32_t mTimerResumeTime = 0;
    int32_t mMuteCount = 0;
    int32_t mAutoMuteCount = 0;
    bool mMutedForFastForward = false;
    bool mMuteOnLostFocus = true;
    std::set<MemoryImage*> mImageSet;
    // Keyed by upper-case (name, variant); owns the entries' images.
    std::map<std::pair<std::string, std::string>, SharedImageEntry> mSharedImageMap;
    bool mCleanupSharedImages = false;

    // Frame loop.
    int32_t mUpdatesSinceDraw = 0;
    int32_t mFrameTime = 10;
    bool mIsDrawing = false;
    bool mUpdatedSinceDraw = true;
    double mUpdateFraction = 0.0;
    double mTimeAccumulator = 0.0;
    uint32_t mAccumulatorStamp = 0;
    uint32_t mLastInputTime = 0;
    int32_t mSleepCount = 0;
    int32_t mDrawCount = 0;
    int32_t mUpdateCount = 0;
    int32_t mLoopState = LOOP_PUMP;
    int32_t mLoopDepth = 0;
    double mUpdateMultiplier = 1.0;

    // Playback controls.
    bool mPaused = false;
    int32_t mTargetUpdate = 0;
    bool mRunToMarker = false;
    bool mRedrawRequest = false;

    uint32_t mLastPresentTime = 0;
    uint32_t mNextPresentTime = 0;
    uint32_t mLastDrawWork = 0;  // ms the last frame's drawing took
    int32_t mStepMode = 0;
    int32_t mCursorKind = 0;
    SoundManager* mSoundManager = nullptr;
    plat::CursorHandle mHandCursor = nullptr;
    plat::CursorHandle mDragCursor = nullptr;
    MemoryImage* mSoftwareScreenImage = nullptr;  // owned

    struct DeferredDelete {
        int32_t mDepth = 0;
        std::function<void()> mDestroy;
    };
    std::list<DeferredDelete> mDeferredDeletes;

    bool mMouseIn = false;
    bool mInMainLoop = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mMinimizedBySize = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;

    // Statistics.
    int32_t mDrawTime = 0;
    int32_t mScreenBltTime = 0;
    bool mShowFPS = false;
    int32_t mShowFPSMode = 0;  // 0 frames per second, 1 mouse position

    // Developer overlay: fonts and images made on first use and deleted
    // with the application.
    Font* mOverlayFont = nullptr;
    MemoryImage* mOverlayImage = nullptr;
    Font* mDemoClockFont = nullptr;
    MemoryImage* mDemoClockImage = nullptr;
    int32_t mOverlayFrames = 0;
    int32_t mOverlayFPS = 0;
    bool mOverlayRestart = false;
    uint32_t mDemoClockTime = 0;
    bool mDemoClockDrawn = false;

    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoadingThreadHandled = false;
    std::atomic<bool> mYieldMainThread{false};
    std::atomic<bool> mShutdownFromOtherThread{false};
    std::atomic<bool> mFatalError{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mCustomCursorsEnabled = false;
    bool mForcePresent = false;
    bool mWideWindowProc = false;
    std::atomic<int32_t> mNumLoadingThreadTasks{0};
    std::atomic<int32_t> mCompletedLoadingThreadTasks{0};

    // Demo.
    // The cursor thread reads them, the fault handler clears them.
    std::atomic<bool> mRecordingDemo{false};
    std::atomic<bool> mPlayingDemo{false};
    bool mDemoStopped = false;
    std::string mDemoPrefix = "zestapp";
    std::string mDemoFileName = "zestapp.dmo";
    Buffer mDemoBuffer;
    int32_t mDemoLength = 0;
    std::atomic<int32_t> mDemoMouseX{0};
    std::atomic<int32_t> mDemoMouseY{0};
    int32_t mLastDemoUpdateCnt = 0;
    bool mDemoNeedsCommand = true;
    bool mDemoIsShort = false;
    int32_t mDemoCmdNum = 0;
    int32_t mDemoCmdOrder = -1;
    bool mDemoLoadingComplete = false;
    std::list<DemoMarker> mDemoMarkers;
    bool mDemoEnded = false;        // playback: no events left
    int32_t mDemoStreamOffset = 0;  // file offset of the event stream
    int32_t mDemoEventBit = 0;      // stream bit where the current event starts
    uint32_t mDemoPumps = 0;        // PlayDemoStep calls so far
    int32_t mDemoHeldEvent = -1;    // the other reader's event an update last waited for (its order)
    uint32_t mDemoHeldAtPump = 0;   // mDemoPumps when it first did
    std::string mDemoCrashTarget;   // resolved demo file name
    std::string mDemoCrashTemp;     // its temporary name beside it
    // Set once MakeDemoCrashNames has made the names above; read by a fault
    // or a fatal end on any thread.
    std::atomic<bool> mDemoCrashNamesMade{false};
    // The command line asked for the recording ("-record", "-recnum"); it
    // counts once BeginDemoRecording has run.
    std::atomic<bool> mDemoRecordingAsked{false};
    std::atomic<bool> mDemoRecordingBegun{false};
    // The update a fatal error closed the recording at; -1 while none has.
    std::atomic<int32_t> mDemoClosedAt{-1};
    // Additions to the recording under way (DemoAddition), whether the
    // recording stands still for a write from another thread, and the
    // update count as the main thread last left it, for that write.
    std::atomic<int32_t> mDemoAdditions{0};
    std::atomic<bool> mDemoStandsStill{false};
    std::atomic<int32_t> mDemoUpdatesSeen{0};
    // "-recnum": the numbered demos kept, counting the one to be recorded;
    // the oldest beyond them goes once the new one is written. 0: none go.
    int mDemoNumbersKept = 0;
    // That oldest demo, resolved as the recording begins so that a fault
    // can remove it without allocating; empty when none goes.
    std::string mOldestDemoToRemove;
    // What is wrong with a "main.pak" that is there but could not be
    // mounted; empty when it was mounted or is missing.
    std::string mArchiveError;

    bool mDebugKeysEnabled = false;
    bool mEnableMaximizeButton = false;
    bool mCtrlDown = false;
    bool mAltDown = false;
    int32_t mRefreshRate = 100;
    bool mWaitForVSync = false;
    bool mChanged3DThisRun = false;
    bool mAutoEnable3D = false;
    bool mTest3D = false;
    // The software 3-D device even where a hardware one could be had: the
    // "-software3d" switch, or the setting "Software3D" (1). Demos, played
    // or recorded, always draw with it, so their frames repeat everywhere.
    bool mForceSoftware3D = false;
    int32_t mMinVidMemory3D = 6;
    int32_t mRecommendedVidMemory3D = 14;
    bool mFullScreenOption = false;
    bool mKeepAspectRatio = false;
    Rect mScreenBounds;
    Ratio mAspectRatio;
    std::map<std::string, std::wstring> mStringProperties;
    ResourceManager* mResourceManager = nullptr;

    // Additive drawing looks channel sums up here instead of clamping.
    uint8_t mSaturationTable[512] = {};

    // Loop state that would otherwise be process-wide.
    bool mIdlePause = false;
    uint32_t mIdleLimit = 0;
    bool mSystemScreensaverActive = false;
    uint32_t mLastScreensaverQuery = 0;
    bool mRedrawFailing = false;
    uint32_t mLastRestoreAttempt = 0;
    uint32_t mLastIdleCheck = 0;
    uint32_t mFastForwardDrawTime = 0;
    bool mFastForwardTimeSet = false;
    uint32_t mLastMonitorPowerTime = 0;
    bool mScreensaverClosing = false;
    bool mScreensaverCursorKnown = false;
    plat::PointI mScreensaverCursor;
    int32_t mScreensaverMoves = 0;

private:
    bool CheckScreensaverPassword(plat::WindowHandle window, uint32_t message, uintptr_t wParam);
    void HandlePlaybackKey(int character);
    void DispatchQueuedMessage(const QueuedMessage& entry);
    void DispatchKeyDown(int key, bool systemKey, bool wasDown);
    void RememberWindowPosition();
    void ApplyWindowSizeChange(uintptr_t sizeType);
    void HandleFrameTimer();
    void CheckUrlOpening(uint32_t now);
    void DispatchMouseMessage(const QueuedMessage& entry);
    void CheckMouseInside();
    void RunCursorThread();
    void RunLoadingThread();
    void RunIdleCheck(uint32_t now);

    plat::Thread mCursorThread;
    plat::Thread mLoadingThread;
    bool mScreensaverLogStarted = false;
};

extern ZestAppBase* gAppBase;
extern ZestAppBase* gCrashApp;

// The status a run ends with after a fatal error: a script or launcher must
// be able to tell it from a run the player ended.
constexpr int kFatalErrorExitCode = 1;

// Ends the process with the code, from any thread, at once: the threads
// still running are not waited for, and nothing the application saves at
// its normal end is saved (plat::EndProcessAtOnce). Tests replace the exit
// so fatal paths can be checked without ending the test program.
[[noreturn]] void RestoreDisplayAndExit(int code);
void SetExitHandler(std::function<void(int)> handler);

// Settings of the application object under "SOFTWARE\<registry key>", every
// read and write passing through demo recording and playback.
bool WriteRegValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t size);
bool WriteRegString(const std::string& name, const std::string& value);
bool WriteRegInt(const std::string& name, int32_t value);
bool WriteRegBool(const std::string& name, bool value);
bool ReadRegValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size);
bool ReadRegString(const std::string& name, std::string& value);
bool ReadRegInt(const std::string& name, int32_t& value);
bool ReadRegBool(const std::string& name, bool& value);
void DeleteRegValue(const std::string& name);

// Reads the whole file through the archive layer into the buffer, replacing
// what it held; false when the file cannot be opened or read.
bool ReadFileToBuffer(const std::string& fileName, Buffer& buffer);

// Whether a demo file name stands on its own or goes into the data folder:
// a leading '/' or a drive letter with its colon.
bool IsAbsoluteDemoPath(const std::string& path);

// The highest number n among the files prefix + n + ".dmo" in folder; 0
// when there are none.
int FindNumberedDemo(const std::string& folder, const std::string& prefix);
// The lowest-numbered of them when count - 1 is below how many there are:
// the one a new numbered demo replaces, once it is written, where count are
// kept; empty when none goes.
std::string OldestNumberedDemo(const std::string& folder, const std::string& prefix, int count);

} // namespace Zest
