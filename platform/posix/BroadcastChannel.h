#pragma once
// The cross-process half of a broadcast window message. Every process that
// registered a message owns one Unix datagram socket in the user's runtime
// folder; a broadcast is one small packet sent to each of the others. This is
// how a second copy of the game finds the first one and brings it forward.
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

class BroadcastChannel {
public:
    // Fixed packet: message id (uint32), wparam (uint64), lparam (int64),
    // little-endian, nothing else.
    static constexpr size_t kPacketSize = 20;

    BroadcastChannel() = default;
    ~BroadcastChannel();  // closes the socket and removes its file
    BroadcastChannel(const BroadcastChannel&) = delete;
    BroadcastChannel& operator=(const BroadcastChannel&) = delete;

    // Binds this channel's socket; true when it is (or already was) open.
    bool Open();
    bool IsOpen() const { return mFd >= 0; }
    // Sends to every other channel of this user without ever blocking. A
    // socket whose owner is gone (the connection is refused) is removed.
    void Send(uint32_t message, uint64_t wParam, int64_t lParam);
    // Hands over every well-formed packet waiting; never blocks.
    void Receive(const std::function<void(uint32_t, uint64_t, int64_t)>& sink);

private:
    int mFd = -1;
    std::string mFolder;
    std::string mPath;
};

} // namespace plat
