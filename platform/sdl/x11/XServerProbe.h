#pragma once
// Whether an X server is there at all where DISPLAY points: a start that
// finds none, or a DISPLAY that names no display, says so at once, and only
// a server that is there (one resetting itself, say) is asked again.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

namespace plat {

// Where an X client goes for a display name, [protocol/][host]:number[.screen]:
//   ":0", ":0.1"        this machine: its local sockets, then TCP to itself
//   "unix:0", "unix/:0" this machine's local sockets alone
//   "host:0", "tcp/host:0", "[::1]:0"   TCP to host, port 6000 + number
//   "/path/to/socket:0" the socket at that path (launchd's style)
// A name an X client reads but that leads nowhere we follow (DECnet's
// "host::0", another protocol, "host/unix:0" among them) is Unknown. One an
// X client cannot read at all is NotADisplayName: no colon, no number of up
// to six digits after the last colon, anything but ".screen" after it. The
// numbers are read as Xlib reads them, blanks and a plus sign before the
// digits allowed.
struct XDisplayName {
    enum class Kind { NotADisplayName, Unknown, Local, LocalSocketsOnly, Tcp, SocketPath };
    Kind kind = Kind::NotADisplayName;
    int number = -1;
    std::string host;  // Tcp
    std::string path;  // SocketPath
};
XDisplayName ParseXDisplayName(std::string_view display);

// Local displays listen on the abstract socket "@/tmp/.X11-unix/X<number>"
// and on the file of that name.
std::string XLocalSocketPath(int number);

// One address a host's name stands for, as connect() takes it.
struct XHostAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};
// A host's addresses for a port, none where the name is not known. The
// system's (getaddrinfo) is the probe's own; a test's stands in for a name
// server that does not answer.
using XHostLookup = std::function<std::vector<XHostAddress>(const std::string& host, int port)>;
std::vector<XHostAddress> LookUpXHost(const std::string& host, int port);

enum class XServerAnswer {
    Listens,   // a connection was taken (a server that then closes it is still there)
    NoServer,  // every way to the display was refused or has no socket
    Unknown,   // cannot be told without waiting (a host or a name server that does not answer, a name not understood)
};

// What the probe reads the time from: the system's steady clock, or a
// test's that stands in for it. The probe gives up on whatever has not
// answered once its clock says its time is up, and waits for nothing
// longer than the clock says is left.
using XProbeClock = std::function<std::chrono::steady_clock::time_point()>;

struct XServerProbeResult {
    XServerAnswer answer = XServerAnswer::Unknown;
    // A way to the display, or the host's lookup, had not answered when
    // the probe's time was up: the answer is what had come by then.
    bool gaveUp = false;
};

// Connects where an X client would and closes again at once, without a
// word of X. The whole probe waits at most some 200 ms by its clock, the
// host's lookup included: what has not answered by then is Unknown, and a
// lookup still under way finishes alone on a thread of its own.
XServerProbeResult ProbeXServerBy(const XDisplayName& display, const XHostLookup& lookUp, const XProbeClock& clock);
XServerAnswer ProbeXServer(const XDisplayName& display, const XHostLookup& lookUp = LookUpXHost);

} // namespace plat
