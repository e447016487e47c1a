// Whether an X server is there where DISPLAY points, told from its sockets.
#include "platform/sdl/x11/XServerProbe.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// A display or screen number as Xlib reads one (strtoul's way): blanks and
// a plus sign may stand before the digits, which end the text.
bool ReadNumber(std::string_view text, int& number)
{
    while (!text.empty() && std::strchr(" \t\n\v\f\r", text.front()) != nullptr)
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 6)
        return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

constexpr int kXTcpPort = 6000;
// What the probe as a whole is given, a name server's answer and a host's
// included, before what has not answered counts as unknown: a start with no
// server there is to say so well within the blink of an eye.
constexpr std::chrono::milliseconds kProbeTime{200};
using ProbeTime = std::chrono::steady_clock::time_point;

// The probe's clock and its deadline, and whether it gave up on anything at
// that deadline.
struct ProbeDeadline {
    const XProbeClock& clock;
    ProbeTime deadline;
    bool gaveUp = false;

    // What is left by the clock; none marks that the probe gave up.
    std::chrono::steady_clock::duration Left()
    {
        const auto left = deadline - clock();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            gaveUp = true;
            return std::chrono::steady_clock::duration::zero();
        }
        return left;
    }
};

enum class Reach { Taken, Refused, Unknown };

// Refused: no socket there, nobody listening on it, or an address this
// machine has no way to (IPv6's loopback where IPv6 is off, which
// "localhost" may name beside IPv4's).
Reach FromError(int error)
{
    switch (error) {
    case ECONNREFUSED:
    case ENOENT:
    case ENOTDIR:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return Reach::Refused;
    default:
        return Reach::Unknown;
    }
}

// Two ways to one display: taken if either was, refused only if both were.
Reach EitherReach(Reach a, Reach b)
{
    if (a == Reach::Taken || b == Reach::Taken)
        return Reach::Taken;
    return a == Reach::Unknown || b == Reach::Unknown ? Reach::Unknown : Reach::Refused;
}

Reach ConnectLocal(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t start = abstract ? 1 : 0;
    if (path.size() + start >= sizeof address.sun_path)
        return Reach::Unknown;
    std::memcpy(address.sun_path + start, path.data(), path.size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
    // Not blocking: a server whose queue of connections is full would keep
    // a blocking connect until it takes one. Its full queue says it is there.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Reach::Unknown;
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    const int error = errno;
    close(fd);
    return taken || error == EAGAIN ? Reach::Taken : FromError(error);
}

// What a lookup answers, shared by the probe and the thread that asks: the
// probe may have given up and gone by the time the answer comes.
struct XLookupAnswer {
    std::mutex lock;
    std::condition_variable came;
    bool answered = false;
    std::vector<XHostAddress> addresses;
};

// The host's addresses, none where the lookup has not answered by the
// deadline: a name server that does not answer keeps getaddrinfo for
// seconds, and nothing can stop it, so it asks on a thread left to finish
// alone.
std::vector<XHostAddress> LookUpBefore(const XHostLookup& lookUp, const std::string& host, int port,
                                       ProbeDeadline& deadline)
{
    auto answer = std::make_shared<XLookupAnswer>();
    try {
        std::thread([answer, lookUp, host, port] {
            std::vector<XHostAddress> found = lookUp(host, port);
            const std::lock_guard<std::mutex> hold(answer->lock);
            answer->addresses = std::move(found);
            answer->answered = true;
            answer->came.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return {};
    }
    std::unique_lock<std::mutex> hold(answer->lock);
    // Each wait is for what the clock says is left, and the clock is read
    // again after it: only the clock says when the time is up.
    while (!answer->answered) {
        const auto left = deadline.Left();
        if (left == std::chrono::steady_clock::duration::zero())
            return {};
        answer->came.wait_for(hold, left);
    }
    return std::move(answer->addresses);
}

// Every address at once, so that the time is the probe's and not each
// address's: a host that answers on one is there however long another
// keeps quiet.
Reach ConnectTcp(const std::vector<XHostAddress>& addresses, ProbeDeadline& deadline)
{
    // A name not known, or a lookup that did not answer in time.
    if (addresses.empty())
        return Reach::Unknown;
    Reach reach = Reach::Refused;
    std::vector<pollfd> waiting;
    for (const XHostAddress& a : addresses) {
        const int fd = socket(a.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            reach = EitherReach(reach, FromError(errno));
            continue;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
            close(fd);
            reach = Reach::Taken;
            break;
        }
        if (errno == EINPROGRESS) {
            waiting.push_back({fd, POLLOUT, 0});
            continue;
        }
        reach = EitherReach(reach, FromError(errno));
        close(fd);
    }
    size_t quiet = waiting.size();
    while (reach != Reach::Taken && quiet > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.Left()).count();
        if (left <= 0)
            break;
        const int ready = poll(waiting.data(), waiting.size(), static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // Nothing in the time the clock said was left: it is read again.
        if (ready == 0)
            continue;
        if (ready < 0)
            break;
        for (pollfd& w : waiting) {
            if (w.fd < 0 || w.revents == 0)
                continue;
            int error = 0;
            socklen_t size = sizeof error;
            const bool asked = getsockopt(w.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0;
            reach = EitherReach(reach, !asked ? Reach::Unknown : error == 0 ? Reach::Taken : FromError(error));
            close(w.fd);
            w.fd = -1;
            --quiet;
        }
    }
    // Those still quiet.
    for (const pollfd& w : waiting) {
        if (w.fd >= 0) {
            close(w.fd);
            reach = EitherReach(reach, Reach::Unknown);
        }
    }
    return reach;
}

} // namespace

std::string XLocalSocketPath(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

XDisplayName ParseXDisplayName(std::string_view display)
{
    XDisplayName name;
    // The protocol before a slash, unless the name is a path.
    std::string_view protocol;
    if (const size_t slash = display.find('/'); slash != std::string_view::npos && slash > 0) {
        protocol = display.substr(0, slash);
        display.remove_prefix(slash + 1);
    }
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return name;
    std::string_view host = display.substr(0, colon);
    std::string_view rest = display.substr(colon + 1);
    // The screen after the number is the server's business.
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
        int screen = 0;
        if (!ReadNumber(rest.substr(dot + 1), screen))
            return name;
        rest = rest.substr(0, dot);
    }
    int number = 0;
    if (!ReadNumber(rest, number))
        return name;
    // A display name from here on, if not always one we can follow.
    name.kind = XDisplayName::Kind::Unknown;
    const bool tcp = protocol == "tcp" || protocol == "inet" || protocol == "inet6";
    const bool local = protocol == "unix";
    if (!protocol.empty() && !tcp && !local)
        return name;
    // DECnet's "host::0" is a world of its own.
    if (!host.empty() && host.back() == ':')
        return name;
    name.number = number;
    if (!host.empty() && host.front() == '/' && !tcp && !local) {
        name.kind = XDisplayName::Kind::SocketPath;
        name.path = std::string(host);
    } else if (local || host == "unix") {
        name.kind = XDisplayName::Kind::LocalSocketsOnly;
    } else if (host.empty()) {
        name.kind = tcp ? XDisplayName::Kind::Tcp : XDisplayName::Kind::Local;
        if (tcp)
            name.host = "localhost";
    } else {
        name.kind = XDisplayName::Kind::Tcp;
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        name.host = std::string(host);
    }
    return name;
}

std::vector<XHostAddress> LookUpXHost(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<XHostAddress> addresses;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        XHostAddress address;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

XServerProbeResult ProbeXServerBy(const XDisplayName& display, const XHostLookup& lookUp, const XProbeClock& clock)
{
    ProbeDeadline deadline{clock, clock() + kProbeTime};
    Reach reach = Reach::Refused;
    switch (display.kind) {
    case XDisplayName::Kind::NotADisplayName:
    case XDisplayName::Kind::Unknown:
        return {};
    case XDisplayName::Kind::SocketPath:
        reach = ConnectLocal(display.path, false);
        break;
    case XDisplayName::Kind::Tcp:
        reach = ConnectTcp(LookUpBefore(lookUp, display.host, kXTcpPort + display.number, deadline), deadline);
        break;
    case XDisplayName::Kind::Local:
    case XDisplayName::Kind::LocalSocketsOnly:
        // Where an X client looks, in its order: the abstract name, the
        // file, and for ":N" TCP to this machine at last.
        reach = ConnectLocal(XLocalSocketPath(display.number), true);
        if (reach != Reach::Taken)
            reach = EitherReach(reach, ConnectLocal(XLocalSocketPath(display.number), false));
        if (reach != Reach::Taken && display.kind == XDisplayName::Kind::Local)
            reach = EitherReach(
                reach, ConnectTcp(LookUpBefore(lookUp, "localhost", kXTcpPort + display.number, deadline), deadline));
        break;
    }
    XServerProbeResult result;
    result.gaveUp = deadline.gaveUp;
    switch (reach) {
    case Reach::Taken:
        result.answer = XServerAnswer::Listens;
        break;
    case Reach::Refused:
        result.answer = XServerAnswer::NoServer;
        break;
    case Reach::Unknown:
        result.answer = XServerAnswer::Unknown;
        break;
    }
    return result;
}

XServerAnswer ProbeXServer(const XDisplayName& display, const XHostLookup& lookUp)
{
    return ProbeXServerBy(display, lookUp, [] { return std::chrono::steady_clock::now(); }).answer;
}

} // namespace plat
