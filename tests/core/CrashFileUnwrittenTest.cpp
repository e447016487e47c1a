// A crash whose report file cannot be written (a full disk, a folder in its
// place): the box never names the file, an older crash's file in the folder
// is never shown as this one's report, and the report-only run gets the
// report itself.
#include "core/CrashCatcher.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Backend.h"
#include "platform/Files.h"
#include "platform/FormWindow.h"
#include "platform/MessageBox.h"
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
    std::string FaultWithoutAReportFile()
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
            if (!Zest::InstallCrashCatcher())
                _exit(90);
            std::raise(SIGBUS);
            _exit(91);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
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

// The report-only run shows the report its arguments carry, not an older
// crash's file in the folder.
std::string gFormReport;
bool RecordCrashForm(plat::FormModel& form)
{
    gFormReport = form.Text(Zest::kCrashReportText);
    form.End(Zest::kCrashButtonClose);
    return true;
}

TEST_F(CrashFileUnwrittenTest, TheReportOnlyRunShowsTheReportItIsGiven)
{
    {
        std::ofstream old(mTempDir + "/crash.txt", std::ios::binary);
        old << "Exception: an older crash\n\n";
    }
    Zest::CrashReportRun run;
    run.folder = mTempDir;
    run.title = "Exception at 0001:00000010";
    run.text = "Exception: this crash\nline two\n";
    const std::vector<std::string> args = Zest::BuildCrashReportArguments("catgame", run);
    Zest::CrashReportRun back;
    ASSERT_TRUE(Zest::ParseCrashReportArguments(args, back));
    EXPECT_EQ(back.text, run.text);

    plat::Backend backend = plat::kHeadlessBackend;
    backend.headless = false;
    backend.runForm = &RecordCrashForm;
    plat::SetBackend(&backend);
    gFormReport.clear();
    EXPECT_EQ(Zest::RunCrashReportOnly(args), 0);
    EXPECT_EQ(gFormReport, run.text);

    // Without a report in the arguments, the folder's file is the report.
    run.text.clear();
    gFormReport.clear();
    EXPECT_EQ(Zest::RunCrashReportOnly(Zest::BuildCrashReportArguments("catgame", run)), 0);
    EXPECT_EQ(gFormReport, "Exception: an older crash\n");
    plat::SetBackend(nullptr);
}

} // namespace
