// The game started as its X server resets itself. A server started without
// -noreset (a bare Xvfb) does so when its last client leaves, and closes
// unanswered a connection that comes in that moment: on a display without a
// window manager, a start right after the last program there ended (a
// crashed run and its report, ended together) meets it now and then. Here a
// display of the test's own closes the first connection made to it
// unanswered and from then on leads to the test's server, as a resetting
// server answers again once it is back: the game opens it and shows its
// window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/TempFolder.h"
#include "tests/xvfb/GameProgram.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"

// Named: the window tests are built in batches of files, whose unnamed
// namespaces are one.
namespace serverreset {

// The sample tree's settings item names the game and its version: the
// main window takes that title.
constexpr const char* kGameTitle = "catgame - 1.0";

std::string SocketPath(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

std::string LockPath(int number)
{
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

// The number of the local display this process runs on; -1 for another.
int OwnDisplayNumber()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] == ':' ? std::atoi(display + 1) : -1;
}

// Whether a server listens under the display's name among the abstract
// socket names, where an X server on Linux listens beside its socket file
// (and where a client looks first).
bool AbstractNameTaken(int number)
{
    const std::string name = "@" + SocketPath(number);
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    }
    return false;
}

// The cookies an X authority file holds for the server's display again
// under another display's number (the file's entries: a family, then the
// address, the display's number, the name and the data, each counted), so
// that the server lets a client of the other display in. False when the
// file holds none for the server.
bool CopyCookies(const std::string& from, int server, int number, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string copies;
    size_t at = 0;
    const auto counted = [&](std::string& field) {
        if (at + 2 > bytes.size())
            return false;
        const size_t length = static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]);
        if (at + 2 + length > bytes.size())
            return false;
        field = bytes.substr(at + 2, length);
        at += 2 + length;
        return true;
    };
    const auto addCounted = [&](const std::string& field) {
        copies += static_cast<char>(field.size() >> 8);
        copies += static_cast<char>(field.size() & 0xFF);
        copies += field;
    };
    std::string family, address, display, name, data;
    while (at + 2 <= bytes.size()) {
        family = bytes.substr(at, 2);
        at += 2;
        if (!counted(address) || !counted(display) || !counted(name) || !counted(data))
            break;
        if (display != std::to_string(server))
            continue;
        copies += family;
        addCounted(address);
        addCounted(std::to_string(number));
        addCounted(name);
        addCounted(data);
    }
    if (copies.empty())
        return false;
    std::ofstream out(to, std::ios::binary);
    out << bytes << copies;
    return static_cast<bool>(out);
}

// A display taken as X servers take one (its lock file first) that closes
// the first connection made to it unanswered. Then its name leads to the
// server this process runs on, and a connection still waiting on the first
// socket is closed unanswered too, as a server's reset closes those.
class ResettingDisplay {
public:
    explicit ResettingDisplay(int server) : mServerSocket(SocketPath(server))
    {
        for (int number = 200; number < 300 && mNumber < 0; ++number) {
            const int lock = open(LockPath(number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (lock < 0)
                continue;
            char pid[16];
            std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
            const bool written = write(lock, pid, 11) == 11;
            close(lock);
            if (!written || access(SocketPath(number).c_str(), F_OK) == 0 || AbstractNameTaken(number)) {
                unlink(LockPath(number).c_str());
                continue;
            }
            mNumber = number;
        }
        if (mNumber < 0)
            return;
        mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath(mNumber).c_str());
        if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mListener, 16) != 0)
            return;
        mServing = std::thread([this] { Serve(); });
    }

    ~ResettingDisplay()
    {
        mStop = true;
        if (mServing.joinable())
            mServing.join();
        if (mListener >= 0)
            close(mListener);
        if (mNumber >= 0) {
            unlink(SocketPath(mNumber).c_str());
            unlink(LockPath(mNumber).c_str());
        }
    }

    ResettingDisplay(const ResettingDisplay&) = delete;
    ResettingDisplay& operator=(const ResettingDisplay&) = delete;

    bool Ready() const { return mServing.joinable(); }
    int Number() const { return mNumber; }
    // Whether a connection was closed unanswered.
    bool Refused() const { return mRefused; }
    // Whether the name leads to the server now.
    bool LeadsOn() const { return mLeadsOn; }

private:
    void Serve()
    {
        while (!mStop) {
            pollfd waiting{mListener, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            close(connection);
            mRefused = true;
            // Put in place whole: a client finds the name at every moment.
            const std::string next = "/tmp/.X11-unix/.catgame-X" + std::to_string(mNumber);
            unlink(next.c_str());
            mLeadsOn = symlink(mServerSocket.c_str(), next.c_str()) == 0 &&
                       rename(next.c_str(), SocketPath(mNumber).c_str()) == 0;
            close(mListener);
            mListener = -1;
            return;
        }
    }

    std::string mServerSocket;
    int mNumber = -1;
    int mListener = -1;
    std::thread mServing;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRefused{false};
    std::atomic<bool> mLeadsOn{false};
};

class XvfbResettingServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xframes::ScreenIs(1920, 1080))
            GTEST_SKIP() << "runs on a 1920 x 1080 screen";
        mServer = OwnDisplayNumber();
        ASSERT_GE(mServer, 0) << "runs on a local display";
        ASSERT_TRUE(mInput.Usable());
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CopySampleTree("/tmp/catgame-reset-XXXXXX", mDir, mTree));
    }

    void TearDown() override { xvfbgame::EndGameProgram(mChild, mDir); }

    bool Ended() { return xvfbgame::GameProgramEnded(mChild, mStatus); }

    xinput::XInput mInput;
    int mServer = -1;
    std::string mDir;
    std::string mTree;
    pid_t mChild = 0;
    int mStatus = 0;
};

TEST_F(XvfbResettingServer, AStartWhileTheServerResetsShowsTheGame)
{
    ResettingDisplay display(mServer);
    ASSERT_TRUE(display.Ready()) << "no display number free for the test's own";

    xvfbgame::GameProgramStart start;
    start.tree = mTree;
    start.folder = mDir;
    start.args = {"-software3d"};
    start.errorsPath = mDir + "/stderr.txt";
    start.dropEnv = {"WAYLAND_DISPLAY="};
    start.extraEnv = {"DISPLAY=:" + std::to_string(display.Number())};
    const char* authority = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    const std::string from = authority != nullptr ? authority : home != nullptr ? std::string(home) + "/.Xauthority" : "";
    const std::string cookies = mDir + "/Xauthority";
    if (!from.empty() && CopyCookies(from, mServer, display.Number(), cookies))
        start.extraEnv.push_back("XAUTHORITY=" + cookies);
    ASSERT_TRUE(xvfbgame::StartGameProgram(start, mChild));
    const auto errors = [&] { return testutil::ReadText(start.errorsPath); };

    int x = 0, y = 0, width = 0, height = 0;
    const auto shown = [&] { return mInput.FindWindow(kGameTitle, x, y, width, height); };
    ASSERT_TRUE(xvfbgame::WaitFor([&] { return shown() || Ended(); }, std::chrono::seconds(120)))
        << "no window came up\n" << errors();
    ASSERT_TRUE(display.Refused()) << "the game's connection was never closed\n" << errors();
    ASSERT_TRUE(display.LeadsOn());
    EXPECT_FALSE(Ended()) << "the game ended, wait status " << mStatus << "\n" << errors();
    EXPECT_TRUE(shown()) << errors();
    EXPECT_EQ(errors().find("Cannot open"), std::string::npos) << errors();
}

} // namespace serverreset
