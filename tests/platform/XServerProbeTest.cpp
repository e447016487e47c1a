// Where DISPLAY sends an X client, and whether a server takes connections
// there: a start where none does says so at once instead of asking SDL again
// for a second. The servers here are sockets of the test's own, listening
// where an X server would for a display number no server here uses.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/x11/XServerProbe.h"
#include "tests/platform/TempFolder.h"

namespace {

using plat::XDisplayName;
using plat::XServerAnswer;
using Kind = plat::XDisplayName::Kind;

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::NotADisplayName: return "not a display name";
    case Kind::Unknown: return "unknown";
    case Kind::Local: return "local";
    case Kind::LocalSocketsOnly: return "local sockets only";
    case Kind::Tcp: return "tcp";
    case Kind::SocketPath: return "socket path";
    }
    return "?";
}

const char* AnswerName(XServerAnswer answer)
{
    switch (answer) {
    case XServerAnswer::Listens: return "listens";
    case XServerAnswer::NoServer: return "no server";
    case XServerAnswer::Unknown: return "unknown";
    }
    return "?";
}

TEST(XDisplayName, WhereEachFormOfDisplaySendsTheClient)
{
    struct Case {
        const char* display;
        Kind kind;
        int number;
        const char* where;  // the host or the socket's path
    };
    const Case cases[] = {
        {":0", Kind::Local, 0, ""},
        {":0.1", Kind::Local, 0, ""},
        {":76", Kind::Local, 76, ""},
        {"unix:3", Kind::LocalSocketsOnly, 3, ""},
        {"unix/:3.0", Kind::LocalSocketsOnly, 3, ""},
        // ssh's forwarded display.
        {"localhost:10.0", Kind::Tcp, 10, "localhost"},
        {"games.example.org:2", Kind::Tcp, 2, "games.example.org"},
        {"tcp/games.example.org:2", Kind::Tcp, 2, "games.example.org"},
        {"tcp/:1", Kind::Tcp, 1, "localhost"},
        {"192.168.1.5:0", Kind::Tcp, 0, "192.168.1.5"},
        {"[::1]:4", Kind::Tcp, 4, "::1"},
        {"inet6/[::1]:4", Kind::Tcp, 4, "::1"},
        {"/private/tmp/com.apple.launchd.x/org.xquartz:0", Kind::SocketPath, 0,
         "/private/tmp/com.apple.launchd.x/org.xquartz"},
        // Numbers as Xlib reads them.
        {": 2", Kind::Local, 2, ""},
        {":+2.+0", Kind::Local, 2, ""},
        // What an X client reads but that leads nowhere followed here:
        // DECnet, and protocols other than TCP and the local sockets.
        {"vax::0", Kind::Unknown, -1, ""},
        {"::0", Kind::Unknown, -1, ""},
        {"decnet/vax:0", Kind::Unknown, -1, ""},
        {"host/unix:0", Kind::Unknown, -1, ""},
        // What names no display at all.
        {"", Kind::NotADisplayName, -1, ""},
        {"abc", Kind::NotADisplayName, -1, ""},
        {"tcp/abc", Kind::NotADisplayName, -1, ""},
        {"0", Kind::NotADisplayName, -1, ""},
        {":", Kind::NotADisplayName, -1, ""},
        {"host:", Kind::NotADisplayName, -1, ""},
        {"::bad", Kind::NotADisplayName, -1, ""},
        {":x", Kind::NotADisplayName, -1, ""},
        {":0x", Kind::NotADisplayName, -1, ""},
        {":0 ", Kind::NotADisplayName, -1, ""},
        {":0.", Kind::NotADisplayName, -1, ""},
        {":0.a", Kind::NotADisplayName, -1, ""},
        {":0.0.0", Kind::NotADisplayName, -1, ""},
        {":-1", Kind::NotADisplayName, -1, ""},
        {":99999999999", Kind::NotADisplayName, -1, ""},
        {"unix/", Kind::NotADisplayName, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DISPLAY=\"") + c.display + "\"");
        const XDisplayName name = plat::ParseXDisplayName(c.display);
        EXPECT_STREQ(KindName(name.kind), KindName(c.kind));
        EXPECT_EQ(name.number, c.number);
        EXPECT_EQ(name.kind == Kind::SocketPath ? name.path : name.host, c.where);
    }
}

// A listening socket of the test's own; -1 where it could not listen.
int Listen(const sockaddr* address, socklen_t length, int backlog = 4)
{
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (address->sa_family == AF_INET)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, address, length) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

sockaddr_un SocketAddress(const std::string& path, bool abstract, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t start = abstract ? 1 : 0;
    std::memcpy(address.sun_path + start, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
    return address;
}

int ListenAtPath(const std::string& path, bool abstract, int backlog = 4)
{
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(path, abstract, length);
    return Listen(reinterpret_cast<const sockaddr*>(&address), length, backlog);
}

int ListenOnLoopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Listen(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A server whose queue of connections is full takes none for now, and a
// client waits for it: it is there all the same.
TEST(XServerProbe, AServerWhoseQueueIsFullIsThere)
{
    testutil::TempFolder folder;
    const std::string path = folder / "busy";
    const int listener = ListenAtPath(path, false, 0);
    ASSERT_GE(listener, 0);
    // A queue of none holds one connection not yet accepted.
    const int queued = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = SocketAddress(path, false, length);
    ASSERT_EQ(connect(queued, reinterpret_cast<const sockaddr*>(&address), length), 0);
    EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(path + ":0"))), "listens");
    close(queued);
    close(listener);
}

TEST(XServerProbe, ASocketPathWithAListenerAndWithout)
{
    testutil::TempFolder folder;
    const std::string path = folder / "org.x:0";
    const XDisplayName name = plat::ParseXDisplayName(path + ":0");
    ASSERT_EQ(name.path, path);
    EXPECT_STREQ(AnswerName(plat::ProbeXServer(name)), "no server") << "no socket there";
    const int listener = ListenAtPath(path, false);
    ASSERT_GE(listener, 0);
    EXPECT_STREQ(AnswerName(plat::ProbeXServer(name)), "listens");
    // A server gone, its socket file left behind.
    close(listener);
    EXPECT_STREQ(AnswerName(plat::ProbeXServer(name)), "no server");
}

// A display number for which nothing listens on this machine, and the
// test's own listener on its abstract name: X servers on Linux listen there
// beside the socket file, and clients look there first.
TEST(XServerProbe, ALocalDisplayWithAListenerAndWithout)
{
    int number = -1;
    int abstract = -1;
    for (int n = 3000; n < 3100 && abstract < 0; ++n) {
        const int port = ListenOnLoopback(6000 + n);
        if (port < 0 || access(plat::XLocalSocketPath(n).c_str(), F_OK) == 0) {
            if (port >= 0)
                close(port);
            continue;
        }
        close(port);
        abstract = ListenAtPath(plat::XLocalSocketPath(n), true);
        number = n;
    }
    ASSERT_GE(abstract, 0) << "no free display number";
    const std::string display = ":" + std::to_string(number);
    for (const std::string& form : {display, display + ".0", "unix" + display}) {
        SCOPED_TRACE(form);
        EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(form))), "listens");
    }
    close(abstract);
    for (const std::string& form : {display, display + ".0", "unix" + display}) {
        SCOPED_TRACE(form);
        EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(form))), "no server");
    }
}

// ":N" reaches a server on this machine's TCP port 6000 + N too, as an X
// client tries it last; "host:N" only there.
TEST(XServerProbe, ADisplayOverTcpWithAListenerAndWithout)
{
    int number = -1;
    int listener = -1;
    for (int n = 3100; n < 3200 && listener < 0; ++n) {
        if (access(plat::XLocalSocketPath(n).c_str(), F_OK) == 0)
            continue;
        listener = ListenOnLoopback(6000 + n);
        number = n;
    }
    ASSERT_GE(listener, 0) << "no free port";
    const std::string n = std::to_string(number);
    for (const std::string& form : {"127.0.0.1:" + n, "localhost:" + n + ".0", ":" + n, "tcp/:" + n}) {
        SCOPED_TRACE(form);
        EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(form))), "listens");
    }
    EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName("unix:" + n))), "no server")
        << "the local sockets alone";
    close(listener);
    for (const std::string& form : {"127.0.0.1:" + n, ":" + n}) {
        SCOPED_TRACE(form);
        EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(form))), "no server");
    }
}

TEST(XServerProbe, ANameNotUnderstoodIsNoAnswer)
{
    for (const char* display : {"vax::0", "abc"}) {
        SCOPED_TRACE(display);
        EXPECT_STREQ(AnswerName(plat::ProbeXServer(plat::ParseXDisplayName(display))), "unknown");
    }
}

plat::XHostAddress LoopbackAddress(int fd)
{
    plat::XHostAddress address;
    address.length = sizeof address.address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address.address), &address.length);
    return address;
}

// Loopback ports of the test's own: one that refuses (bound, not
// listening), one that listens, and one that keeps quiet (its queue of
// connections full, so that the system drops what comes in unanswered).
struct ProbedPorts {
    int refusing = -1;
    int listening = -1;
    int quiet = -1;
    int queued = -1;

    ProbedPorts()
    {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        refusing = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(refusing, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            close(refusing);
            refusing = -1;
        }
        listening = Listen(reinterpret_cast<const sockaddr*>(&any), sizeof any);
        quiet = Listen(reinterpret_cast<const sockaddr*>(&any), sizeof any, 0);
        if (quiet >= 0) {
            const plat::XHostAddress address = LoopbackAddress(quiet);
            queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(queued, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
                close(queued);
                queued = -1;
            }
        }
    }
    ~ProbedPorts()
    {
        for (int fd : {refusing, listening, quiet, queued}) {
            if (fd >= 0)
                close(fd);
        }
    }
    bool Ready() const { return refusing >= 0 && listening >= 0 && quiet >= 0 && queued >= 0; }
};

// The host's lookup stands in for the system's, here where no name server
// can be made to keep quiet: what it gives are the test's own ports, and a
// lookup that never answers while the probe runs is let go when it is done.
TEST(XServerProbe, TheHostsLookupAndAddressesShareTheProbesTime)
{
    const ProbedPorts ports;
    ASSERT_TRUE(ports.Ready());
    const plat::XHostAddress refusing = LoopbackAddress(ports.refusing);
    const plat::XHostAddress listening = LoopbackAddress(ports.listening);
    const plat::XHostAddress quiet = LoopbackAddress(ports.quiet);
    struct Case {
        const char* what;
        bool answers;
        std::vector<plat::XHostAddress> addresses;
        const char* answer;
        bool gaveUp;  // the answer is what had come when the probe's time was up
    } cases[] = {
        {"a lookup that does not answer", false, {}, "unknown", true},
        {"a name not known", true, {}, "unknown", false},
        {"refused on every address", true, {refusing, refusing}, "no server", false},
        {"a host that keeps quiet", true, {quiet}, "unknown", true},
        {"quiet on one address, refused on another", true, {quiet, refusing}, "unknown", true},
        {"quiet on one address, listening on another", true, {quiet, listening}, "listens", false},
        {"refused on one address, listening on another", true, {refusing, listening}, "listens", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the lookup holds is its own: it may outlive the case.
        auto letGo = std::make_shared<std::promise<void>>();
        const std::shared_future<void> released = letGo->get_future().share();
        auto asked = std::make_shared<std::promise<std::pair<std::string, int>>>();
        std::future<std::pair<std::string, int>> question = asked->get_future();
        const plat::XHostLookup lookUp = [answers = c.answers, addresses = c.addresses, asked,
                                          released](const std::string& host, int port) {
            asked->set_value({host, port});
            if (!answers)
                released.wait();
            return addresses;
        };
        const plat::XServerProbeResult result = plat::ProbeXServerBy(
            plat::ParseXDisplayName("games.example.org:2"), lookUp, [] { return std::chrono::steady_clock::now(); });
        EXPECT_STREQ(AnswerName(result.answer), c.answer);
        EXPECT_EQ(result.gaveUp, c.gaveUp);
        EXPECT_EQ(question.get(), std::make_pair(std::string("games.example.org"), 6002));
        letGo->set_value();
    }
}

// The probe's clock, a test's own: it stands still at the start while the
// host's lookup is under way (where the lookup answers at all), then reads
// a hair short of the probe's time a few times, then the time itself a few
// times, then an hour on. A probe that gives up at its time gives up at the
// first reading of the time itself, having waited only the hair the clock
// said was left before it; one given a shorter time gives up on a reading
// short of it, one given a longer time keeps waiting through those readings
// until the hour. Real waits stay as short as what the clock says is left.
class ProbeClockReadings {
public:
    explicit ProbeClockReadings(bool waitsForTheLookup) : mState(std::make_shared<State>())
    {
        mState->waitsForTheLookup = waitsForTheLookup;
    }

    plat::XProbeClock Clock() const
    {
        return [state = mState] {
            const std::lock_guard<std::mutex> hold(state->lock);
            if (state->readings++ == 0 || (state->waitsForTheLookup && !state->lookupAnswered)) {
                state->last = kStart;
            } else if (state->shortReadings < 3) {
                ++state->shortReadings;
                state->last = kStart + kProbeTime - std::chrono::nanoseconds(1);
            } else if (state->upReadings < 3) {
                ++state->upReadings;
                state->last = kStart + kProbeTime;
            } else {
                state->last = kStart + std::chrono::hours(1);
            }
            return state->last;
        };
    }
    void LookupAnswered() const
    {
        const std::lock_guard<std::mutex> hold(mState->lock);
        mState->lookupAnswered = true;
    }
    // How long after its start the probe's last reading of the clock was.
    std::chrono::steady_clock::duration LastReading() const
    {
        const std::lock_guard<std::mutex> hold(mState->lock);
        return mState->last - kStart;
    }

    // The time the probe is to give itself.
    static constexpr std::chrono::milliseconds kProbeTime{200};

private:
    static constexpr std::chrono::steady_clock::time_point kStart{std::chrono::hours(24)};
    struct State {
        std::mutex lock;
        bool waitsForTheLookup = false;
        bool lookupAnswered = false;
        int readings = 0;
        int shortReadings = 0;
        int upReadings = 0;
        std::chrono::steady_clock::time_point last{};
    };
    std::shared_ptr<State> mState;
};

// The probe's bound is its clock's, not the system's: what has not answered
// (a name server, a host that keeps quiet) is given up on when the clock
// says 200 ms have passed since the start, whatever the system would wait.
TEST(XServerProbe, WhatHasNotAnsweredIsGivenUpWhenTheProbesClockSaysItsTimeIsUp)
{
    const ProbedPorts ports;
    ASSERT_TRUE(ports.Ready());
    const plat::XHostAddress refusing = LoopbackAddress(ports.refusing);
    const plat::XHostAddress quiet = LoopbackAddress(ports.quiet);
    struct Case {
        const char* what;
        bool answers;
        std::vector<plat::XHostAddress> addresses;
    } cases[] = {
        {"a lookup that does not answer", false, {}},
        {"a host that keeps quiet", true, {quiet}},
        {"quiet on one address, refused on another", true, {quiet, refusing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeClockReadings readings(c.answers);
        auto letGo = std::make_shared<std::promise<void>>();
        const std::shared_future<void> released = letGo->get_future().share();
        const plat::XHostLookup lookUp = [answers = c.answers, addresses = c.addresses, readings,
                                          released](const std::string&, int) {
            // A probe that waited for this lookup past its time would have
            // its answer in the end, and no give-up to tell of.
            if (!answers)
                released.wait_for(std::chrono::seconds(60));
            readings.LookupAnswered();
            return addresses;
        };
        const plat::XServerProbeResult result =
            plat::ProbeXServerBy(plat::ParseXDisplayName("games.example.org:2"), lookUp, readings.Clock());
        letGo->set_value();
        EXPECT_STREQ(AnswerName(result.answer), "unknown");
        EXPECT_TRUE(result.gaveUp);
        EXPECT_TRUE(readings.LastReading() == ProbeClockReadings::kProbeTime)
            << "gave up at a reading " << std::chrono::nanoseconds(readings.LastReading()).count()
            << " ns after the start";
    }
}

} // namespace
