#include "core/crash/CrashCatcher.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "core/transfer/HTTPTransfer.h"
#include "platform/Backend.h"
#include "platform/window/Clipboard.h"
#include "platform/system/Thread.h"
#include "tests/core/AppFixture.h"
#include "tests/core/LocalHttpServer.h"
#include "tests/core/UnwinderHeld.h"
#include "tests/core/standin/ForeignThreadLibrary.h"

// Outside any anonymous namespace so the program exports them and the
// report can name them. Each is a frame of its own in every build, and its
// fault happens whatever the optimiser knows of the arguments.
void CrashTestWriteToProtectedPage();
int CrashTestDivideByZero(int divisor);
int CrashTestRecurse(int depth);
void CrashTestIllegalInstruction();
int CrashTestReadPastTheEndOfAFile();

__attribute__((noinline)) void CrashTestWriteToProtectedPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int CrashTestDivideByZero(int divisor)
{
    volatile int dividend = 1;
    volatile int by = divisor;
    return dividend / by;
}

// Ends only when the stack does; the depth limit is never reached.
__attribute__((noinline)) int CrashTestRecurse(int depth)
{
    volatile char room[512];
    room[0] = static_cast<char>(depth);
    if (depth == 0x7FFFFFFF)
        return room[0];
    return CrashTestRecurse(depth + 1) + room[0];
}

__attribute__((noinline)) void CrashTestIllegalInstruction()
{
    __builtin_trap();
}

// A mapped page of a file that ends before it: a bus error.
__attribute__((noinline)) int CrashTestReadPastTheEndOfAFile()
{
    const int empty = memfd_create("empty", MFD_CLOEXEC);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, empty, 0);
    return *static_cast<volatile const int*>(page);
}

namespace {

using testsupport::AppTest;
using testsupport::LocalHttpServer;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsUpperHex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// --- the report's text ---------------------------------------------------------------

TEST(CrashReportTest, ExceptionNamesComeFromTheTable)
{
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0xC0000005u, "Access Violation"},     {0xC00000FDu, "Stack Overflow"},
        {0xC0000094u, "Integer Divide by Zero"}, {0x80000002u, "Data Type Misalignment"},
        {0x00000000u, "Wait 0"},                 {0xC000013Au, "Ctrl+C Exit"},
        {0xE06D7363u, nullptr},                  {0x40000015u, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = Zest::GetExceptionName(c.code);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << std::hex << c.code;
        else
            EXPECT_STREQ(name, c.name) << std::hex << c.code;
    }
}

TEST(CrashReportTest, FileNameOnlyTakesTheLastPart)
{
    EXPECT_EQ(Zest::GetFileNameOnly("/usr/games/catgame"), "catgame");
    EXPECT_EQ(Zest::GetFileNameOnly("C:\\Games\\cat/game.exe"), "game.exe");
    EXPECT_EQ(Zest::GetFileNameOnly("a/b\\c"), "c");
    EXPECT_EQ(Zest::GetFileNameOnly("catgame"), "catgame");
    EXPECT_EQ(Zest::GetFileNameOnly("folder/"), "");
    EXPECT_EQ(Zest::GetFileNameOnly(""), "");
}

plat::FaultRecord SampleRecord()
{
    plat::FaultRecord record;
    record.signal = SIGSEGV;
    record.exceptionCode = 0xC0000005u;
    record.threadId = 0x2A;
    record.where.address = 0x55501234;
    record.where.modulePath = "/usr/games/catgame";
    record.where.segment = 2;
    record.where.segmentOffset = 0x1234;
    record.frames[0] = record.where;
    record.frames[0].symbol = "_ZN4Zest11ZestAppBase5StartEv";
    record.frames[0].symbolOffset = 0x1F;
    record.frames[1].address = 0x7F0000000010;
    record.frames[1].modulePath = "/lib/libc.so.6";
    record.frames[1].segment = 3;
    record.frames[1].segmentOffset = 0xABC;
    record.frameCount = 2;
    record.walk = plat::FaultRecord::Walk::Whole;
    record.registers[0] = {"RAX", 0x1, 16, false};
    record.registers[1] = {"RBX", 0xFF, 16, true};
    record.registers[2] = {"Flags", 0x246, 8, true};
    record.registerCount = 3;
    std::strcpy(record.systemName, "Linux");
    std::strcpy(record.systemRelease, "6.1.0");
    std::strcpy(record.systemVersion, "#1 SMP");
    std::strcpy(record.machine, "x86_64");
    return record;
}

TEST(CrashReportTest, TheReportHoldsTheFaultStackRegistersAndSystem)
{
    ASSERT_EQ(sizeof(void*), 8u) << "addresses below are written with 16 digits";
    std::string title;
    std::string report = Zest::BuildCrashReport(SampleRecord(), &title);
    EXPECT_EQ(report,
              "Exception: Access Violation (code 0xc0000005) at address 0000000055501234 in thread 2A\n"
              "Module: catgame\n"
              "Logical Address: 0002:00001234\n"
              "\n"
              "0000000055501234 Zest::ZestAppBase::Start()+1F\n"
              "00007F0000000010 0003:00000ABC libc.so.6\n"
              "\n"
              "RAX:0000000000000001 RBX:00000000000000FF\n"
              "Flags:00000246\n"
              "\n"
              "Linux Ver: 6.1.0 #1 SMP x86_64\n");
    EXPECT_EQ(title, "Exception at 0002:00001234");
}

TEST(CrashReportTest, ACodeOutsideTheTableIsAnUnknownException)
{
    plat::FaultRecord record = SampleRecord();
    record.exceptionCode = 0x40000015u;
    record.where.modulePath = nullptr;
    record.where.segment = 0;
    record.where.segmentOffset = 0;
    std::vector<std::string> lines = Lines(Zest::BuildCrashReport(record, nullptr));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unknown exception: (code 0x40000015) at address 0000000055501234 in thread 2A");
    EXPECT_EQ(lines[1], "Module: ");
    EXPECT_EQ(lines[2], "Logical Address: 0000:00000000");
}

TEST(CrashReportTest, TheUploadIsAMultipartForm)
{
    Zest::CrashUpload upload;
    upload.fields = {{"b", "2"}, {"a", "1"}};
    upload.product = "catgame";
    upload.version = "1.0.0.0";
    upload.userText = "it fell";
    upload.errorTitle = "Exception at 0001:00000010";
    upload.errorText = "report";
    upload.attach = true;
    upload.attachment = std::string("D\0M", 3);
    const std::string b = "---------------------------7d3e1f30eec";
    auto part = [&](const std::string& name, const std::string& value) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    const std::string body = part("a", "1") + part("b", "2") + part("prod", "catgame") + part("version", "1.0.0.0") +
                             part("usertext", "it fell") + part("errortitle", "Exception at 0001:00000010") +
                             part("errortext", "report") + "--" + b +
                             "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"kettlefin.dmo\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             std::string("D\0M", 3) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(Zest::BuildCrashReportRequest(upload, "reports.example:8080"),
              "POST /opulent_error.php HTTP/1.1\r\n"
              "Content-Type: multipart/form-data; boundary=" +
                  b +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; kettlefin)\r\n"
                  "Host: reports.example:8080\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) +
                  "\r\n"
                  "Connection: close\r\n"
                  "\r\n" +
                  body);
}

// --- the window ------------------------------------------------------------------------

// Remembers the buttons of every box with buttons of its own.
std::vector<std::vector<std::string>> gShownButtons;

int RememberButtons(std::string_view text, std::string_view caption, uint32_t style, const plat::BoxButton* buttons,
                    size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(buttons[i].text);
    gShownButtons.push_back(names);
    return plat::kHeadlessBackend.showButtonBox(text, caption, style, buttons, count);
}

class CrashWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mBackend = plat::kHeadlessBackend;
        mBackend.showButtonBox = &RememberButtons;
        plat::SetBackend(&mBackend);
        gShownButtons.clear();
        plat::SetClipboard(plat::CreateHeadlessClipboard());
    }
    void TearDown() override
    {
        Zest::SetCrashReportAddress("");
        plat::SetClipboard(nullptr);
        plat::SetBackend(nullptr);
        AppTest::TearDown();
    }
    plat::Backend mBackend{};
};

TEST_F(CrashWindowTest, WithoutAnApplicationOnlyCloseIsOffered)
{
    Zest::ShowCrashWindow("Exception: report\n", "Exception at 0001:00000002", mTempDir + "/crash.txt");
    ASSERT_EQ(gShownButtons.size(), 1u);
    EXPECT_EQ(gShownButtons[0], std::vector<std::string>{"Close Now"});
    EXPECT_EQ(plat::LastMessageBox().caption, "Fatal Error!");
    EXPECT_EQ(plat::LastMessageBox().text.rfind("An unexpected error has occured!\n\nException: report\n", 0), 0u);
}

TEST_F(CrashWindowTest, TheClipboardIsOnlyTouchedBehindItsButton)
{
    auto app = std::make_unique<Zest::ZestAppBase>();
    plat::GetClipboard().SetText("the player's own text");

    plat::PushScriptedAnswer(Zest::kCrashButtonClose);
    Zest::ShowCrashWindow("the report\n", "title", mTempDir + "/crash.txt");
    std::string held;
    ASSERT_TRUE(plat::GetClipboard().GetText(held));
    EXPECT_EQ(held, "the player's own text");
    // No address: no sending.
    ASSERT_EQ(gShownButtons.size(), 1u);
    EXPECT_EQ(gShownButtons[0], (std::vector<std::string>{"Copy Report", "Close Now"}));

    // Copying keeps the window up until it is closed.
    plat::PushScriptedAnswer(Zest::kCrashButtonCopy);
    plat::PushScriptedAnswer(Zest::kCrashButtonClose);
    Zest::ShowCrashWindow("the report\n", "title", mTempDir + "/crash.txt");
    ASSERT_TRUE(plat::GetClipboard().GetText(held));
    EXPECT_EQ(held, "the report\n");
    EXPECT_EQ(gShownButtons.size(), 3u);
}

TEST_F(CrashWindowTest, ALongReportIsCutInTheWindowOnly)
{
    std::string report;
    for (int i = 0; i < 100; ++i)
        report += "line " + std::to_string(i) + "\n";
    Zest::ShowCrashWindow(report, "title", mTempDir + "/crash.txt");
    const std::string shown = plat::LastMessageBox().text;
    EXPECT_NE(shown.find("line 39\n...\n"), std::string::npos);
    EXPECT_EQ(shown.find("line 40"), std::string::npos);
    EXPECT_NE(shown.find("/crash.txt."), std::string::npos);
}

TEST_F(CrashWindowTest, WithAnAddressTheReportCanBeSent)
{
    auto app = std::make_unique<Zest::ZestAppBase>();
    app->mProductName = "catgame";
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, LocalHttpServer::After::Close});
    Zest::SetCrashReportAddress(server.Address());

    plat::PushScriptedAnswer(Zest::kCrashButtonSend);
    Zest::ShowCrashWindow("the report\n", "Exception at 0001:00000002", mTempDir + "/crash.txt");
    ASSERT_EQ(gShownButtons.size(), 1u);
    EXPECT_EQ(gShownButtons[0], (std::vector<std::string>{"Send Report", "Copy Report", "Close Now"}));
    ASSERT_TRUE(server.WaitForRequest());
    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("POST /opulent_error.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Host: " + server.Address() + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"prod\"\r\n\r\ncatgame\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"errortitle\"\r\n\r\nException at 0001:00000002\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"errortext\"\r\n\r\nthe report\n\r\n"), std::string::npos);
    EXPECT_EQ(request.find("demofile"), std::string::npos);
    EXPECT_EQ(Zest::gHTTPTransfer.GetResultCode(), Zest::HTTP_RESULT_DONE);
    Zest::gHTTPTransfer.Reset();
}

TEST_F(CrashWindowTest, AFailedUploadOffersARetry)
{
    auto app = std::make_unique<Zest::ZestAppBase>();
    LocalHttpServer first({"HTTP/1.1 500 Oops\r\n\r\n", 0, LocalHttpServer::After::Close});
    Zest::SetCrashReportAddress(first.Address());

    plat::PushScriptedAnswer(Zest::kCrashButtonSend);
    plat::PushScriptedAnswer(plat::kIdCancel);
    Zest::ShowCrashWindow("the report\n", "title", mTempDir + "/crash.txt");
    ASSERT_TRUE(first.WaitForRequest());
    EXPECT_EQ(plat::LastMessageBox().caption, "Connection Failed");
    EXPECT_EQ(plat::LastMessageBox().text, "Failed to connect to server.");
    EXPECT_EQ(Zest::gHTTPTransfer.GetResultCode(), Zest::HTTP_RESULT_IDLE);
}

// --- a real fault, in a child process ----------------------------------------------------

// ProtectedPageWhileAThreadIsInTheLoader: another thread sits inside
// dlopen (the loader's lock taken) as the fault comes.
// ...WhileAThreadHoldsTheUnwinder: another thread holds the lock the
// unwinder takes over its registered frame tables.
enum class Fault {
    ProtectedPage,
    DivideByZero,
    Abort,
    StackOverflow,
    StackOverflowOnAThread,
    ProtectedPageWhileAThreadIsInTheLoader,
    ProtectedPageWhileAThreadHoldsTheUnwinder,
    // On threads that libraries start: SDL's audio thread, where the
    // game's mixer runs, and a thread of a library the program opened, as
    // the GL driver's are, which may block every signal it can.
    StackOverflowOnSdlsAudioThread,
    StackOverflowOnALibrarysThread,
    IllegalInstructionOnAThreadStartedAsMesaStartsThem,
    BusErrorOnAThreadBlockingEverySignal,
    DivideByZeroOnAThreadBlockingEverySignalWithSigprocmask,
};

void RecurseInTheAudioCallback(void*, Uint8*, int)
{
    CrashTestRecurse(0);
}

// With SDL's dummy driver, which still mixes on a thread of SDL's own.
void OverflowOnSdlsAudioThread()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        _exit(96);
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &RecurseInTheAudioCallback;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
        _exit(96);
    SDL_PauseAudioDevice(device, 0);
    for (;;)
        pause();
}

void OnALibrarysThread(void (*body)(), testsupport::ForeignBlocking blocking)
{
    testsupport::RunOnTheLibrarysThread(body, blocking);
}

// What the crashed run's standard error is.
enum class Err {
    File,
    StoppedTerminal,   // the player pressed Ctrl+S in it
    FullPipe,          // nobody reads it just now
    GoneReader,        // the pipe's reader has ended
    Closed,            // the game was started with it closed
    FullDisk,          // every write fails: no space
};

// Something sends the signal that stops the other threads at a fault to
// the process as a whole while the report is being written; with every
// other thread stopped, only the reporting one could take it.
class SendingTheStopSignalToTheProcess : public Zest::ZestAppBase {
public:
    std::string GetCrashInfoText() override
    {
        kill(getpid(), SIGRTMIN + 3);
        return "The report went on after the stop signal.";
    }
};

// The game's own part of the report waits for good, as it would on a heap
// the fault left locked.
class WaitingForGoodInItsPart : public Zest::ZestAppBase {
public:
    std::string GetCrashInfoText() override
    {
        for (;;)
            pause();
    }
};

enum class App { None, Plain, SendingTheStopSignal, WaitingForGood };

struct ChildResult {
    int exitStatus = -1;  // what the child exited with; -1 when a signal ended it
    std::string crashFile;
    std::string standardError;
    std::string otherFile;  // a file of the game's, opened before the fault
};

class CrashChildTest : public AppTest {
protected:
    // Runs the fault in a child process whose working folder is this test's
    // folder; with withApp, an application object exists, recording a demo
    // into "crash.dmo".
    ChildResult RunFault(Fault fault, bool withApp) { return RunFault(fault, withApp ? App::Plain : App::None); }

    ChildResult RunFault(Fault fault, App withApp, Err err = Err::File)
    {
        const std::string errPath = mTempDir + "/stderr.txt";
        const std::string otherPath = mTempDir + "/other.txt";
        // Nothing an earlier fault of the test left is taken for this one's.
        unlink((mTempDir + "/crash.txt").c_str());
        unlink(otherPath.c_str());
        StandardErrorEnds ends = MakeStandardError(err, errPath);
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            if (err == Err::Closed) {
                close(STDERR_FILENO);
            } else {
                dup2(ends.child, STDERR_FILENO);
            }
            for (int end : {ends.child, ends.parent}) {
                if (end > STDERR_FILENO)
                    close(end);
            }
            plat::SetMessageBoxQuiet(false);
            if (withApp != App::None) {
                Zest::ZestAppBase* app = nullptr;
                switch (withApp) {
                case App::SendingTheStopSignal: app = new SendingTheStopSignalToTheProcess(); break;
                case App::WaitingForGood: app = new WaitingForGoodInItsPart(); break;
                default: app = new Zest::ZestAppBase(); break;
                }
                app->mProductName = "CrashTest";
                app->mDemoFileName = mTempDir + "/crash.dmo";
                app->mRecordingDemo = true;
            }
            if (!Zest::InstallCrashCatcher())
                _exit(90);
            // A report that waits for good ends with the watchdog: soon,
            // for the test.
            if (err != Err::File || withApp == App::WaitingForGood)
                plat::SetFaultWatchdogSeconds(2);
            if (err != Err::File) {
                // A file the game writes, opened once the catcher stands.
                if (open(otherPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) < 0)
                    _exit(94);
            }
            switch (fault) {
            case Fault::ProtectedPage: CrashTestWriteToProtectedPage(); break;
            case Fault::DivideByZero: {
                volatile int quotient = CrashTestDivideByZero(0);
                (void)quotient;
                break;
            }
            case Fault::Abort: std::abort();
            case Fault::StackOverflow: CrashTestRecurse(0); break;
            case Fault::StackOverflowOnAThread: {
                plat::Thread thread;
                thread.Start([] { CrashTestRecurse(0); });
                thread.Join();
                break;
            }
            case Fault::ProtectedPageWhileAThreadIsInTheLoader: {
                int started[2];
                if (pipe(started) != 0)
                    _exit(92);
                setenv("CATGAME_LOADER_HELD_FD", std::to_string(started[1]).c_str(), 1);
                std::thread([] { dlopen(CATGAME_LOADER_HELD_LIBRARY, RTLD_NOW); }).detach();
                char byte = 0;
                if (read(started[0], &byte, 1) != 1)
                    _exit(93);
                CrashTestWriteToProtectedPage();
                break;
            }
            case Fault::ProtectedPageWhileAThreadHoldsTheUnwinder:
                if (!testsupport::HoldTheUnwindersLock())
                    _exit(kNoUnwinderLock);
                CrashTestWriteToProtectedPage();
                break;
            case Fault::StackOverflowOnSdlsAudioThread: OverflowOnSdlsAudioThread(); break;
            case Fault::StackOverflowOnALibrarysThread:
                OnALibrarysThread([] { CrashTestRecurse(0); }, testsupport::ForeignBlocking::Nothing);
                break;
            case Fault::IllegalInstructionOnAThreadStartedAsMesaStartsThem:
                OnALibrarysThread(&CrashTestIllegalInstruction, testsupport::ForeignBlocking::AsMesaStartsThem);
                break;
            case Fault::BusErrorOnAThreadBlockingEverySignal:
                OnALibrarysThread([] { CrashTestReadPastTheEndOfAFile(); },
                                  testsupport::ForeignBlocking::ItselfWithSetMask);
                break;
            case Fault::DivideByZeroOnAThreadBlockingEverySignalWithSigprocmask:
                OnALibrarysThread([] { CrashTestDivideByZero(0); }, testsupport::ForeignBlocking::ItselfWithSigprocmask);
                break;
            }
            _exit(91);
        }
        ChildResult result;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
        else
            ADD_FAILURE() << "the child was ended by signal " << WTERMSIG(status);
        result.crashFile = ReadFile(mTempDir + "/crash.txt");
        result.standardError = err == Err::File ? ReadFile(errPath) : ReadWhatIsLeft(ends);
        result.otherFile = ReadFile(otherPath);
        for (int end : {ends.child, ends.parent}) {
            if (end >= 0)
                close(end);
        }
        return result;
    }

    // The child's end becomes its standard error; the test keeps the other.
    struct StandardErrorEnds {
        int child = -1;
        int parent = -1;
    };

    static StandardErrorEnds MakeStandardError(Err err, const std::string& path)
    {
        StandardErrorEnds ends;
        switch (err) {
        case Err::File:
            ends.child = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            break;
        case Err::StoppedTerminal: {
            ends.parent = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (ends.parent < 0 || grantpt(ends.parent) != 0 || unlockpt(ends.parent) != 0)
                break;
            ends.child = open(ptsname(ends.parent), O_RDWR | O_NOCTTY | O_CLOEXEC);
            // What Ctrl+S does to a terminal's output.
            tcflow(ends.child, TCOOFF);
            break;
        }
        case Err::FullPipe:
        case Err::GoneReader: {
            int made[2];
            if (pipe2(made, O_CLOEXEC) != 0)
                break;
            ends.child = made[1];
            ends.parent = made[0];
            if (err == Err::GoneReader) {
                close(ends.parent);
                ends.parent = -1;
                break;
            }
            fcntl(made[1], F_SETFL, O_NONBLOCK);
            const std::string block(4096, 'x');
            while (write(made[1], block.data(), block.size()) > 0) {
            }
            fcntl(made[1], F_SETFL, 0);
            break;
        }
        case Err::Closed:
            break;
        case Err::FullDisk:
            ends.child = open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
        }
        return ends;
    }

    // What the child left on its standard error that the test can still
    // read; a terminal's output is let go first.
    static std::string ReadWhatIsLeft(const StandardErrorEnds& ends)
    {
        if (ends.parent < 0)
            return std::string();
        if (ends.child >= 0 && isatty(ends.child))
            tcflow(ends.child, TCOON);
        fcntl(ends.parent, F_SETFL, O_NONBLOCK);
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(ends.parent, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        return got;
    }

    static constexpr int kNoUnwinderLock = 95;
};

TEST_F(CrashChildTest, AnAccessViolationWritesTheWholeReport)
{
    // A level named like a linker map lies in the working folder; it is
    // never read.
    {
        std::ofstream level(mTempDir + "/test.map");
        level << " 0001:00000000       _CrashTestWriteToProtectedPage 00401000 f   level.obj\n";
    }
    ChildResult child = RunFault(Fault::ProtectedPage, true);
    EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
    const std::string& file = child.crashFile;
    EXPECT_EQ(file.find('\r'), std::string::npos);
    std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 4u) << file;

    const std::string head = "Exception: Access Violation (code 0xc0000005) at address ";
    ASSERT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    const std::string rest = lines[0].substr(head.size());
    const size_t space = rest.find(" in thread ");
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(space, sizeof(void*) * 2);
    EXPECT_TRUE(IsUpperHex(rest.substr(0, space)));
    EXPECT_TRUE(IsUpperHex(rest.substr(space + 11)));
    EXPECT_EQ(lines[1], "Module: test_core");
    EXPECT_EQ(lines[2].rfind("Logical Address: ", 0), 0u);
    EXPECT_EQ(lines[2].size(), std::string("Logical Address: 0001:00000000").size());
    EXPECT_EQ(lines[3], "");
    // The faulting function, named and demangled, heads the stack; the test
    // that called it follows.
    EXPECT_EQ(lines[4].substr(sizeof(void*) * 2 + 1).rfind("CrashTestWriteToProtectedPage()+", 0), 0u) << lines[4];
    EXPECT_NE(file.find("RIP:"), std::string::npos);
    EXPECT_NE(file.find(" Ver: "), std::string::npos);
    EXPECT_NE(file.find("\nProduct: CrashTest\nVersion: "), std::string::npos);
    // The fault happened on the main thread, and both name it alike.
    EXPECT_NE(file.find("\nPrimary ThreadId: " + rest.substr(space + 11) + "\n"), std::string::npos);
    EXPECT_EQ(file.find("level.obj"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 2), "\n\n");  // the text, then a line feed

    // Headless, the report also went to standard error, followed by the
    // window's text and its buttons.
    EXPECT_EQ(child.standardError.rfind(lines[0] + "\n", 0), 0u);
    EXPECT_NE(child.standardError.find("Fatal Error!: An unexpected error has occured!"), std::string::npos);
    EXPECT_NE(child.standardError.find("[Copy Report] [Close Now]"), std::string::npos);

    // The recording was closed and written.
    std::string demo = ReadFile(mTempDir + "/crash.dmo");
    EXPECT_FALSE(demo.empty());
}

// Whatever another thread holds as the fault comes, the report is whole:
// its first line on standard error, and crash.txt with the stack named.
TEST_F(CrashChildTest, TheReportIsWholeWhateverAnotherThreadHolds)
{
    struct Case {
        const char* name;
        Fault fault;
        App app;
        const char* inTheFile;  // beyond the stack
    };
    const Case cases[] = {
        {"the stop signal sent to the process", Fault::ProtectedPage, App::SendingTheStopSignal,
         "\nThe report went on after the stop signal.\n"},
        {"a thread inside dlopen", Fault::ProtectedPageWhileAThreadIsInTheLoader, App::Plain, "\nProduct: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult child = RunFault(c.fault, c.app);
        EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
        const std::vector<std::string> lines = Lines(child.crashFile);
        ASSERT_GE(lines.size(), 5u) << child.standardError;
        EXPECT_EQ(lines[0].rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << lines[0];
        EXPECT_EQ(child.standardError.rfind(lines[0] + "\n", 0), 0u) << child.standardError;
        EXPECT_EQ(lines[1], "Module: test_core");
        EXPECT_EQ(lines[4].substr(sizeof(void*) * 2 + 1).rfind("CrashTestWriteToProtectedPage()+", 0), 0u)
            << child.crashFile;
        EXPECT_NE(child.crashFile.find(c.inTheFile), std::string::npos);
        // The box came: the report's steps after the file all ran.
        EXPECT_NE(child.standardError.find("[Copy Report] [Close Now]"), std::string::npos);
    }
}

// A thread stopped while it holds the unwinder's lock holds it for good:
// the file is written all the same, with the faulting instruction named
// and the rest of the stack said to be missing, and the report goes on.
TEST_F(CrashChildTest, TheReportIsWholeWhileAThreadHoldsTheUnwinder)
{
    ChildResult child = RunFault(Fault::ProtectedPageWhileAThreadHoldsTheUnwinder, App::Plain);
    if (child.exitStatus == kNoUnwinderLock)
        GTEST_SKIP() << "this unwinder looks frames up without a lock";
    EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
    const std::vector<std::string> lines = Lines(child.crashFile);
    ASSERT_GE(lines.size(), 6u) << child.standardError;
    EXPECT_EQ(child.standardError.rfind(lines[0] + "\n", 0), 0u) << child.standardError;
    EXPECT_EQ(lines[4].substr(sizeof(void*) * 2 + 1).rfind("CrashTestWriteToProtectedPage()+", 0), 0u)
        << child.crashFile;
    EXPECT_EQ(lines[5], "(The rest of the stack is missing: its walk waited more than 500 ms, for a lock another "
                        "thread holds.)");
    EXPECT_NE(child.crashFile.find("\nRIP:"), std::string::npos);
    EXPECT_NE(child.crashFile.find("\nProduct: CrashTest\n"), std::string::npos);
    EXPECT_NE(child.standardError.find("[Copy Report] [Close Now]"), std::string::npos);
}

// A step after the file that waits for good ends with the watchdog; the
// file holds all that came before it and says what is missing.
TEST_F(CrashChildTest, AStepThatWaitsForGoodLeavesTheFileSayingWhatIsMissing)
{
    ChildResult child = RunFault(Fault::ProtectedPage, App::WaitingForGood);
    EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
    const std::vector<std::string> lines = Lines(child.crashFile);
    ASSERT_GE(lines.size(), 5u) << child.standardError;
    // Named as the linker knows it: demangling comes after the file.
    EXPECT_NE(lines[4].find("CrashTestWriteToProtectedPage"), std::string::npos) << child.crashFile;
    EXPECT_NE(child.crashFile.find("\nRIP:"), std::string::npos);
    const std::string missing = "(The game's own part of the report is missing: the report ended before it.)\n";
    EXPECT_EQ(child.crashFile.substr(child.crashFile.size() - missing.size() - 1), missing + "\n");
    EXPECT_EQ(child.crashFile.find("(The rest of the stack is missing"), std::string::npos);
}

// Whatever standard error is, crash.txt is written whole and the run ends
// with the crash's status; the first line goes wherever it can go without
// waiting, and never into a file of the game's.
TEST_F(CrashChildTest, TheReportIsWrittenWhateverStandardErrorIs)
{
    struct Case {
        const char* name;
        Err err;
    };
    const Case cases[] = {
        {"a stopped terminal", Err::StoppedTerminal},
        {"a full pipe", Err::FullPipe},
        {"a pipe whose reader has gone", Err::GoneReader},
        {"closed", Err::Closed},
        {"a full disk", Err::FullDisk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult child = RunFault(Fault::ProtectedPage, App::Plain, c.err);
        EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
        EXPECT_EQ(child.otherFile, "");
        const std::vector<std::string> lines = Lines(child.crashFile);
        if (lines.size() < 5) {
            ADD_FAILURE() << "crash.txt holds " << lines.size() << " lines";
            continue;
        }
        EXPECT_EQ(lines[0].rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[4].substr(sizeof(void*) * 2 + 1).rfind("CrashTestWriteToProtectedPage()+", 0), 0u)
            << child.crashFile;
        EXPECT_NE(child.crashFile.find("\nProduct: CrashTest\n"), std::string::npos);
    }
}

TEST_F(CrashChildTest, WithoutAnApplicationTheReportHasNoApplicationPart)
{
    ChildResult child = RunFault(Fault::ProtectedPage, false);
    EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
    EXPECT_EQ(child.crashFile.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u);
    EXPECT_EQ(child.crashFile.find("Product:"), std::string::npos);
    EXPECT_NE(child.standardError.find("[Close Now]"), std::string::npos);
    EXPECT_EQ(child.standardError.find("Copy Report"), std::string::npos);
}

// A fault, and the first line of the report it leaves.
struct FaultAndFirstLine {
    const char* name;
    Fault fault;
    const char* firstLine;
};

TEST_F(CrashChildTest, OtherFaultsAreNamedFromTheirSignals)
{
    // The signal no longer shows in how the process ended (every crash ends
    // with the fatal-error status); the report names it.
    const FaultAndFirstLine cases[] = {
#if defined(__x86_64__) || defined(__i386__)
        // Only these processors trap on an integer division by zero.
        {"divide", Fault::DivideByZero, "Exception: Integer Divide by Zero (code 0xc0000094) at address "},
#endif
        {"abort", Fault::Abort, "Unknown exception: (code 0x40000015) at address "},
        {"stack overflow", Fault::StackOverflow, "Exception: Stack Overflow (code 0xc00000fd) at address "},
        {"stack overflow on a thread", Fault::StackOverflowOnAThread,
         "Exception: Stack Overflow (code 0xc00000fd) at address "},
    };
    for (const FaultAndFirstLine& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult child = RunFault(c.fault, false);
        EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
        EXPECT_EQ(child.crashFile.rfind(c.firstLine, 0), 0u) << child.crashFile.substr(0, 200);
    }
}

// A fault on a thread the game did not start, however that thread stands
// (no alternate stack of the game's, every signal it can blocked), is
// reported as one on the game's own: the first line on standard error, the
// report in crash.txt, the crash's status.
TEST_F(CrashChildTest, AFaultOnAThreadALibraryStartedIsReportedToo)
{
    const FaultAndFirstLine cases[] = {
        {"stack overflow on SDL's audio thread", Fault::StackOverflowOnSdlsAudioThread,
         "Exception: Stack Overflow (code 0xc00000fd) at address "},
        {"stack overflow on a thread of a library the program opened", Fault::StackOverflowOnALibrarysThread,
         "Exception: Stack Overflow (code 0xc00000fd) at address "},
        {"illegal instruction, signals blocked as Mesa blocks them",
         Fault::IllegalInstructionOnAThreadStartedAsMesaStartsThem,
         "Exception: Illegal Instruction (code 0xc000001d) at address "},
        {"bus error, every signal blocked with pthread_sigmask", Fault::BusErrorOnAThreadBlockingEverySignal,
         "Exception: In Page Error (code 0xc0000006) at address "},
#if defined(__x86_64__) || defined(__i386__)
        {"divide by zero, every signal blocked with sigprocmask",
         Fault::DivideByZeroOnAThreadBlockingEverySignalWithSigprocmask,
         "Exception: Integer Divide by Zero (code 0xc0000094) at address "},
#endif
    };
    for (const FaultAndFirstLine& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult child = RunFault(c.fault, App::Plain);
        EXPECT_EQ(child.exitStatus, Zest::kFatalErrorExitCode);
        const std::vector<std::string> lines = Lines(child.crashFile);
        if (lines.size() < 5) {
            ADD_FAILURE() << "crash.txt holds " << lines.size() << " lines; standard error: " << child.standardError;
            continue;
        }
        EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << lines[0];
        EXPECT_EQ(child.standardError.rfind(lines[0] + "\n", 0), 0u) << child.standardError;
        EXPECT_NE(child.crashFile.find("\nProduct: CrashTest\n"), std::string::npos);
    }
}

} // namespace
