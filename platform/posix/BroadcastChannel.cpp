#include "platform/posix/BroadcastChannel.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {
namespace {

// The user's runtime folder is private to the user and cleaned at log-out;
// the temporary folder is the fallback, where the uid in the name and the
// owner check keep users apart.
std::string ChannelFolder()
{
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "/tmp";
}

std::string NamePrefix()
{
    return "zestmsg-" + std::to_string(static_cast<unsigned long>(getuid())) + "-";
}

constexpr const char* kSuffix = ".sock";

// The pid makes the name unique between processes; a process that opens more
// than one channel (tests run two window systems side by side) numbers the
// later ones so each still has its own address.
std::string ChannelName()
{
    static std::atomic<unsigned> counter{0};
    unsigned n = counter.fetch_add(1);
    std::string name = NamePrefix() + std::to_string(static_cast<long>(getpid()));
    if (n != 0)
        name += "-" + std::to_string(n);
    return name + kSuffix;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void PutLE(unsigned char* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLE(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

BroadcastChannel::~BroadcastChannel()
{
    if (mFd >= 0) {
        close(mFd);
        unlink(mPath.c_str());
    }
}

bool BroadcastChannel::Open()
{
    if (mFd >= 0)
        return true;
    std::string folder = ChannelFolder();
    std::string path = folder + "/" + ChannelName();
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A file under our own name can only be left by a crashed process
        // that had our pid before us.
        if (errno != EADDRINUSE || unlink(path.c_str()) != 0
            || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return false;
        }
    }
    chmod(path.c_str(), 0600);
    mFd = fd;
    mFolder = folder;
    mPath = path;
    return true;
}

void BroadcastChannel::Send(uint32_t message, uint64_t wParam, int64_t lParam)
{
    unsigned char packet[kPacketSize];
    PutLE(packet, message, 4);
    PutLE(packet + 4, wParam, 8);
    PutLE(packet + 12, static_cast<uint64_t>(lParam), 8);

    std::string folder = mFd >= 0 ? mFolder : ChannelFolder();
    int fd = mFd;
    if (fd < 0) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir) {
        const std::string prefix = NamePrefix();
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name, kSuffix))
                continue;
            std::string path = folder + "/" + name;
            if (path == mPath)
                continue;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
                continue;
            sockaddr_un addr;
            if (!MakeAddress(path, addr))
                continue;
            ssize_t sent = sendto(fd, packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            // Nobody listens any more: the owner died without cleaning up.
            // A full receive buffer (EAGAIN) means a live but busy owner.
            if (sent < 0 && errno == ECONNREFUSED)
                unlink(path.c_str());
        }
        closedir(dir);
    }
    if (fd != mFd)
        close(fd);
}

void BroadcastChannel::Receive(const std::function<void(uint32_t, uint64_t, int64_t)>& sink)
{
    if (mFd < 0)
        return;
    // One byte more than a packet, so a longer datagram is seen as malformed
    // instead of being cut down to a valid-looking one.
    unsigned char buf[kPacketSize + 1];
    for (;;) {
        ssize_t n = recv(mFd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (static_cast<size_t>(n) != kPacketSize)
            continue;
        sink(static_cast<uint32_t>(GetLE(buf, 4)), GetLE(buf + 4, 8),
             static_cast<int64_t>(GetLE(buf + 12, 8)));
    }
}

} // namespace plat
