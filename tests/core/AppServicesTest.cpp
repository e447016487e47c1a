/*
 * Drives a whole application object through its services: dialogs, sound, web addresses, cursors,
 * clipboard, file reading and drawing. The fixture installs headless platform services, keeps raw
 * pointers for inspecting them, and starts an app whose overrides record button calls and dialog
 * deletions. Mouse messages go in through the headless window system and take effect once the loop
 * is stepped, by Settle or by a dialog's own wait. Sound calls land in one shared log, so tests
 * compare whole sequences. The app is destroyed before the services beneath it are removed.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/Dialog.h"
#include "core/widgets/DialogButton.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "media/images/MemoryImage.h"
#include "media/sound/MusicInterface.h"
#include "media/sound/SoundManager.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Cursor.h"
#include "platform/system/Shell.h"
#include "platform/surface/Surface.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"

using testsupport::AppTest;
using testsupport::EventWidget;

namespace {

// Counts its own deletion in an integer outside itself, so a test can tell a closed dialog from a
// deleted one without touching freed memory.
class CountedDialog : public Zest::Dialog {
public:
    CountedDialog(int* deaths, int id, bool modal, const std::string& header, const std::string& lines,
                  const std::string& footer, int mode)
        : Zest::Dialog(id, modal, header, lines, footer, mode), mDeaths(deaths)
    {
    }
    ~CountedDialog() override { ++*mDeaths; }
    int* mDeaths;
};

// Logs only release, pan and play. The other setters stay silent, so the exact sequences the tests
// compare do not depend on them.
class RecordingInstance : public Zest::SoundInstance {
public:
    explicit RecordingInstance(std::vector<std::string>* log) : mLog(log) {}
    void Release() override { mLog->push_back("release"); }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int pan) override { mLog->push_back("pan " + std::to_string(pan)); }
    bool Play(bool looping, bool release) override
    {
        // The suffixes show the two flags: a sample played once that frees itself reads "play
        // release", a looping one would read "play looping".
        mLog->push_back(std::string("play") + (looping ? " looping" : "") + (release ? " release" : ""));
        return true;
    }
    void Stop() override {}
    bool IsPlaying() override { return false; }
    bool IsReleased() override { return false; }
    double GetVolume() override { return 1.0; }
    std::vector<std::string>* mLog;
};

// Stands in for the sound device and writes into the same log as the instances it creates, which
// keeps the order between manager calls and instance calls visible.
class FakeSoundManager : public Zest::SoundManager {
public:
    explicit FakeSoundManager(std::vector<std::string>* log) : Zest::SoundManager(nullptr, false), mLog(log) {}
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        mLog->push_back("instance " + std::to_string(id));
        // Only sample 3 gets an instance. Any other id is still logged but yields null, so callers
        // have to cope with having nothing to play.
        if (id != 3)
            return nullptr;
        return std::make_shared<RecordingInstance>(mLog);
    }
    // A fixed answer that SetSystemVolume does not alter, so reading 0.25 through the app proves
    // that the value came from the manager.
    double GetSystemVolume() override { return 0.25; }
    void SetSystemVolume(double volume) override { mLog->push_back("system " + std::to_string(volume)); }
    std::vector<std::string>* mLog;
};

// The application under test, with hooks that record what reaches the game and can close a dialog
// from inside the app's own callbacks.
class ServiceApp : public Zest::ZestAppBase {
public:
    void ButtonPress(int id) override { mButtons.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id) override
    {
        mButtons.push_back("depress " + std::to_string(id));
        if (mCloseOnDepress)
            CloseDialog(mCloseOnDepress);
    }
    Zest::Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                            const std::string& footer, int mode) override
    {
        // OpenDialog gets its dialog from this override, which is how deletions come to be counted
        // in mDialogDeaths.
        return new CountedDialog(&mDialogDeaths, id, modal, header, lines, footer, mode);
    }
    void UpdateWidgets() override
    {
        Zest::ZestAppBase::UpdateWidgets();
        // Closes the dialog in the middle of a loop pass, so it can vanish while WaitForResult is
        // still running that loop. 0 means no dialog.
        if (mCloseOnUpdate != 0)
            CloseDialog(mCloseOnUpdate);
        // A modal wait that never gets its answer ends the run instead of
        // hanging the test.
        if (++mUpdates > 2000)
            Shutdown();
    }

    std::vector<std::string> mButtons;
    int mDialogDeaths = 0;
    int mCloseOnDepress = 0;
    int mCloseOnUpdate = 0;
    int mUpdates = 0;
};

class AppServicesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto cursors = plat::CreateHeadlessCursorService();
        // The raw pointer is taken before ownership moves to the platform layer. It stays usable
        // until TearDown replaces the service with null; the launcher and the surface library are
        // handled the same way.
        mCursors = cursors.get();
        plat::SetCursorService(std::move(cursors));
        auto launcher = plat::CreateHeadlessUrlLauncher();
        mLauncher = launcher.get();
        plat::SetUrlLauncher(std::move(launcher));
        plat::SetClipboard(plat::CreateHeadlessClipboard());
        auto surfaces = plat::CreateHeadlessSurfaceLibrary();
        mSurfaces = surfaces.get();
        plat::SetSurfaceLibrary(std::move(surfaces));

        mApp = std::make_unique<ServiceApp>();
        mApp->mProgramFolder = mTempDir;
        // Has to be set before Init. The tests step the loop by hand, and no loading thread should
        // run beside them.
        mApp->mAutoStartLoadingThread = false;
        // In place before Init, so sound calls made during start-up go into mSound as well; tests
        // that compare the log clear it first.
        mApp->mSoundManager = new FakeSoundManager(&mSound);
        mApp->Init();
        // The tests call RunLoopStep themselves, so this flag and the next are set by hand to put
        // the app in its running state.
        mApp->mInMainLoop = true;
        mApp->mLoadingThreadHandled = true;
        mWindow = mApp->mHWnd;
        plat::GetWindowSystem().ShowWindow(mWindow, plat::SW_SHOW_);
        // The cast holds because AppTest::SetUp installed a headless window system.
        static_cast<plat::HeadlessWindowSystem&>(plat::GetWindowSystem()).SetActiveWindow(mWindow);
        // Activation gives the widget manager its focus, but only once the loop has handled the
        // message, so Settle comes before the assertion. If that assertion fails here, the test
        // body is not run.
        Zest::ZestAppBase::WindowProc(mWindow, plat::WM_ACTIVATEAPP_, 1, 0);
        Settle();
        ASSERT_TRUE(mApp->mWidgetManager->mHasFocus);
    }
    void TearDown() override
    {
        // Goes first, while the cursor, clipboard, launcher and surface services are still
        // installed for anything its destructor calls.
        mApp.reset();
        plat::SetSurfaceLibrary(nullptr);
        plat::SetClipboard(nullptr);
        plat::SetUrlLauncher(nullptr);
        plat::SetCursorService(nullptr);
        AppTest::TearDown();
    }

    // Loop steps until the queue was pumped and every message handled.
    void Settle()
    {
        bool pumped = false;
        // The bound keeps a loop that never comes to rest from hanging the test.
        for (int i = 0; i < 200; ++i) {
            // Read before the step, because the step moves the state on. A step that began in
            // either of these states counts as having pumped the queue.
            bool pumping = mApp->mLoopState == Zest::LOOP_PUMP || mApp->mLoopState == Zest::LOOP_DONE;
            if (!mApp->RunLoopStep(nullptr))
                break;
            pumped = pumped || pumping;
            // Pumped messages are put in mDeferredMessages and handled by later steps, so a pump
            // alone is not enough: the list must be empty and the loop out of its pump state.
            if (pumped && mApp->mDeferredMessages.empty() && mApp->mLoopState != Zest::LOOP_PUMP)
                break;
        }
    }

    // Sends a message with the position packed into its last parameter and 0 as the other one. The
    // app reacts when the loop next runs, not here.
    void Inject(uint32_t message, int x, int y)
    {
        static_cast<plat::HeadlessWindowSystem&>(plat::GetWindowSystem())
            .InjectMessage(mWindow, message, 0, plat::MakeLParam(x, y));
    }

    // Sends the move first, as a real mouse would, so the pointer is over the target before the
    // button goes down. The caller must then run the loop.
    void Click(int x, int y)
    {
        Inject(plat::WM_MOUSEMOVE_, x, y);
        Inject(plat::WM_LBUTTONDOWN_, x, y);
        Inject(plat::WM_LBUTTONUP_, x, y);
    }

    plat::HeadlessCursorService* mCursors = nullptr;
    plat::HeadlessUrlLauncher* mLauncher = nullptr;
    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    // The fake manager and its instances hold this vector's address, so it has to outlive mApp.
    std::vector<std::string> mSound;
    std::unique_ptr<ServiceApp> mApp;
    plat::WindowHandle mWindow = nullptr;
};

// --- dialogs -------------------------------------------------------------------

TEST_F(AppServicesTest, ADialogWithoutWidthIsCentredAtAFifthOfTheHeight)
{
    Zest::Dialog* dialog = mApp->OpenDialog(3, true, "", "Hello", "", Zest::Dialog::BUTTONS_OK_CANCEL);
    // On the 640 by 480 screen a width of 320 puts the left edge at (640 - 320) / 2 = 160, and the
    // top is 480 / 5 = 96.
    EXPECT_EQ(dialog->mX, 160);
    EXPECT_EQ(dialog->mY, 96);
    EXPECT_EQ(dialog->mWidth, 320);
    EXPECT_EQ(dialog->mHeight, dialog->GetPreferredHeight(320));
    EXPECT_EQ(mApp->FindDialog(3), dialog);
    EXPECT_EQ(mApp->GetDialogCount(), 1);
    EXPECT_EQ(mApp->mWidgetManager->mBaseModalWidget, dialog);
    // The buttons are widgets of the manager in their own right, added along with the dialog.
    EXPECT_TRUE(mApp->mWidgetManager->HasWidget(dialog->mYesButton));
}

TEST_F(AppServicesTest, OpeningTheSameIdAgainClosesAndDeletesTheFirst)
{
    Zest::Dialog* first = mApp->OpenDialog(3, true, "", "one", "", Zest::Dialog::BUTTONS_YES_NO);
    Zest::Dialog* second = mApp->OpenDialog(3, true, "", "two", "", Zest::Dialog::BUTTONS_YES_NO);
    EXPECT_NE(first, second);
    EXPECT_FALSE(mApp->mWidgetManager->HasWidget(first));
    EXPECT_EQ(mApp->GetDialogCount(), 1);
    EXPECT_EQ(mApp->mDialogList.size(), 1u);
    // Closing the first dialog took its saved modal state off the list, so only the second one's
    // entry is there.
    EXPECT_EQ(mApp->mWidgetManager->mPreModalInfoList.size(), 1u);
    EXPECT_EQ(mApp->mDialogDeaths, 0);  // the loop may still use it
    // Closing only queues the deletion. No loop step has run since, so the queue is emptied by
    // hand.
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(mApp->mDialogDeaths, 1);
}

TEST_F(AppServicesTest, AddingTheDialogThatHoldsTheIdKeepsIt)
{
    Zest::Dialog* dialog = mApp->OpenDialog(3, false, "", "one", "", Zest::Dialog::BUTTONS_NONE);
    // Adding under a used id normally closes the holder. Here the holder is the same object, and
    // closing it would queue for deletion the very dialog being added.
    mApp->AddDialog(dialog);
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(mApp->mDialogDeaths, 0);
    EXPECT_EQ(mApp->FindDialog(3), dialog);
    EXPECT_TRUE(mApp->mWidgetManager->HasWidget(dialog));
}

TEST_F(AppServicesTest, ClosingKnowsOnlyOpenDialogs)
{
    EXPECT_FALSE(mApp->CloseDialog(42));
    Zest::Dialog* dialog = mApp->OpenDialog(42, false, "", "x", "", Zest::Dialog::BUTTONS_NONE);
    // Differs from the 0 that closing writes, so the change can be seen.
    dialog->mResult = -1;
    // With both flags false the dialog leaves the app's list but is neither removed from the
    // widget manager nor deleted, so both are left to the caller.
    EXPECT_TRUE(mApp->CloseDialog(42, false, false));
    EXPECT_EQ(dialog->mResult, 0);
    EXPECT_TRUE(mApp->mWidgetManager->HasWidget(dialog));  // left where it was
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    // Removal comes before the delete, or the manager would keep a pointer to freed memory.
    mApp->mWidgetManager->RemoveWidget(dialog);
    delete dialog;
}

TEST_F(AppServicesTest, DialogAnswersReachTheGameAsButtonIds)
{
    Zest::Dialog* dialog = mApp->OpenDialog(5, true, "", "Sure?", "", Zest::Dialog::BUTTONS_YES_NO);
    Zest::Rect yes = dialog->mYesButton->GetRect();
    Zest::Rect no = dialog->mNoButton->GetRect();
    Click(yes.mX + 3, yes.mY + 3);
    Click(no.mX + 3, no.mY + 3);
    Settle();
    // The game sees the dialog id plus 2000 for yes and plus 3000 for no, so dialog 5 gives 2005
    // and 3005.
    EXPECT_EQ(mApp->mButtons, (std::vector<std::string>{"press 2005", "depress 2005", "press 3005", "depress 3005"}));
    // Yes would be 1000 and no is 1001. The dialog stays open after an answer, so the second click
    // replaces the first result.
    EXPECT_EQ(dialog->mResult, 1001);
}

TEST_F(AppServicesTest, AModalDialogGivesTheFocusBackWhenItCloses)
{
    std::vector<std::string> log;
    EventWidget field("F", &log);
    field.Resize(0, 0, 50, 50);
    mApp->mWidgetManager->AddWidget(&field);
    mApp->mWidgetManager->SetFocus(&field);
    mApp->OpenDialog(6, true, "", "x", "", Zest::Dialog::BUTTONS_YES_NO);
    // Opening a modal dialog sets the old focus aside and leaves none; closing it puts the saved
    // widget back, which is the last "gotfocus" in the log.
    EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, nullptr);
    mApp->CloseDialog(6);
    EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, &field);
    EXPECT_EQ(log, (std::vector<std::string>{"F added", "F gotfocus", "F lostfocus", "F gotfocus"}));
    // The field lives on the stack, so the manager has to let go of it before the test returns.
    mApp->mWidgetManager->RemoveWidget(&field);
}

TEST_F(AppServicesTest, WaitForResultRunsTheLoopUntilAButtonAnswers)
{
    Zest::Dialog* dialog = mApp->OpenDialog(8, true, "", "Go on?", "", Zest::Dialog::BUTTONS_YES_NO);
    Zest::Rect yes = dialog->mYesButton->GetRect();
    // The click waits in the queue before the wait begins; WaitForResult runs the loop that
    // delivers it.
    Click(yes.mX + 5, yes.mY + 5);
    // Passing true also closes the dialog once it is answered, so its id is no longer found
    // afterwards.
    EXPECT_EQ(dialog->WaitForResult(true), 1000);
    EXPECT_EQ(mApp->FindDialog(8), nullptr);
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(mApp->mDialogDeaths, 1);
}

TEST_F(AppServicesTest, WaitForResultSurvivesTheDialogBeingDeletedDuringTheWait)
{
    Zest::Dialog* dialog = mApp->OpenDialog(9, true, "", "Timed", "", Zest::Dialog::BUTTONS_YES_NO);
    mApp->mCloseOnUpdate = 9;
    // The update closes dialog 9 and the loop deletes it before the wait returns, so the wait
    // cannot read the result from the dialog and answers kNoResult instead.
    EXPECT_EQ(dialog->WaitForResult(true), Zest::Dialog::kNoResult);
    EXPECT_EQ(mApp->mDialogDeaths, 1);
}

// --- sound ---------------------------------------------------------------------

TEST_F(AppServicesTest, SamplesPlayOnceAndReleaseThemselves)
{
    // Drops whatever start-up logged, since the whole sequence is compared below.
    mSound.clear();
    mApp->PlaySample(3);
    mApp->PlaySample(3, -500);
    mApp->PlaySample(4, 100);  // no instance free: nothing happens
    // The pan is set before playing starts, and only when one was given. Sample 4 gets as far as
    // asking for an instance and then stops.
    EXPECT_EQ(mSound, (std::vector<std::string>{"instance 3", "play release", "instance 3", "pan -500",
                                                "play release", "instance 4"}));
}

TEST_F(AppServicesTest, SystemVolumeIsTheSoundManagersAndAlsoSetsTheEffectsVolume)
{
    mSound.clear();
    EXPECT_DOUBLE_EQ(mApp->GetSystemVolume(), 0.25);
    mApp->SetSystemVolume(0.5);
    EXPECT_DOUBLE_EQ(mApp->GetSfxVolume(), 0.5);
    // Reading the volume logs nothing, so the single entry comes from the setter; std::to_string
    // writes six decimals.
    EXPECT_EQ(mSound, (std::vector<std::string>{"system 0.500000"}));
}

TEST_F(AppServicesTest, SurplusAutomaticUnmutesDoNotTurnManualMutesIntoAutomaticOnes)
{
    mApp->mRegKey = "Cat Game";
    mApp->Mute(false);
    // This uses up the manual mute just made, so the automatic one that follows is the only one in
    // force. The saved "Muted" value leaves automatic mutes out, hence 0 although the app is
    // muted.
    mApp->Unmute(true);
    mApp->Mute(true);
    EXPECT_TRUE(mApp->IsMuted());
    mApp->SaveSettings();
    int32_t muted = -1;
    ASSERT_TRUE(Zest::ReadRegInt("Muted", muted));
    EXPECT_EQ(muted, 0);  // only the automatic mute remains
}

TEST_F(AppServicesTest, MutingSilencesBothAndUnmutingRestoresTheStoredVolumes)
{
    mApp->SetMusicVolume(0.6);
    mApp->SetSfxVolume(0.4);
    mApp->Mute(false);
    // Muting silences the players but keeps the chosen volumes, which is why unmuting can bring
    // back 0.6 and 0.4.
    EXPECT_DOUBLE_EQ(mApp->mMusicInterface->mVolume, 0.0);
    EXPECT_DOUBLE_EQ(mApp->mSoundManager->GetVolume(), 0.0);
    mApp->Unmute(false);
    EXPECT_DOUBLE_EQ(mApp->mMusicInterface->mVolume, 0.6);
    EXPECT_DOUBLE_EQ(mApp->mSoundManager->GetVolume(), 0.4);
    mApp->Unmute(false);  // nothing left to unmute
    // The count stops at 0. Were it to fall to -1, the next mute would only bring it back to 0 and
    // silence nothing.
    EXPECT_EQ(mApp->mMuteCount, 0);
}

// --- web address ---------------------------------------------------------------

TEST_F(AppServicesTest, OnlyWebAddressesAreOpened)
{
    // Both are turned down before reaching the launcher, so no address is left pending.
    EXPECT_FALSE(mApp->OpenUrl("file:///etc/passwd", false));
    EXPECT_FALSE(mApp->OpenUrl("smb://host/share", false));
    EXPECT_FALSE(mApp->mIsOpeningURL);
    EXPECT_TRUE(mLauncher->Opened().empty());
}

TEST_F(AppServicesTest, ThePendingAddressIsOpenedOnlyOnce)
{
    EXPECT_TRUE(mApp->OpenUrl("https://example.com/", false));
    // Repeating the pending address counts as success without a second launch; a different address
    // is launched even while one is pending.
    EXPECT_TRUE(mApp->OpenUrl("https://example.com/", false));
    EXPECT_TRUE(mApp->mIsOpeningURL);
    EXPECT_TRUE(mApp->OpenUrl("https://example.com/other", false));
    EXPECT_EQ(mLauncher->Opened(),
              (std::vector<std::string>{"https://example.com/", "https://example.com/other"}));
}

TEST_F(AppServicesTest, ABrowserThatCannotStartIsAFailure)
{
    mLauncher->SetLaunchSucceeds(false);
    // The second argument asks the app to quit once the browser has opened. A failed launch must
    // clear the pending mark and leave the app running.
    EXPECT_FALSE(mApp->OpenUrl("http://example.com/", true));
    EXPECT_FALSE(mApp->mIsOpeningURL);
    EXPECT_FALSE(mApp->mShutdown);
}

TEST_F(AppServicesTest, LosingActivationWhileAnAddressIsPendingMeansTheBrowserCame)
{
    ASSERT_TRUE(mApp->OpenUrl("http://example.com/", true));
    // A first parameter of 0 means the app lost activation. With an address pending this is taken
    // as the browser coming to the front, which ends the wait and triggers the requested quit.
    Zest::ZestAppBase::WindowProc(mWindow, plat::WM_ACTIVATEAPP_, 0, 0);
    Settle();
    EXPECT_FALSE(mApp->mIsOpeningURL);
    EXPECT_TRUE(mApp->mShutdown);  // asked to quit once it opened
}

// --- cursors ---------------------------------------------------------------------

TEST_F(AppServicesTest, TheBuiltInCursorsHaveTheirHotSpots)
{
    ASSERT_NE(mApp->mHandCursor, nullptr);
    ASSERT_NE(mApp->mDragCursor, nullptr);
    // A hot spot is the pixel inside the 32 by 32 picture that marks the pointer's exact position.
    EXPECT_EQ(mApp->mHandCursor->hotX, 11);
    EXPECT_EQ(mApp->mHandCursor->hotY, 4);
    EXPECT_EQ(mApp->mDragCursor->hotX, 15);
    EXPECT_EQ(mApp->mDragCursor->hotY, 10);
    EXPECT_EQ(mApp->mHandCursor->width, 32);
    EXPECT_EQ(mApp->mDragCursor->height, 32);
}

struct KindCase {
    int kind;
    int shown;  // -1 hidden, -2 the hand, -3 the drag cursor, else a SystemCursor
};

class CursorKindTest : public AppServicesTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CursorKindTest, EachKindShowsItsCursor)
{
    // Without the mouse inside the window the arrow would show whatever the kind.
    mApp->mMouseIn = true;
    mApp->SetCursorKind(GetParam().kind);
    // Stays null for a hidden cursor, because hiding is done by setting a null cursor.
    plat::CursorHandle expected = nullptr;
    switch (GetParam().shown) {
    case -1: break;
    case -2: expected = mApp->mHandCursor; break;
    case -3: expected = mApp->mDragCursor; break;
    default: expected = mCursors->GetSystemCursor(static_cast<plat::SystemCursor>(GetParam().shown));
    }
    EXPECT_EQ(mCursors->GetCursor(), expected);
    // No image was supplied, so the display has no cursor of its own to draw.
    EXPECT_EQ(mApp->mDDInterface->mCursorImage, nullptr);
}

using SC = plat::SystemCursor;
// Kinds 99 and -1 lie outside the known ones and fall back to the arrow.
INSTANTIATE_TEST_SUITE_P(
    Services, CursorKindTest,
    ::testing::Values(KindCase{0, int(SC::Arrow)}, KindCase{1, -2}, KindCase{2, -3}, KindCase{3, int(SC::IBeam)},
                      KindCase{4, int(SC::No)}, KindCase{5, int(SC::SizeAll)}, KindCase{6, int(SC::SizeNESW)},
                      KindCase{7, int(SC::SizeNS)}, KindCase{8, int(SC::SizeNWSE)}, KindCase{9, int(SC::SizeWE)},
                      KindCase{10, int(SC::Wait)}, KindCase{11, -1}, KindCase{12, -1},
                      KindCase{99, int(SC::Arrow)}, KindCase{-1, int(SC::Arrow)}));

TEST_F(AppServicesTest, ImageCursorsNeedCustomCursorsExceptTheImageKind)
{
    Zest::MemoryImage hand(mApp.get());
    Zest::MemoryImage own(mApp.get());
    mApp->mCursorImages[Zest::CURSOR_HAND] = &hand;
    mApp->mCursorImages[Zest::CURSOR_IMAGE] = &own;
    mApp->mMouseIn = true;

    // A hand image is present, but custom cursors are off, so the system's hand is used.
    mApp->SetCursorKind(Zest::CURSOR_HAND);
    EXPECT_EQ(mCursors->GetCursor(), mApp->mHandCursor);
    EXPECT_EQ(mApp->mDDInterface->mCursorImage, nullptr);

    // Cleared so that the next call can be seen to set it: an image cursor is part of the drawn
    // picture and needs a new frame to appear.
    mApp->mForcePresent = false;
    mApp->SetCursorKind(Zest::CURSOR_IMAGE);
    EXPECT_EQ(mApp->mDDInterface->mCursorImage, &own);
    EXPECT_EQ(mCursors->GetCursor(), nullptr);
    EXPECT_TRUE(mApp->mForcePresent);

    mApp->SetCustomCursors(true);
    mApp->SetCursorKind(Zest::CURSOR_HAND);
    EXPECT_EQ(mApp->mDDInterface->mCursorImage, &hand);
    EXPECT_EQ(mCursors->GetCursor(), nullptr);

    // Takes effect at once, without another SetCursorKind: the image goes and the system's hand
    // returns.
    mApp->SetCustomCursors(false);
    EXPECT_EQ(mApp->mDDInterface->mCursorImage, nullptr);
    EXPECT_EQ(mCursors->GetCursor(), mApp->mHandCursor);
    // Both images are locals, so the app's table must drop them before they are destroyed.
    mApp->mCursorImages[Zest::CURSOR_HAND] = nullptr;
    mApp->mCursorImages[Zest::CURSOR_IMAGE] = nullptr;
}

TEST_F(AppServicesTest, OutsideTheWindowOrAfterACrashTheArrowShows)
{
    mApp->mMouseIn = true;
    mApp->SetCursorKind(Zest::CURSOR_WAIT);
    mApp->mMouseIn = false;
    // Changing mMouseIn directly does not touch the cursor; ApplyCursor works it out again from
    // the current state.
    mApp->ApplyCursor();
    EXPECT_EQ(mCursors->GetCursor(), mCursors->GetSystemCursor(plat::SystemCursor::Arrow));
    // Back inside, so the arrow below can only come from the crash flag.
    mApp->mMouseIn = true;
    mApp->mCrashing = true;
    mApp->ApplyCursor();
    EXPECT_EQ(mCursors->GetCursor(), mCursors->GetSystemCursor(plat::SystemCursor::Arrow));
    mApp->mCrashing = false;
}

TEST_F(AppServicesTest, TheOverrideCursorWinsOverTheKind)
{
    plat::CursorHandle wait = mCursors->GetSystemCursor(plat::SystemCursor::Wait);
    mApp->mOverrideCursor = wait;
    mApp->mMouseIn = true;
    // On its own this kind would choose a different cursor; the override is asked first.
    mApp->SetCursorKind(Zest::CURSOR_TEXT);
    EXPECT_EQ(mCursors->GetCursor(), wait);
    mApp->mOverrideCursor = nullptr;
}

TEST_F(AppServicesTest, AHandCursorWidgetAsksForTheHandWhileTheMouseIsOverIt)
{
    Zest::Dialog* dialog = mApp->OpenDialog(2, false, "", "x", "", Zest::Dialog::BUTTONS_FOOTER);
    Zest::Rect button = dialog->mYesButton->GetRect();
    Inject(plat::WM_MOUSEMOVE_, button.mX + 4, button.mY + 4);
    Settle();
    EXPECT_EQ(mApp->mCursorKind, Zest::CURSOR_HAND);
    EXPECT_EQ(mCursors->GetCursor(), mApp->mHandCursor);
    // The point (1, 1) lies outside the centred dialog, so leaving the button has to bring back
    // the arrow.
    Inject(plat::WM_MOUSEMOVE_, 1, 1);
    Settle();
    EXPECT_EQ(mApp->mCursorKind, Zest::CURSOR_ARROW);
}

// --- clipboard and files -------------------------------------------------------------

TEST_F(AppServicesTest, CopiedTextReachesTheClipboardAsUnicode)
{
    // These bytes are not valid UTF-8 and are read as Windows-1252: 80 becomes the euro sign,
    // stored as E2 82 AC, where Latin-1 would make it a control character.
    mApp->CopyToClipboard("caf\xE9 \x80 \x9F!");
    std::string text;
    ASSERT_TRUE(plat::GetClipboard().GetText(text));
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8!");
}

// A report naming UTF-8 paths reached the clipboard encoded twice.
TEST_F(AppServicesTest, TextFromTheSystemReachesTheClipboardAsItIs)
{
    // Valid UTF-8 passes through unchanged; converting it again would turn each byte of a letter
    // into a character of its own. The first literal is split so that the e is not read as part of
    // the hex escape.
    const std::string cases[] = {
        "Module: /home/spieler/Gr\xC3\xB6\xC3\x9F" "e/catgame",
        "\xE7\x8C\xAB\xE3\x81\xAE\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.map",
        "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE2\x82\xAC",
    };
    for (const std::string& text : cases) {
        mApp->CopyToClipboard(text);
        std::string copied;
        ASSERT_TRUE(plat::GetClipboard().GetText(copied));
        EXPECT_EQ(copied, text);
    }
}

TEST_F(AppServicesTest, AReplayLeavesTheClipboardAlone)
{
    mApp->mPlayingDemo = true;
    mApp->CopyToClipboard("from the demo");
    mApp->mPlayingDemo = false;
    std::string text;
    // Nothing was put on the clipboard, so there is no text to get.
    EXPECT_FALSE(plat::GetClipboard().GetText(text));
}

TEST_F(AppServicesTest, ReadFileToBufferReplacesTheBufferWithTheWholeFile)
{
    {
        // The inner block closes both files, which writes their contents out before they are read.
        std::ofstream out(mTempDir + "/crash.dmo", std::ios::binary);
        // The length is given because the data holds a zero byte.
        out.write("\x01\x02\x00\x03", 4);
        std::ofstream empty(mTempDir + "/empty.dmo", std::ios::binary);
    }
    Zest::Buffer buffer;
    // Old contents that have to be gone after the read, not sitting before the file's bytes.
    buffer.PutLong(77);
    // The bare name is found because AppTest made the temporary folder the current directory.
    ASSERT_TRUE(Zest::ReadFileToBuffer("crash.dmo", buffer));
    ASSERT_EQ(buffer.ByteCount(), 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + 4), (std::vector<uint8_t>{1, 2, 0, 3}));
    EXPECT_EQ(buffer.GetByte(), 1);  // read from the start
    // An empty file succeeds with no bytes, unlike a missing one, which fails.
    ASSERT_TRUE(Zest::ReadFileToBuffer("empty.dmo", buffer));
    EXPECT_EQ(buffer.ByteCount(), 0);
    EXPECT_FALSE(Zest::ReadFileToBuffer("missing.dmo", buffer));
}

// --- drawing -------------------------------------------------------------------------

uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFFu; }

TEST_F(AppServicesTest, ADialogWithButtonsIsDrawnIntoTheHeadlessScreen)
{
    Zest::Dialog* dialog = mApp->OpenDialog(1, true, "", "", "", Zest::Dialog::BUTTONS_YES_NO);
    // Fixed bounds in place of the centred ones, so the pixel positions below can be worked out.
    dialog->Resize(100, 80, 300, 150);
    mApp->mForcePresent = true;
    ASSERT_TRUE(mApp->DrawFrame());

    plat::PresentedFrame frame = mSurfaces->GetLastFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // The widgets draw straight onto the display's 32-bit surface, whose
    // opaque fills scale each channel by 255/256 (white becomes 254).
    // The outline, just inside it the background, outside it the empty screen.
    EXPECT_EQ(Rgb(frame.PixelAt(112, 92)), 0xFEFEFEu);
    // The outline lies 12 pixels in from the edge: it starts at 100 + 12 = 112 and ends at 400 - 1
    // - 12 = 387, with rows 92 and 217 likewise.
    EXPECT_EQ(Rgb(frame.PixelAt(100 + 300 - 13, 80 + 150 - 13)), 0xFEFEFEu);
    EXPECT_EQ(Rgb(frame.PixelAt(113, 93)), 0x4F4F4Fu);
    EXPECT_EQ(Rgb(frame.PixelAt(111, 91)), 0x000000u);
    EXPECT_EQ(Rgb(frame.PixelAt(99, 79)), 0x000000u);

    // The first button: light bevel at its top-left, its face inside (left
    // of the label), the dark bevel at its bottom-right.
    Zest::Rect yes = dialog->mYesButton->GetRect();
    EXPECT_EQ(Rgb(frame.PixelAt(yes.mX, yes.mY)), 0xFEFEFEu);
    EXPECT_EQ(Rgb(frame.PixelAt(yes.mX + 2, yes.mY + yes.mHeight / 2)), 0xD3D3D3u);
    EXPECT_EQ(Rgb(frame.PixelAt(yes.mX + yes.mWidth - 1, yes.mY + yes.mHeight - 1)), 0x000000u);
    // One column in from the black right edge lies the inner, lighter line of the dark bevel.
    EXPECT_EQ(Rgb(frame.PixelAt(yes.mX + yes.mWidth - 2, yes.mY + 5)), 0x838383u);
}

} // namespace
