// TCP through POSIX sockets: getaddrinfo, a non-blocking connect whose
// outcome is read from SO_ERROR, poll for the waits, MSG_NOSIGNAL on send.
#include "platform/system/Socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

bool ResolveHost(const std::string& host, int port, NetAddress& out)
{
    // Cleared first, so a failed lookup leaves length 0, which Open refuses.
    out = NetAddress{};
    if (host.empty() || port < 0 || port > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    // Only the resolver's first answer is kept, IPv4 or IPv6; later ones are not tried.
    if (found->ai_addrlen <= sizeof out.storage) {
        std::memcpy(out.storage, found->ai_addr, found->ai_addrlen);
        out.length = static_cast<uint32_t>(found->ai_addrlen);
        ok = true;
    }
    freeaddrinfo(found);
    return ok;
}

TcpSocket::~TcpSocket()
{
    Close();
}

// The address decides the socket's family. An earlier connection is closed even when the new
// address is then refused.
bool TcpSocket::Open(const NetAddress& address)
{
    Close();
    if (address.length < sizeof(sa_family_t))
        return false;
    sockaddr_storage storage{};
    std::memcpy(&storage, address.storage, address.length);
    mFd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return mFd >= 0;
}

TcpSocket::Connect TcpSocket::StartConnect(const NetAddress& address)
{
    if (mFd < 0)
        return Connect::Failed;
    int rc;
    do {
        rc = connect(mFd, reinterpret_cast<const sockaddr*>(address.storage), address.length);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Connect::Done;
    // InProgress is the usual answer on a non-blocking socket: wait for writability with WaitFor,
    // then let PendingError tell whether the connection stands.
    return errno == EINPROGRESS ? Connect::InProgress : Connect::Failed;
}

TcpSocket::Wait TcpSocket::WaitFor(bool read, bool write, int timeoutMs)
{
    if (mFd < 0)
        return Wait::Error;
    pollfd entry{};
    entry.fd = mFd;
    entry.events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    int rc = poll(&entry, 1, timeoutMs);
    // A signal ends the wait early and is reported as TimedOut, which therefore doesn't prove that
    // timeoutMs has passed.
    if (rc < 0)
        return errno == EINTR ? Wait::TimedOut : Wait::Error;
    if (rc == 0)
        return Wait::TimedOut;
    if (entry.revents & (POLLERR | POLLNVAL))
        return Wait::Error;
    // A peer that hung up can still be read to the end.
    if (entry.revents & (POLLIN | POLLOUT | POLLHUP))
        return Wait::Ready;
    return Wait::TimedOut;
}

// Reading SO_ERROR also clears it: a second call returns 0 for the same failure, so keep the first
// result.
int TcpSocket::PendingError()
{
    if (mFd < 0)
        return EBADF;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

// The count returned may be less than size when the send buffer is nearly full; the caller has to
// send the rest. MSG_NOSIGNAL turns a closed connection into kFailed instead of a SIGPIPE.
long TcpSocket::Send(const void* data, size_t size)
{
    if (mFd < 0)
        return kFailed;
    ssize_t n;
    do {
        n = send(mFd, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
    return static_cast<long>(n);
}

// For a nonzero size, 0 means the peer has finished sending; no data yet on a live connection
// gives kWouldBlock.
long TcpSocket::Receive(void* data, size_t size)
{
    if (mFd < 0)
        return kFailed;
    ssize_t n;
    do {
        n = recv(mFd, data, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
    return static_cast<long>(n);
}

void TcpSocket::Close()
{
    if (mFd >= 0) {
        close(mFd);
        // Without this, a second Close or the destructor could close a descriptor number already
        // reused elsewhere.
        mFd = -1;
    }
}

} // namespace plat
