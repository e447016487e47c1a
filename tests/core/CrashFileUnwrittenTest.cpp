// A crash whose report file cannot be written (a full disk, a folder in its
// place): the box never names the file, an older crash's file in the folder
// is never shown as this one's report, and the report-only run gets the
// report itself, on its standard input, and why it was not saved.
#include "core/crash/CrashCatcher.h"
#include "core/crash/CrashReportArguments.h"
#include "core/crash/CrashReportForms.h"
#include "core/crash/CrashReportOnlyRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Backend.h"
#include "platform/files/Files.h"
#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "tests/core/AppFixture.h"

namespace {

std::string WholeFileOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashFileUnwrittenTest : public testsupport::AppTest {
protected:
    // A fault in a child process whose working folder is this test's, with
    // "crash.txt" a folder: no file can take its name. The child's standard
    // error (where the headless box goes) comes back.
    std::string FaultWithoutAReportFile(void (*inChild)() = nullptr)
    {
        EXPECT_TRUE(plat::CreateDirectory(mTempDir + "/crash.txt"));
        {
            std::ofstream inside(mTempDir + "/crash.txt/keep");
            inside << "x";
        }
        const std::string errPath = mTempDir + "/stderr.txt";
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            plat::SetMessageBoxQuiet(false);
            if (inChild != nullptr)
                inChild();
            if (!Zest::InstallCrashCatcher())
                _exit(90);
            std::raise(SIGBUS);
            _exit(91);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        return WholeFileOf(errPath);
    }
};

TEST_F(CrashFileUnwrittenTest, TheBoxNamesNoFileItDidNotWrite)
{
    const std::string shown = FaultWithoutAReportFile();
    const size_t box = shown.find("Fatal Error!: An unexpected error has occured!");
    ASSERT_NE(box, std::string::npos) << shown;
    const std::string boxText = shown.substr(box);
    EXPECT_EQ(boxText.find("crash.txt"), std::string::npos) << boxText;
    EXPECT_EQ(boxText.find("The whole report is in"), std::string::npos) << boxText;
    EXPECT_NE(boxText.find("The report could not be saved to a file ("), std::string::npos) << boxText;
}

// With a display the crashed run starts the report-only run: the report
// goes to it on its standard input, never on its command line, and with it
// why the file could not be written.
std::string gReportProgram;
bool NoFormHere(plat::FormModel&)
{
    return false;
}

TEST_F(CrashFileUnwrittenTest, TheReportRunGetsTheReportOnItsInputAndWhyItWasNotSaved)
{
    gReportProgram = mTempDir + "/report-run";
    {
        std::ofstream script(gReportProgram, std::ios::binary);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << mTempDir
               << "/args.txt'\ncat > '" << mTempDir << "/input.txt'\n";
    }
    ASSERT_EQ(chmod(gReportProgram.c_str(), 0755), 0);
    const std::string shown = FaultWithoutAReportFile([] {
        static plat::Backend windows = plat::kHeadlessBackend;
        windows.headless = false;
        windows.runForm = &NoFormHere;
        plat::SetBackend(&windows);
        Zest::SetCrashReportProgram(gReportProgram);
    });
    const std::string args = WholeFileOf(mTempDir + "/args.txt");
    const std::string input = WholeFileOf(mTempDir + "/input.txt");
    // No box of the crashed run's own: the report run showed the report.
    EXPECT_EQ(shown.find("Fatal Error!"), std::string::npos) << shown;
    EXPECT_EQ(input.rfind("Exception: ", 0), 0u) << input;
    EXPECT_NE(input.find("Module: "), std::string::npos) << input;
    EXPECT_EQ(args.find("Exception: "), std::string::npos) << args;
    EXPECT_EQ(args.find("Module: "), std::string::npos) << args;
    EXPECT_NE(args.find("\n-crashunsaved="), std::string::npos) << args;
}

TEST_F(CrashFileUnwrittenTest, TheWindowNamesTheFileOnlyWhenItWasWritten)
{
    plat::SetBackend(&plat::kHeadlessBackend);
    Zest::ShowCrashWindow("Exception: report\n", "title", "", "No space left on device");
    EXPECT_EQ(plat::LastMessageBox().text.find("crash.txt"), std::string::npos);
    EXPECT_NE(plat::LastMessageBox().text.find("could not be saved to a file (No space left on device)"),
              std::string::npos);
    Zest::ShowCrashWindow("Exception: report\n", "title", "/games/cat/crash.txt");
    EXPECT_NE(plat::LastMessageBox().text.find("The whole report is in /games/cat/crash.txt."), std::string::npos);
    plat::SetBackend(nullptr);
}

// The report-only run shows the report it is handed, not an older crash's
// file in the folder, and says that it was not saved.
std::string gFormReport;
std::string gFormHeader;
bool RecordCrashForm(plat::FormModel& form)
{
    gFormReport = form.Text(Zest::kCrashReportText);
    gFormHeader = form.Text(Zest::kCrashHeaderText);
    form.End(Zest::kCrashButtonClose);
    return true;
}

// The run's standard input, for as long as it lives, a file holding text.
class InputOf {
public:
    explicit InputOf(const std::string& text)
    {
        std::FILE* file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        lseek(fileno(file), 0, SEEK_SET);
        mSaved = dup(STDIN_FILENO);
        dup2(fileno(file), STDIN_FILENO);
        std::fclose(file);
    }
    ~InputOf()
    {
        dup2(mSaved, STDIN_FILENO);
        close(mSaved);
    }
    InputOf(const InputOf&) = delete;
    InputOf& operator=(const InputOf&) = delete;

private:
    int mSaved = -1;
};

TEST_F(CrashFileUnwrittenTest, TheReportOnlyRunShowsTheReportItIsGiven)
{
    {
        std::ofstream old(mTempDir + "/crash.txt", std::ios::binary);
        old << "Exception: an older crash\n\n";
    }
    Zest::CrashReportRun run;
    run.folder = mTempDir;
    run.title = "Exception at 0001:00000010";
    run.text = std::string("Exception: this crash\nline two\0 after a NUL\n", 40);
    run.unsaved = "No space left on device";
    const std::vector<std::string> args = Zest::BuildCrashReportArguments("catgame", run);
    Zest::CrashReportRun back;
    ASSERT_TRUE(Zest::ParseCrashReportArguments(args, back));
    EXPECT_TRUE(back.textOnInput);
    EXPECT_EQ(back.unsaved, run.unsaved);

    plat::Backend backend = plat::kHeadlessBackend;
    backend.headless = false;
    backend.runForm = &RecordCrashForm;
    plat::SetBackend(&backend);
    gFormReport.clear();
    {
        InputOf input(run.text);
        EXPECT_EQ(Zest::RunCrashReportOnly(args), 0);
    }
    EXPECT_EQ(gFormReport, run.text);
    EXPECT_NE(gFormHeader.find("could not be saved to crash.txt (No space left on device)"), std::string::npos)
        << gFormHeader;

    // Without a report handed over, the folder's file is the report.
    run.text.clear();
    run.unsaved.clear();
    gFormReport.clear();
    EXPECT_EQ(Zest::RunCrashReportOnly(Zest::BuildCrashReportArguments("catgame", run)), 0);
    EXPECT_EQ(gFormReport, "Exception: an older crash\n");
    plat::SetBackend(nullptr);
}

} // namespace
