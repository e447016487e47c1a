// A request to end the program (SDL's quit event, which SIGTERM and SIGINT
// become; a signal counted: SIGTERM, SIGINT, SIGHUP) while a box or form of
// ours is open answers it as its close box would, and every box and prompt
// asked for afterwards is answered so at once, shown to nobody: no box
// stands between the request and the end of the run. The main window hears
// of each request once, as WM_CLOSE, whichever window is the main one by
// then.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/SdlBoxes.h"
#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "platform/window/PromptBox.h"
#include "platform/window/QuitRequest.h"
#include "platform/window/Window.h"

namespace {

constexpr int kGuardTimer = 77;
constexpr int kNeverClosed = 9999;

class QuitRequestTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ForgetQuitRequests(); }
    void TearDown() override
    {
        plat::ForgetQuitRequests();
        plat::ClearScriptedAnswers();
        plat::ClearScriptedPrompts();
        plat::SetMessageBoxHandler(nullptr);
    }
};

std::vector<plat::BoxButton> YesNoCancel()
{
    return {{plat::kIdYes, "Yes", true, false}, {plat::kIdNo, "No", false, false},
            {plat::kIdCancel, "Cancel", false, true}};
}

// The form's own loop on SDL's stand-in display, which keeps windows and
// an event queue but shows nothing: the quit event waits in the queue as
// the form opens, and the form reads it among its own events. A form that
// never closes is ended by its guard long after.
TEST_F(QuitRequestTest, AFormOpenAsTheQuitEventComesIsAnsweredAsClosed)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const plat::RectI area{0, 0, 1024, 768};
    const std::vector<plat::BoxButton> three = YesNoCancel();
    const std::vector<plat::BoxButton> ok = {{plat::kIdOk, "OK", true, true}};
    struct Case {
        const char* name;
        plat::FormModel form;
        int closed;  // the form's result when closed (0: it has no cancel button)
    };
    Case cases[] = {
        {"a box with Cancel", plat::MakeButtonBoxForm("Save first?", "Question", three.data(), three.size(), area),
         plat::kIdCancel},
        {"a box with OK alone", plat::MakeButtonBoxForm("Done.", "Note", ok.data(), ok.size(), area), plat::kIdOk},
        {"the list prompt", plat::MakeListPromptForm("Marker List", {"start", "boss"}), 0},
        {"the text prompt", plat::MakeTextPromptForm("Jump To Time", "0:10"), plat::kPromptCancel},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ForgetQuitRequests();
        c.form.SetTimer(kGuardTimer, 20000);
        c.form.onTimer = [](plat::FormModel& form, int id) {
            if (id == kGuardTimer)
                form.End(kNeverClosed);
        };
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
        ASSERT_TRUE(plat::RunSdlForm(c.form));
        EXPECT_TRUE(c.form.Done());
        EXPECT_EQ(c.form.Result(), c.closed);
        EXPECT_TRUE(plat::QuitRequested()) << "the request was not kept for the main window";
        EXPECT_EQ(plat::QuitRequestCount(), 1u);
        // The quit event was taken, not put back for a second request.
        SDL_PumpEvents();
        EXPECT_FALSE(SDL_HasEvent(SDL_QUIT));
    }
    EXPECT_EQ(plat::ListPromptAnswer(cases[2].form), -1);
    std::string text;
    EXPECT_FALSE(plat::TextPromptAnswer(cases[3].form, text));

    // A form asked for after the request closes before it shows.
    plat::FormModel later = plat::MakeButtonBoxForm("Another?", "Question", three.data(), three.size(), area);
    later.SetTimer(kGuardTimer, 20000);
    later.onTimer = [](plat::FormModel& form, int) { form.End(kNeverClosed); };
    ASSERT_TRUE(plat::RunSdlForm(later));
    EXPECT_EQ(later.Result(), plat::kIdCancel);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Headless, the scripted answers stand for the player: once the program is
// asked to end, nobody answers, and each box gives what its close box does.
TEST_F(QuitRequestTest, AfterTheRequestEveryBoxAndPromptAnswersAsClosed)
{
    plat::SetMessageBoxQuiet(true);
    plat::SetPromptsQuiet(true);
    plat::RequestQuit();
    struct Case {
        uint32_t style;
        int closed;
    };
    const Case cases[] = {
        {plat::kMbOk, plat::kIdOk},
        {plat::kMbOkCancel, plat::kIdCancel},
        {plat::kMbYesNo | plat::kMbIconQuestion, plat::kIdNo},
        {plat::kMbYesNoCancel | plat::kMbDefButton2, plat::kIdCancel},
        {plat::kMbAbortRetryIgnore, plat::kIdIgnore},
        {plat::kMbRetryCancel | plat::kMbIconError, plat::kIdCancel},
    };
    plat::PushScriptedAnswer(plat::kIdYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(plat::CloseAnswer(c.style), c.closed);
        const int before = plat::MessageBoxCount();
        EXPECT_EQ(plat::ShowMessageBox("Keep the changes?", "Question", c.style), c.closed);
        // Recorded as every box is, answered as closed.
        EXPECT_EQ(plat::MessageBoxCount(), before + 1);
        EXPECT_EQ(plat::LastMessageBox().answer, c.closed);
    }
    // A box of a test's own handler stands for a real one: not asked either.
    bool asked = false;
    plat::SetMessageBoxHandler([&](std::string_view, std::string_view, uint32_t) {
        asked = true;
        return plat::kIdYes;
    });
    EXPECT_EQ(plat::ShowMessageBox("Keep?", "Question", plat::kMbYesNo), plat::kIdNo);
    EXPECT_FALSE(asked);
    plat::SetMessageBoxHandler(nullptr);

    EXPECT_EQ(plat::ShowButtonBox("Send the report?", "Fatal Error!", plat::kMbIconError, YesNoCancel()),
              plat::kIdCancel);
    const std::vector<plat::BoxButton> noEscape = {{1, "Send", true, false}, {2, "Close", false, false}};
    EXPECT_EQ(plat::ShowButtonBox("Send the report?", "Fatal Error!", plat::kMbIconError, noEscape), 2);

    plat::PushScriptedListChoice(1);
    EXPECT_EQ(plat::ShowListPrompt("Marker List", {"start", "boss"}), -1);
    plat::PushScriptedText("0:42");
    std::string time = "0:10";
    EXPECT_FALSE(plat::ShowTextPrompt("Jump To Time", time));
    EXPECT_EQ(time, "0:10");

    // The scripted answers were left for whoever asks after the run.
    plat::ForgetQuitRequests();
    EXPECT_EQ(plat::ShowMessageBox("Keep?", "Question", plat::kMbYesNo), plat::kIdYes);
    EXPECT_EQ(plat::ShowListPrompt("Marker List", {"start", "boss"}), 1);
    EXPECT_TRUE(plat::ShowTextPrompt("Jump To Time", time));
    EXPECT_EQ(time, "0:42");
}

// Each request reaches the main window once as WM_CLOSE, also one made
// before there was a main window, and one that came as the main window was
// being made anew (a mode switch) goes to the new one.
TEST_F(QuitRequestTest, EachRequestIsOneCloseOfTheMainWindowOfThatMoment)
{
    auto windows = plat::CreateHeadlessWindowSystem();
    plat::Message m;
    const auto closes = [&](plat::WindowHandle& to) {
        int count = 0;
        while (windows->PeekMessage(m)) {
            if (m.message == plat::WM_CLOSE_) {
                ++count;
                to = m.window;
            }
        }
        return count;
    };
    plat::WindowHandle closed = nullptr;
    plat::RequestQuit();
    EXPECT_EQ(closes(closed), 0) << "told to no window at all";

    plat::WindowDesc hiddenDesc;
    hiddenDesc.className = "InvisWindow";
    hiddenDesc.hidden = true;
    const plat::WindowHandle hidden = windows->CreateWindow(hiddenDesc);
    plat::WindowDesc mainDesc;
    mainDesc.className = "MainWindow";
    mainDesc.width = 640;
    mainDesc.height = 480;
    plat::WindowHandle main = windows->CreateWindow(mainDesc);
    EXPECT_EQ(closes(closed), 1);
    EXPECT_EQ(closed, main);
    EXPECT_EQ(closes(closed), 0) << "one request, one close";

    // A second request, while the main window is being made anew.
    windows->PostMessage(main, plat::WM_KEYDOWN_, 'A', 0);
    plat::RequestQuit();
    windows->DestroyWindow(main);
    EXPECT_EQ(closes(closed), 1);
    EXPECT_EQ(closed, hidden) << "the window that stood for the main one then";
    main = windows->CreateWindow(mainDesc);
    plat::RequestQuit();
    EXPECT_EQ(closes(closed), 1);
    EXPECT_EQ(closed, main);
}

// While the catcher lives each signal that asks the program to end is
// counted, where it would end the process at once; one the process was
// started to ignore (SIGINT in a shell's background job, SIGHUP under
// nohup) stays ignored. What was there before comes back at its end. A
// signal blocked on the thread that makes the catcher, as a launcher's mask
// leaves it across exec (set with the system call itself, where no
// stand-in sees it), is counted all the same: the thread takes it.
TEST_F(QuitRequestTest, TheEndingSignalsAreCountedUnlessTheProcessStartedIgnoringThem)
{
    // The kernel's signal set: the first bytes of the C library's.
    constexpr long kKernelSignalSetBytes = _NSIG / 8;
    struct Start {
        const char* name;
        bool ignored;
        bool blocked;
    };
    const Start starts[] = {
        {"at its default", false, false},
        {"ignored", true, false},
        {"blocked", false, true},
        {"ignored and blocked", true, true},
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const Start& start : starts) {
            SCOPED_TRACE(testing::Message() << strsignal(signal) << ", " << start.name << " at start");
            plat::ForgetQuitRequests();
            struct sigaction atStart {}, old {};
            atStart.sa_handler = start.ignored ? SIG_IGN : SIG_DFL;
            sigemptyset(&atStart.sa_mask);
            ASSERT_EQ(sigaction(signal, &atStart, &old), 0);
            sigset_t only, maskBefore;
            sigemptyset(&only);
            sigaddset(&only, signal);
            ASSERT_EQ(syscall(SYS_rt_sigprocmask, start.blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, &maskBefore,
                              kKernelSignalSetBytes),
                      0);
            {
                const plat::QuitSignalCatcher catcher;
                struct sigaction now {};
                ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
                if (start.ignored) {
                    EXPECT_EQ(now.sa_handler, SIG_IGN);
                } else {
                    // Raised at its default, the signal would end this test
                    // program.
                    ASSERT_NE(now.sa_handler, SIG_DFL) << "not caught";
                    EXPECT_NE(now.sa_handler, SIG_IGN);
                }
                if (now.sa_handler != SIG_DFL)
                    raise(signal);
                EXPECT_EQ(plat::QuitRequestCount(), start.ignored ? 0u : 1u);
            }
            struct sigaction after {};
            ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
            EXPECT_EQ(after.sa_handler, atStart.sa_handler);
            // Ignored, a signal still waiting is dropped: unblocked at its
            // default, it would end this test program.
            struct sigaction drop {};
            drop.sa_handler = SIG_IGN;
            sigemptyset(&drop.sa_mask);
            sigaction(signal, &drop, nullptr);
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &maskBefore, nullptr, kKernelSignalSetBytes);
            sigaction(signal, &old, nullptr);
        }
    }
}

} // namespace
