#pragma once
// A one-connection HTTP server on 127.0.0.1 for the transfer's tests. It
// takes one request (the header and a Content-Length body), tells the test
// it arrived, and answers as scripted: the response in pieces, then it
// closes, or it holds the connection until the client lets go.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class LocalHttpServer {
public:
    enum class After {
        Close,         // close at once after the response
        HoldUntilPeer  // keep the connection until the client closes it
    };

    struct Script {
        std::string response;  // sent after the request has arrived
        size_t pieceSize = 0;  // 0: all at once
        After after = After::Close;
        bool waitForGo = false;  // answer only after Go()
    };

    explicit LocalHttpServer(Script script) : mScript(std::move(script))
    {
        mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (mListen < 0 || bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mListen, 4) != 0 || getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }

    ~LocalHttpServer()
    {
        mQuit.store(true);
        Go();
        if (mThread.joinable())
            mThread.join();
        if (mListen >= 0)
            close(mListen);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return mPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(mPort); }

    // Waits (at most a generous while) until the whole request was read.
    bool WaitForRequest()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mArrived.wait_for(lock, std::chrono::seconds(20), [this] { return mHaveRequest; });
    }

    // Lets a server that waits for it answer.
    void Go()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mGo = true;
        }
        mArrived.notify_all();
    }

    std::string Request()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequest;
    }

    // Whether the client closed its end while the server held it.
    bool PeerClosed() const { return mPeerClosed.load(); }

private:
    // Waits for the socket to be readable; false on quit or after a long
    // while, so a broken client cannot hang the test program.
    bool WaitReadable(int fd)
    {
        for (int i = 0; i < 400 && !mQuit.load(); ++i) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        if (!WaitReadable(mListen))
            return;
        int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        std::string request;
        size_t needed = std::string::npos;
        while (request.size() < needed) {
            if (!WaitReadable(fd))
                break;
            char bytes[4096];
            ssize_t n = recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                break;
            request.append(bytes, static_cast<size_t>(n));
            size_t end = request.find("\r\n\r\n");
            if (needed == std::string::npos && end != std::string::npos) {
                size_t length = 0;
                size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < end)
                    length = std::stoul(request.substr(at + 16));
                needed = end + 4 + length;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequest = request;
            mHaveRequest = true;
        }
        mArrived.notify_all();
        if (mScript.waitForGo) {
            std::unique_lock<std::mutex> lock(mMutex);
            mArrived.wait_for(lock, std::chrono::seconds(20), [this] { return mGo || mQuit.load(); });
        }

        const std::string& response = mScript.response;
        size_t piece = mScript.pieceSize == 0 ? response.size() : mScript.pieceSize;
        for (size_t sent = 0; sent < response.size();) {
            ssize_t n = send(fd, response.data() + sent, std::min(piece, response.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        if (mScript.after == After::HoldUntilPeer) {
            while (WaitReadable(fd)) {
                char bytes[256];
                if (recv(fd, bytes, sizeof bytes, 0) <= 0) {
                    mPeerClosed.store(true);
                    break;
                }
            }
        }
        close(fd);
    }

    Script mScript;
    int mListen = -1;
    int mPort = 0;
    std::thread mThread;
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mPeerClosed{false};
    std::mutex mMutex;
    std::condition_variable mArrived;
    bool mHaveRequest = false;
    bool mGo = false;
    std::string mRequest;
};

} // namespace testsupport
