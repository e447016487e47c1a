#pragma once
// A TCP connection for the program's small HTTP client: non-blocking, so
// every wait has a time-out and the caller can notice a request to stop.
// Sending never raises SIGPIPE; a closed peer is an ordinary error result.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// A resolved address, whatever its family.
struct NetAddress {
    alignas(8) unsigned char storage[128] = {};
    uint32_t length = 0;
};

// The first address the host name (or numeric address) resolves to, with
// the port. False when it resolves to none.
bool ResolveHost(const std::string& host, int port, NetAddress& out);

class TcpSocket {
public:
    enum class Connect { Done, InProgress, Failed };
    enum class Wait { Ready, TimedOut, Error };
    // Send and Receive results other than a byte count.
    static constexpr long kWouldBlock = -2;
    static constexpr long kFailed = -1;

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // A new non-blocking socket for the address's family; false when none
    // could be made.
    bool Open(const NetAddress& address);
    bool IsOpen() const { return mFd >= 0; }
    Connect StartConnect(const NetAddress& address);
    // Waits until the socket can be read or written (as asked), reports an
    // error condition, or the time runs out. An error wins over readiness.
    Wait WaitFor(bool read, bool write, int timeoutMs);
    // The error a finished connection attempt left (0 when it connected).
    int PendingError();
    // Bytes sent or received; Receive gives 0 when the peer closed.
    long Send(const void* data, size_t size);
    long Receive(void* data, size_t size);
    void Close();

private:
    int mFd = -1;
};

} // namespace plat
