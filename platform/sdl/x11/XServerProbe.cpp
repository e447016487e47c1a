// Whether an X server is there where DISPLAY points, told from its sockets.
#include "platform/sdl/x11/XServerProbe.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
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
// What a host that does not answer is given before it counts as unknown:
// a start with no server there is to say so well within the blink of an eye.
constexpr int kTcpAnswerMs = 200;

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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reach::Unknown;
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    const int error = errno;
    close(fd);
    return taken ? Reach::Taken : FromError(error);
}

Reach ConnectTcp(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return Reach::Unknown;
    Reach reach = Reach::Refused;
    for (const addrinfo* a = found; a != nullptr && reach != Reach::Taken; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            if (FromError(errno) == Reach::Unknown)
                reach = Reach::Unknown;
            continue;
        }
        Reach here = Reach::Taken;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            here = FromError(errno);
            if (errno == EINPROGRESS) {
                pollfd waiting{fd, POLLOUT, 0};
                int error = 0;
                socklen_t size = sizeof error;
                if (poll(&waiting, 1, kTcpAnswerMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0)
                    here = error == 0 ? Reach::Taken : FromError(error);
                else
                    here = Reach::Unknown;
            }
        }
        close(fd);
        if (here != Reach::Refused)
            reach = here;
    }
    freeaddrinfo(found);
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

XServerAnswer ProbeXServer(const XDisplayName& display)
{
    std::vector<Reach> reaches;
    switch (display.kind) {
    case XDisplayName::Kind::NotADisplayName:
    case XDisplayName::Kind::Unknown:
        return XServerAnswer::Unknown;
    case XDisplayName::Kind::SocketPath:
        reaches.push_back(ConnectLocal(display.path, false));
        break;
    case XDisplayName::Kind::Tcp:
        reaches.push_back(ConnectTcp(display.host, kXTcpPort + display.number));
        break;
    case XDisplayName::Kind::Local:
    case XDisplayName::Kind::LocalSocketsOnly:
        // Where an X client looks, in its order: the abstract name, the
        // file, and for ":N" TCP to this machine at last.
        reaches.push_back(ConnectLocal(XLocalSocketPath(display.number), true));
        if (reaches.back() != Reach::Taken)
            reaches.push_back(ConnectLocal(XLocalSocketPath(display.number), false));
        if (reaches.back() != Reach::Taken && display.kind == XDisplayName::Kind::Local)
            reaches.push_back(ConnectTcp("localhost", kXTcpPort + display.number));
        break;
    }
    bool unknown = false;
    for (Reach reach : reaches) {
        if (reach == Reach::Taken)
            return XServerAnswer::Listens;
        unknown = unknown || reach == Reach::Unknown;
    }
    return unknown ? XServerAnswer::Unknown : XServerAnswer::NoServer;
}

} // namespace plat
