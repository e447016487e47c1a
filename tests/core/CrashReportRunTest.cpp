// The report-only run's command line, and the report windows as forms
// driven by events without a window: what they show, what their buttons do,
// and the user's own words reaching the upload.
#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportArguments.h"
#include "core/crash/CrashReportForms.h"
#include "core/crash/CrashReportOnlyRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/transfer/HTTPTransfer.h"
#include "platform/Backend.h"
#include "platform/window/MessageBox.h"
#include "tests/core/AppFixture.h"
#include "tests/core/LocalHttpServer.h"

namespace {

using plat::FormKey;
using plat::FormModel;

// Builds the arguments and parses them back, so the two functions must stay exact inverses. The
// values carry spaces, quotes, a semicolon, shell syntax and extra equals signs, and they come
// through unescaped because each one is a whole element of the argument list.
TEST(CrashReportArguments, EveryValueTravelsAsOneArgumentAndComesBack)
{
    Zest::CrashReportRun run;
    run.folder = "/tmp/a folder; with \"quotes\"";
    run.title = "Exception at 0001:00000010";
    run.product = "cat game $(rm -rf /)";
    run.version = "1.0.0.0";
    run.address = "reports.example:8080";
    run.attachment = "demos/it's here.dmo";
    run.crashedProcess = 4194304;
    // The base and the mask share no bit, as the parser demands. This is also the highest base
    // such a mask allows: 0x1FE00000 plus 0x001FFFFF is 0x1FFFFFFF, and the next base, 0x20000000,
    // is refused in AnythingElseIsRefused.
    run.crashedWindows = {0x1FE00000, 0x001FFFFF};
    // The first descriptor after the three standard streams; 2 is refused below.
    run.shownDescriptor = 3;
    run.haveApp = true;
    run.copyToClipboard = true;
    // The second value holds an equals sign itself. The argument becomes "-crashfield=equation=a=b
    // c", and the parser has to split name from value at the first sign after the switch, giving
    // "equation" and "a=b c".
    run.fields = {{"level", "map1-1"}, {"equation", "a=b c"}};
    const std::vector<std::string> args = Zest::BuildCrashReportArguments("/usr/games/catgame", run);
    // Stops the test here if the list is too short, since the next two checks index into it.
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0], "/usr/games/catgame");
    EXPECT_EQ(args[1], "-crashreport=/tmp/a folder; with \"quotes\"");
    // Looks for the whole argument anywhere in the list: only the program and the report switch
    // have a fixed place.
    EXPECT_NE(std::find(args.begin(), args.end(), "-crashproduct=cat game $(rm -rf /)"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "-crashfield=equation=a=b c"), args.end());

    Zest::CrashReportRun back;
    ASSERT_TRUE(Zest::ParseCrashReportArguments(args, back));
    EXPECT_EQ(back.folder, run.folder);
    EXPECT_EQ(back.title, run.title);
    EXPECT_EQ(back.product, run.product);
    EXPECT_EQ(back.version, run.version);
    EXPECT_EQ(back.address, run.address);
    EXPECT_EQ(back.attachment, run.attachment);
    EXPECT_EQ(back.fields, run.fields);
    EXPECT_EQ(back.crashedProcess, run.crashedProcess);
    EXPECT_EQ(back.crashedWindows.base, run.crashedWindows.base);
    EXPECT_EQ(back.crashedWindows.mask, run.crashedWindows.mask);
    EXPECT_EQ(back.shownDescriptor, 3);
    EXPECT_TRUE(back.haveApp);
    EXPECT_TRUE(back.copyToClipboard);

    // Without an application: no flags, nothing attached.
    Zest::CrashReportRun bare;
    bare.folder = "/tmp/x";
    // Parses into the object that still holds the full run's values, so the checks below also
    // prove that parsing resets whatever the arguments leave out: flags to false, the process to
    // 0, the descriptor to -1.
    ASSERT_TRUE(Zest::ParseCrashReportArguments(Zest::BuildCrashReportArguments("catgame", bare), back));
    EXPECT_FALSE(back.haveApp);
    EXPECT_FALSE(back.copyToClipboard);
    EXPECT_TRUE(back.attachment.empty());
    EXPECT_TRUE(back.fields.empty());
    EXPECT_EQ(back.crashedProcess, 0);
    EXPECT_TRUE(back.crashedWindows.Empty());
    EXPECT_EQ(back.shownDescriptor, -1);
}

// Every local user may read a process's command line, and a NUL ends an
// argument: the report is never among the arguments.
TEST(CrashReportArguments, TheReportItselfIsNeverAnArgument)
{
    Zest::CrashReportRun run;
    run.folder = "/tmp/x";
    run.title = "Exception at 0001:00000010";
    // The explicit length carries the string past the embedded NUL, where construction from a
    // plain literal would stop. The NUL itself is the character at index 41.
    run.text = std::string("Exception: secret\nplayer's home /home/ana\0 after a NUL\n", 52);
    for (const std::string& arg : Zest::BuildCrashReportArguments("catgame", run)) {
        EXPECT_EQ(arg.find("secret"), std::string::npos) << arg;
        EXPECT_EQ(arg.find("/home/ana"), std::string::npos) << arg;
    }
}

TEST(CrashReportArguments, AnythingElseIsRefused)
{
    // Some cases, worked through: 99999999999 does not fit a 32-bit int; 00A00001 has bit 0 in
    // common with its mask; 100A00000 has nine hex digits, one more than 32 bits can hold;
    // "-crashfield==value" has an empty name.
    const std::vector<std::vector<std::string>> refused = {
        {"catgame"},
        {"catgame", "-crashreport="},
        {"catgame", "-changedir=/tmp"},
        {"catgame", "-crashtitle=x", "-crashreport=/tmp"},  // the switch comes first
        {"catgame", "-crashreport=/tmp", "-play=demo.dmo"},
        {"catgame", "-crashreport=/tmp", "-crashfield=novalue"},
        {"catgame", "-crashreport=/tmp", "-crashfield==value"},
        // Only a process number names the crashed run.
        {"catgame", "-crashreport=/tmp", "-crashpid="},
        {"catgame", "-crashreport=/tmp", "-crashpid=0"},
        {"catgame", "-crashreport=/tmp", "-crashpid=-1"},
        {"catgame", "-crashreport=/tmp", "-crashpid=12x"},
        {"catgame", "-crashreport=/tmp", "-crashpid=99999999999"},
        // Only a connection's range names the crashed run's windows: a base
        // outside its mask, not the server's own.
        {"catgame", "-crashreport=/tmp", "-crashwindows="},
        {"catgame", "-crashreport=/tmp", "-crashwindows=00A00000"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=00A00000/00000000"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=00000000/001FFFFF"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=00A00001/001FFFFF"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=20000000/001FFFFF"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=00A0000G/001FFFFF"},
        {"catgame", "-crashreport=/tmp", "-crashwindows=100A00000/001FFFFF"},
        // The window's word goes to a descriptor of its own.
        {"catgame", "-crashreport=/tmp", "-crashshown=2"},
        {"catgame", "-crashreport=/tmp", "-crashshown=x"},
    };
    for (const auto& args : refused) {
        Zest::CrashReportRun run;
        EXPECT_FALSE(Zest::ParseCrashReportArguments(args, run)) << args.back();
        // Status 2 means the arguments themselves were refused. The tests below get 3 when the
        // arguments are good but no report can be shown, so the two must stay apart.
        EXPECT_EQ(Zest::RunCrashReportOnly(args), 2) << args.back();
    }
}

// The backend, the report address and the HTTP transfer are shared by the whole process. Each test
// starts on the headless backend and puts all three back, or its address or a finished transfer
// would carry over into the next test.
class CrashReportRunTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        plat::SetBackend(&plat::kHeadlessBackend);
    }
    // Undoes this class's own state first and leaves the base class for last, the reverse of
    // SetUp.
    void TearDown() override
    {
        Zest::SetCrashReportAddress("");
        Zest::gHTTPTransfer.Reset();
        plat::SetBackend(nullptr);
        AppTest::TearDown();
    }
};

TEST_F(CrashReportRunTest, AMissingReportIsRefusedAndHeadlessNothingShows)
{
    std::string report;
    EXPECT_FALSE(Zest::ReadCrashReportFile(mTempDir, report));
    // Well-formed arguments, so the 3 below comes from the missing file and not from a refused
    // command line.
    const std::vector<std::string> args{"catgame", "-crashreport=" + mTempDir};
    EXPECT_EQ(Zest::RunCrashReportOnly(args), 3);

    {
        // The inner block closes the stream, which puts the text on disk before it is read back.
        std::ofstream file(mTempDir + "/crash.txt", std::ios::binary);
        file << "Exception: report\n\n";
    }
    ASSERT_TRUE(Zest::ReadCrashReportFile(mTempDir, report));
    // The file ends in two newlines and the report in one: the reader drops the last newline.
    EXPECT_EQ(report, "Exception: report\n");
    // Without a display there is no window to show it in; nothing waits.
    EXPECT_EQ(Zest::RunCrashReportOnly(args), 3);
}

// A report run whose crashed run has ended before it could follow it (or
// that names a process that did not start it) shows nothing: no report
// window outlives the game it is about. Started by the crashed run, it
// shows its window.
int ReportRunStatusFor(const std::string& folder, bool startedByTheCrashedRun)
{
    // Empties the output buffers before the fork, so the child does not inherit unwritten text
    // that could appear twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A copy of the headless backend that claims to have a display, so the run goes on to open
        // a form. It is static because SetBackend is given its address.
        static plat::Backend windows = plat::kHeadlessBackend;
        windows.headless = false;
        // Reaching the form is the whole answer: the child ends at once with 7, a status the run
        // does not return in these tests.
        windows.runForm = [](plat::FormModel&) -> bool { _exit(7); };
        plat::SetBackend(&windows);
        Zest::CrashReportRun run;
        run.folder = folder;
        // In the child, getppid() is the test process that forked it, which stands for the crashed
        // run. getpid() is the child itself, which cannot be its own parent, so that run must be
        // turned away.
        run.crashedProcess = static_cast<int>(startedByTheCrashedRun ? getppid() : getpid());
        // Reached when no form was opened. _exit keeps the child from returning into the test
        // runner and carrying on with the remaining tests as a second copy.
        _exit(Zest::RunCrashReportOnly(Zest::BuildCrashReportArguments("catgame", run)));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal gives -1, which matches neither expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CrashReportRunTest, OnlyARunTheCrashedRunStartedShowsItsWindow)
{
    {
        std::ofstream file(mTempDir + "/crash.txt", std::ios::binary);
        file << "Exception: report\n\n";
    }
    // The report file exists in both calls, so the process number alone decides between 3 and 7.
    EXPECT_EQ(ReportRunStatusFor(mTempDir, false), 3);
    EXPECT_EQ(ReportRunStatusFor(mTempDir, true), 7);
}

TEST_F(CrashReportRunTest, TheCrashWindowOffersSendingOnlyWithAnAddress)
{
    // No address, so no Send button, and Close takes the full width: 400 less a margin of 8 on
    // each side is 384. Its bottom edge, 268 + 24 = 292, leaves the same margin below.
    FormModel alone = Zest::MakeCrashForm("the report\n", true, false);
    EXPECT_EQ(alone.Title(), "Fatal Error!");
    EXPECT_EQ(alone.ClientWidth(), 400);
    EXPECT_EQ(alone.ClientHeight(), 300);
    EXPECT_EQ(alone.Text(Zest::kCrashHeaderText), "An unexpected error has occured!");
    EXPECT_EQ(alone.Text(Zest::kCrashReportText), "the report\n");
    EXPECT_EQ(alone.Find(Zest::kCrashButtonSend), nullptr);
    const plat::FormControl* close = alone.Find(Zest::kCrashButtonClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text, "Close Now");
    EXPECT_EQ(close->rect.left, 8);
    EXPECT_EQ(close->rect.top, 268);
    EXPECT_EQ(close->rect.right - close->rect.left, 384);
    EXPECT_EQ(close->rect.bottom - close->rect.top, 24);
    alone.MouseDown(200, 280, false);
    alone.MouseUp(200, 280);
    EXPECT_TRUE(alone.Done());
    EXPECT_EQ(alone.Result(), Zest::kCrashButtonClose);

    struct Case {
        bool haveApp;
        bool sendEnabled;
    };
    // With an address the row is shared: Send covers 8 to 196, and after a gap of 8 Close starts
    // at 204. Without an application Send is still there, but disabled.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        FormModel form = Zest::MakeCrashForm("the report\n", c.haveApp, true);
        const plat::FormControl* send = form.Find(Zest::kCrashButtonSend);
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->text, "Send Report");
        EXPECT_EQ(send->enabled, c.sendEnabled);
        EXPECT_EQ(send->rect.left, 8);
        EXPECT_EQ(send->rect.right - send->rect.left, 188);
        EXPECT_EQ(form.Find(Zest::kCrashButtonClose)->rect.left, 204);
        // The point lies inside Send. A disabled button ignores the click, so the form stays open.
        form.MouseDown(100, 280, false);
        form.MouseUp(100, 280);
        EXPECT_EQ(form.Done(), c.sendEnabled);
        // Closing the window counts as Close only if nothing was chosen before; a form already
        // ended by Send keeps that result.
        form.CloseBox();
        EXPECT_EQ(form.Result(), c.sendEnabled ? Zest::kCrashButtonSend : Zest::kCrashButtonClose);
    }
}

// Follows the words from the text box, through Continue, into the state CurrentCrashUpload reads,
// and from there into the request body.
TEST_F(CrashReportRunTest, TheDetailsTypedReachTheUpload)
{
    FormModel details = Zest::MakeDetailsForm(true);
    EXPECT_EQ(details.Title(), "Error Details");
    EXPECT_EQ(details.Text(Zest::kDetailsRequestText),
              "Please help out by providing as much information as you can about this crash.");
    EXPECT_EQ(details.FocusId(), Zest::kDetailsUserText);
    details.TypeText("it fell");
    details.PressKey(FormKey::Enter);  // a new line, not the button
    details.TypeText("through the floor");
    EXPECT_FALSE(details.Done());
    // The click is placed from the button's own rectangle, so a change of layout does not break
    // the test.
    const plat::RectI next = details.Find(Zest::kDetailsContinue)->rect;
    details.MouseDown(next.left + 5, next.top + 5, false);
    details.MouseUp(next.left + 5, next.top + 5);
    ASSERT_TRUE(details.Done());
    EXPECT_EQ(details.Result(), Zest::kDetailsContinue);

    const Zest::CrashUpload upload = Zest::CurrentCrashUpload();
    EXPECT_EQ(upload.userText, "it fell\nthrough the floor");
    const std::string request = Zest::BuildCrashReportRequest(upload, "reports.example");
    // The blank line ends the part's headers. The user's line break goes out as a bare newline,
    // while the request's own lines end in a carriage return and newline.
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nit fell\nthrough the floor\r\n"), std::string::npos);

    // "Abort" keeps nothing; without an application "Continue" is off.
    FormModel aborted = Zest::MakeDetailsForm(true);
    // Typed into a second form while the first one's words are already kept: Escape must leave
    // those untouched, neither replaced nor cleared.
    aborted.TypeText("never mind");
    aborted.PressKey(FormKey::Escape);
    EXPECT_EQ(aborted.Result(), Zest::kDetailsAbort);
    EXPECT_EQ(Zest::CurrentCrashUpload().userText, "it fell\nthrough the floor");
    FormModel noApp = Zest::MakeDetailsForm(false);
    EXPECT_FALSE(noApp.Find(Zest::kDetailsContinue)->enabled);
}

TEST_F(CrashReportRunTest, TheProgressTextGainsADotASecondUpToNine)
{
    Zest::gHTTPTransfer.Reset();  // idle: the poll leaves the window up
    FormModel progress = Zest::MakeProgressForm();
    EXPECT_EQ(progress.Title(), "Submitting Report");
    EXPECT_EQ(progress.ClientWidth(), 240);
    EXPECT_EQ(progress.ClientHeight(), 64);
    EXPECT_EQ(progress.Text(Zest::kProgressText), "Please Wait");
    uint32_t now = 5000;
    // The first call only gives the timer its starting time. Had it added a dot, shown[0] would
    // hold two.
    progress.RunTimers(now);
    std::vector<std::string> shown;
    // Eleven steps cover the wrap: steps 1 to 9 add a dot each, step 10 goes back to none, and
    // step 11 starts again with one.
    for (int second = 1; second <= 11; ++second) {
        now += 1000;
        progress.RunTimers(now);
        shown.push_back(progress.Text(Zest::kProgressText));
    }
    EXPECT_FALSE(progress.Done());
    EXPECT_EQ(shown[0], "Please Wait .");
    EXPECT_EQ(shown[8], "Please Wait . . . . . . . . .");
    EXPECT_EQ(shown[9], "Please Wait");
    EXPECT_EQ(shown[10], "Please Wait .");
}

// Polls the form's timers as its window would, until it is done.
bool RunUntilDone(FormModel& form)
{
    // Two clocks run here. The form's own time moves 20 ms a turn while the loop really sleeps
    // about 5, so its timers fire sooner than in real use; the 20 second limit is real time and
    // stops a stuck transfer from hanging the test.
    uint32_t now = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!form.Done() && std::chrono::steady_clock::now() < until) {
        now += 20;
        form.RunTimers(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // False means the time ran out, which the callers' ASSERT_TRUE reports.
    return form.Done();
}

TEST_F(CrashReportRunTest, TheProgressWindowEndsWhenTheUploadIsDoneOrAborted)
{
    {
        testsupport::LocalHttpServer server(
            {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, testsupport::LocalHttpServer::After::Close});
        Zest::SetCrashReportAddress(server.Address());
        FormModel details = Zest::MakeDetailsForm(true);
        details.TypeText("jumped twice");
        // Enter in the text box would add a line, so Tab first moves the focus to the button.
        details.PressKey(FormKey::Tab);
        details.PressKey(FormKey::Enter);  // on "Continue"
        ASSERT_EQ(details.Result(), Zest::kDetailsContinue);
        // The upload starts before the progress form is made; the form's timer polls the shared
        // transfer and takes its result as the form's own.
        Zest::StartCrashReportUpload();
        FormModel progress = Zest::MakeProgressForm();
        ASSERT_TRUE(RunUntilDone(progress));
        EXPECT_EQ(progress.Result(), Zest::HTTP_RESULT_DONE);
        ASSERT_TRUE(server.WaitForRequest());
        EXPECT_NE(server.Request().find("name=\"usertext\"\r\n\r\njumped twice\r\n"), std::string::npos);
        // Returns the transfer to idle while the server still exists, ready for the upload in the
        // next block.
        Zest::gHTTPTransfer.Reset();
    }
    {
        testsupport::LocalHttpServer::Script script{"HTTP/1.1 200 OK\r\n\r\n", 0,
                                                    testsupport::LocalHttpServer::After::Close};
        // The server holds its answer back, and this test never releases it, so the transfer
        // cannot finish by itself before the abort.
        script.waitForGo = true;
        testsupport::LocalHttpServer server(script);
        Zest::SetCrashReportAddress(server.Address());
        Zest::StartCrashReportUpload();
        FormModel progress = Zest::MakeProgressForm();
        // Makes sure the request has arrived, so Escape meets a transfer in progress and not one
        // yet to connect.
        ASSERT_TRUE(server.WaitForRequest());
        progress.PressKey(FormKey::Escape);  // "Abort": the window waits for the transfer to stop
        EXPECT_FALSE(progress.Done());
        ASSERT_TRUE(RunUntilDone(progress));
        EXPECT_EQ(progress.Result(), Zest::HTTP_RESULT_ABORTED);
        Zest::gHTTPTransfer.Reset();
    }
}

TEST_F(CrashReportRunTest, AFailedUploadAsksToRetryThenGivesUp)
{
    testsupport::LocalHttpServer server({"HTTP/1.1 500 Oops\r\n\r\n", 0, testsupport::LocalHttpServer::After::Close});
    Zest::SetCrashReportAddress(server.Address());
    Zest::StartCrashReportUpload();
    FormModel progress = Zest::MakeProgressForm();
    // The box count runs on across tests, so the check below compares against this starting value.
    const int boxes = plat::MessageBoxCount();
    // Queued before the polling begins, because the box is raised from inside RunTimers and needs
    // its answer there. Cancel ends the form; a second attempt would show up as a second box.
    plat::PushScriptedAnswer(plat::kIdCancel);
    ASSERT_TRUE(RunUntilDone(progress));
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(plat::LastMessageBox().caption, "Connection Failed");
    EXPECT_EQ(plat::LastMessageBox().text, "Failed to connect to server.");
    // Masks out the other style bits, so only the set of buttons is compared.
    EXPECT_EQ(plat::LastMessageBox().style & plat::kMbTypeMask, plat::kMbRetryCancel);
}

} // namespace
