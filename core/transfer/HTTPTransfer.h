#pragma once
// A small HTTP/1.x client that sends one prepared request to the report
// server and collects the response body on a worker thread while the caller
// polls a result code. Every change of a result is written into a demo being
// recorded; during playback no network access happens and the results come
// from the demo, so a replay behaves as the recorded run did.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/system/Socket.h"
#include "platform/system/Thread.h"

namespace Zest {

enum HttpResultCode : int32_t {
    HTTP_RESULT_DONE = 0,            // the whole response arrived
    HTTP_RESULT_IDLE = 1,            // no transfer prepared
    HTTP_RESULT_RUNNING = 2,
    HTTP_RESULT_NOT_FOUND = 3,       // status 404
    HTTP_RESULT_BAD_STATUS = 4,      // a status other than 200 and 404
    HTTP_RESULT_ABORTED = 5,
    HTTP_RESULT_SOCKET_ERROR = 6,    // no socket, a failed wait, an error condition
    HTTP_RESULT_HOST_NOT_FOUND = 7,
    HTTP_RESULT_CONNECT_FAILED = 8,
    HTTP_RESULT_SEND_FAILED = 9,
    HTTP_RESULT_INCOMPLETE = 10,     // closed early, or not a well-formed response
    HTTP_RESULT_TOO_LARGE = 11,      // a body (or header) beyond the limits below
};

class HTTPTransfer {
public:
    // A body longer than this is refused: it would not fit the demo's
    // string field, so a recorded run could not replay it.
    static constexpr int32_t kMaxContent = 32767;
    static constexpr size_t kMaxHeader = 16384;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Sends the request (a whole HTTP request, request line first) to the
    // report server address.
    void SendRequest(const std::string& request);
    int32_t GetResultCode();
    // Any thread: a transfer that has not ended by then ends aborted, at
    // whatever step its worker was, started or not.
    void Abort();
    // Back to idle; waits for a running worker first.
    void Reset();
    void PrepareFromAddress();
    void StartThread();
    void WaitForThread();

    // Valid once the result has left HTTP_RESULT_RUNNING.
    const std::string& GetContent() const { return mContent; }
    int32_t GetContentLength() const { return mContentLength; }
    int32_t GetTransferId() const { return mTransferId; }
    const std::string& GetProtocol() const { return mProtocol; }
    const std::string& GetHost() const { return mHost; }
    int32_t GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }

    // Tests: transfer ids count from 0 again, as in a new process.
    static void ResetIdCounter();
    // Tests: Abort calls this on the aborting thread once it has told the
    // worker to stop, so a test can let the worker end right there, as it
    // may when that thread is held up; nullptr takes it away.
    using AbortHook = void (*)(HTTPTransfer&);
    static void SetAbortHook(AbortHook hook);

private:
    void SetResult(int32_t code);
    bool WaitForSocket(bool read, bool write);
    void Run();
    void ReceiveResponse();
    void SyncWithDemo();

    int32_t mTransferId = 0;
    plat::TcpSocket mSocket;  // the worker's
    std::string mRequest;     // the bytes still to be sent
    std::string mAddress;
    std::string mProtocol;
    std::string mHost;
    int32_t mPort = 80;
    std::string mPath;
    int32_t mContentLength = 0;
    std::string mContent;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mWorkerStarted{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    std::atomic<int32_t> mResult{HTTP_RESULT_IDLE};
    int32_t mRecordedResult = HTTP_RESULT_IDLE;
    plat::Thread mWorker;
};

// The program's one transfer, used by the crash report upload.
extern HTTPTransfer gHTTPTransfer;

} // namespace Zest
