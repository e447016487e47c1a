// The HTTP transfer: one request, one response, on a worker thread of its
// own; the caller polls the result. Flags and the result are atomics; the
// body is written only by the worker and only while the result is still
// "running", so a caller that has seen any other result reads a body that
// no longer changes.
#include "core/transfer/HTTPTransfer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/HexDigit.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "core/crash/CrashCatcher.h"

namespace Zest {

// SendRequest splits the address into host, port and path and starts Run, which connects, sends
// mRequest and hands over to ReceiveResponse. mStop is the worker's one signal to end: Abort
// raises it from outside and SetResult raises it with a failure code, so both leave through the
// last lines of Run. On the polling side, GetResultCode and WaitForThread call SyncWithDemo, which
// writes result changes into a recording; in playback no worker starts, and the result and body
// are read from the demo instead.
HTTPTransfer gHTTPTransfer;

namespace {

// Initialised from a constant, so it is ready before the constructor of gHTTPTransfer above takes
// an id during static initialisation.
std::atomic<int32_t> gNextTransferId{0};
std::atomic<HTTPTransfer::AbortHook> gAbortHook{nullptr};

int32_t TakeTransferId()
{
    return gNextTransferId.fetch_add(1);
}

void PollPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool EqualsHeaderName(const std::string& line, size_t colon, const char* name)
{
    return EqualsNoCase(std::string_view(line).substr(0, colon), name);
}

// Hexadecimal digits only, short enough for the body limit to apply after.
bool ParseChunkSize(const std::string& text, int64_t& out)
{
    // Eight digits at most give 0xFFFFFFFF, which an int64_t holds, so the sum below cannot
    // overflow. On failure the caller's value is left untouched.
    if (text.empty() || text.size() > 8)
        return false;
    int64_t value = 0;
    for (char c : text) {
        const int digit = base::HexDigitValue(c);
        if (digit < 0)
            return false;
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        value = value * 16 + digit;
    }
    out = value;
    return true;
}

bool ParseLength(const std::string& text, int64_t& out)
{
    // Twelve digits stay far inside an int64_t, so an oversized length parses correctly and is
    // then refused against kMaxContent, not wrapped into a small one. Signs and inner spaces fail
    // the digit test.
    if (text.empty() || text.size() > 12)
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

void HTTPTransfer::ResetIdCounter()
{
    // Demo events are matched to transfers by id, so a playback must count from the same start as
    // its recording did.
    gNextTransferId.store(0);
}

void HTTPTransfer::SetAbortHook(AbortHook hook)
{
    gAbortHook.store(hook);
}

HTTPTransfer::HTTPTransfer()
{
    mTransferId = TakeTransferId();
}

HTTPTransfer::~HTTPTransfer()
{
    // The worker uses this object's fields, so destruction blocks until Run has let go of them.
    // Run looks at mStop between its calls, so the wait lasts at least until the call it is in, a
    // host lookup for instance, returns.
    Abort();
    while (mWorkerStarted.load())
        PollPause();
    mWorker.Join();
}

void HTTPTransfer::SendRequest(const std::string& request)
{
    // This has to come before mRequest is set, because the Reset inside it clears mRequest.
    PrepareFromAddress();
    mRequest = request;
    StartThread();
}

int32_t HTTPTransfer::GetResultCode()
{
    // Polling is what moves the demo along: a recording notes a changed result here, and a
    // playback takes its result from here, so the sync comes before the load.
    SyncWithDemo();
    return mResult.load();
}

void HTTPTransfer::Abort()
{
    // Marked aborted before the stop: a worker that stops on this request,
    // started or not, must find it an abort already, or it ends as done with
    // nothing or half a body received.
    mAborted.store(true);
    mStop.store(true);
    // Loaded once, so the pointer tested is the pointer called even if SetAbortHook runs
    // meanwhile. The hook runs on the aborting thread, which includes calls from Reset and the
    // destructor.
    if (AbortHook hook = gAbortHook.load())
        hook(*this);
}

void HTTPTransfer::Reset()
{
    if (mWorkerStarted.load()) {
        Abort();
        WaitForThread();
    }
    // Joined before any field is cleared: the worker appends to mContent and erases from mRequest
    // without a lock.
    mWorker.Join();
    mTransferId = TakeTransferId();
    mResult.store(HTTP_RESULT_IDLE);
    // Back to idle, so that the next request's "running" counts as a change and is recorded.
    mRecordedResult = HTTP_RESULT_IDLE;
    mContent.clear();
    mStop.store(false);
    mAborted.store(false);
    mAddress.clear();
    mRequest.clear();
    mPath.clear();
}

void HTTPTransfer::PrepareFromAddress()
{
    Reset();
    // The second id this request takes, after the one in Reset: an object constructed with id 0
    // sends its first request as 2 if nothing else took an id. Dropping either take would shift
    // the ids away from those in existing demos.
    mTransferId = TakeTransferId();
    mAddress = GetCrashReportAddress();
    mStop.store(false);
    mAborted.store(false);
    mResult.store(HTTP_RESULT_RUNNING);
    mContent.clear();
    mContentLength = 0;
    mPort = 80;
    mProtocol.clear();
    mHost.clear();

    size_t hostStart = 0;
    size_t slashes = mAddress.find("//");
    if (slashes != std::string::npos) {
        // "http://host": the protocol without its colon.
        mProtocol = mAddress.substr(0, slashes > 0 ? slashes - 1 : 0);
        hostStart = slashes + 2;
    }
    // Traced for "host:81/up": there is no "//", so hostStart is 0 and the slash is found at 7.
    // mHost becomes "host:81" and mPath "/up"; the colon at 4 then gives port 81 and cuts mHost to
    // "host". Without a slash mPath stays empty, as Reset left it.
    size_t pathStart = mAddress.find('/', hostStart);
    if (pathStart != std::string::npos) {
        mHost = mAddress.substr(hostStart, pathStart - hostStart);
        mPath = mAddress.substr(pathStart);
    } else {
        mHost = mAddress.substr(hostStart);
    }
    size_t colon = mHost.find(':');
    if (colon != std::string::npos) {
        int port = 0;
        // A port that does not parse cannot be reached: the host then fails
        // to resolve.
        mPort = ParseInt(mHost.substr(colon + 1), port) && port >= 0 && port <= 65535 ? port : -1;
        mHost.erase(colon);
    }
}

void HTTPTransfer::StartThread()
{
    // Set before the playback check: a replayed transfer counts as running until SyncWithDemo
    // reads a result other than "running".
    mRunning.store(true);
    if (gAppBase != nullptr && gAppBase->mPlayingDemo)
        return;  // the result comes from the demo
    mWorker.Join();
    // Raised before the start, since a quick worker may clear it before Start even returns; raised
    // afterwards, it would stay true for a thread already gone.
    mWorkerStarted.store(true);
    if (!mWorker.Start([this] { Run(); })) {
        SetResult(HTTP_RESULT_SOCKET_ERROR);
        mWorkerStarted.store(false);
        mRunning.store(false);
    }
}

void HTTPTransfer::WaitForThread()
{
    while (mRunning.load()) {
        SyncWithDemo();
        // A replayed transfer has no worker; its result came from the demo
        // or never will.
        if (!mWorkerStarted.load())
            break;
        PollPause();
    }
    // Run clears mWorkerStarted before mRunning, so leaving the loop by either way finds the flag
    // down and the finished thread is joined.
    if (!mWorkerStarted.load())
        mWorker.Join();
}

void HTTPTransfer::SetResult(int32_t code)
{
    // The result goes in before the stop, so whoever sees this stop finds its reason already
    // there. A later call replaces the code of an earlier one.
    mResult.store(code);
    mStop.store(true);
}

// True means "ready" or "stopped", so callers look at mStop again before they touch the socket.
// False means the wait failed and the result is already set. The short wait per turn keeps a stop
// from going unnoticed while the peer is silent.
bool HTTPTransfer::WaitForSocket(bool read, bool write)
{
    while (!mStop.load()) {
        plat::TcpSocket::Wait state = mSocket.WaitFor(read, write, 100);
        if (state == plat::TcpSocket::Wait::Error) {
            SetResult(HTTP_RESULT_SOCKET_ERROR);
            return false;
        }
        if (state == plat::TcpSocket::Wait::Ready)
            return true;
    }
    return true;
}

void HTTPTransfer::Run()
{
    plat::NetAddress address;
    // SetResult also raises mStop, so each stage below is skipped once an earlier one has failed.
    if (!mStop.load()) {
        if (!plat::ResolveHost(mHost, mPort, address))
            SetResult(HTTP_RESULT_HOST_NOT_FOUND);
        else if (!mSocket.Open(address))
            SetResult(HTTP_RESULT_SOCKET_ERROR);
    }

    if (!mStop.load()) {
        switch (mSocket.StartConnect(address)) {
        case plat::TcpSocket::Connect::Done:
            break;
        case plat::TcpSocket::Connect::Failed:
            SetResult(HTTP_RESULT_CONNECT_FAILED);
            break;
        case plat::TcpSocket::Connect::InProgress:
            // The attempt ends when the socket becomes writable; whether it
            // connected is the error it left.
            if (!WaitForSocket(false, true))
                SetResult(HTTP_RESULT_CONNECT_FAILED);
            else if (!mStop.load() && mSocket.PendingError() != 0)
                SetResult(HTTP_RESULT_CONNECT_FAILED);
            break;
        }
    }

    while (!mStop.load() && !mRequest.empty()) {
        if (!WaitForSocket(false, true) || mStop.load())
            break;
        long sent = mSocket.Send(mRequest.data(), mRequest.size());
        // Tested before the failure check, so a full send buffer means another wait and not a
        // failed request.
        if (sent == plat::TcpSocket::kWouldBlock)
            continue;
        if (sent < 1) {
            SetResult(HTTP_RESULT_SEND_FAILED);
            break;
        }
        // A send may take only part of the request; the rest stays at the front for the next turn,
        // and an empty mRequest ends the loop.
        mRequest.erase(0, static_cast<size_t>(sent));
    }

    if (!mStop.load())
        ReceiveResponse();

    mSocket.Close();
    // A stop that came from Abort is seen marked aborted here (Abort marks
    // first); an abort later than this finds the transfer already ended.
    if (mAborted.load()) {
        // An abort overrides whatever code the worker had set, while the exchange below turns only
        // "running" into "done" and so keeps a failure code.
        mResult.store(HTTP_RESULT_ABORTED);
    } else {
        int32_t running = HTTP_RESULT_RUNNING;
        mResult.compare_exchange_strong(running, HTTP_RESULT_DONE);
    }
    // The order matters: with mRunning cleared first, WaitForThread could leave its loop while
    // mWorkerStarted was still true and skip its join.
    mWorkerStarted.store(false);
    mRunning.store(false);
}

// Parses the response one piece per turn: a header line, a chunk size, some body bytes or a
// chunk's end. A complete body sets no result; it stays "running" and Run turns it into "done".
void HTTPTransfer::ReceiveResponse()
{
    std::string buffer;
    size_t pos = 0;
    bool headerDone = false;
    bool statusSeen = false;
    bool chunked = false;
    bool haveLength = false;
    bool bodyDone = false;
    bool closed = false;
    enum class Chunk { Size, Data, End } chunk = Chunk::Size;
    int64_t chunkRemaining = 0;
    int64_t contentRemaining = 0;
    bool progress = false;

    while (!mStop.load()) {
        // progress tells that the last turn consumed something, so the buffer may hold another
        // whole piece. Only when it did not are the used bytes dropped and more received; an
        // unfinished line stays at the front and grows.
        if (!progress) {
            buffer.erase(0, pos);
            pos = 0;
            if (!WaitForSocket(true, false) || mStop.load())
                break;
            char bytes[256];
            long got = mSocket.Receive(bytes, sizeof bytes);
            if (got == plat::TcpSocket::kWouldBlock)
                continue;
            if (got < 0) {
                SetResult(HTTP_RESULT_SOCKET_ERROR);
                break;
            }
            if (got == 0) {
                closed = true;
                break;
            }
            buffer.append(bytes, static_cast<size_t>(got));
        }
        progress = false;
        const size_t available = buffer.size() - pos;

        if (!headerDone) {
            size_t end = buffer.find("\r\n", pos);
            if (end == std::string::npos) {
                if (available > kMaxHeader) {
                    SetResult(HTTP_RESULT_TOO_LARGE);
                    break;
                }
                continue;
            }
            std::string line = buffer.substr(pos, end - pos);
            pos = end + 2;
            progress = true;
            if (!statusSeen) {
                // "HTTP/1.1 200" is exactly 12 characters with the code at 9 to 11, so the size
                // test guarantees that the substr below has three characters to take.
                if (line.compare(0, 7, "HTTP/1.") != 0 || line.size() < 12) {
                    SetResult(HTTP_RESULT_INCOMPLETE);
                    break;
                }
                statusSeen = true;
                std::string status = line.substr(9, 3);
                if (status == "404") {
                    SetResult(HTTP_RESULT_NOT_FOUND);
                    break;
                }
                if (status != "200") {
                    SetResult(HTTP_RESULT_BAD_STATUS);
                    break;
                }
                continue;
            }
            if (line.empty()) {
                // progress is still true here, so body bytes that arrived along with the header
                // are parsed before the socket is waited on again.
                headerDone = true;
                if (!chunked && haveLength && contentRemaining == 0) {
                    bodyDone = true;
                    break;
                }
                continue;
            }
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = TrimSpaces(std::string_view(line).substr(colon + 1));
            if (EqualsHeaderName(line, colon, "Transfer-Encoding")) {
                // Any value but exactly "identity" is read as chunked, and chunked takes
                // precedence over a Content-Length in the body branches below.
                chunked = value != "identity";
            } else if (EqualsHeaderName(line, colon, "Content-Length")) {
                int64_t length = 0;
                if (!ParseLength(value, length)) {
                    SetResult(HTTP_RESULT_INCOMPLETE);
                    break;
                }
                if (length > kMaxContent) {
                    SetResult(HTTP_RESULT_TOO_LARGE);
                    break;
                }
                haveLength = true;
                contentRemaining = length;
                mContentLength = static_cast<int32_t>(length);
            }
            continue;
        }

        if (chunked) {
            // "5\r\nhello\r\n0\r\n" goes Size (5), Data ("hello"), End (the line break), then Size
            // again, where 0 finishes the body.
            if (chunk == Chunk::Size) {
                size_t end = buffer.find("\r\n", pos);
                if (end == std::string::npos) {
                    if (available > kMaxHeader) {
                        SetResult(HTTP_RESULT_INCOMPLETE);
                        break;
                    }
                    continue;
                }
                std::string line = buffer.substr(pos, end - pos);
                pos = end + 2;
                progress = true;
                // Chunk extensions after ';' carry nothing this client uses.
                size_t semicolon = line.find(';');
                if (semicolon != std::string::npos)
                    line.erase(semicolon);
                int64_t size = 0;
                if (!ParseChunkSize(TrimSpaces(line), size)) {
                    SetResult(HTTP_RESULT_INCOMPLETE);
                    break;
                }
                if (size == 0) {
                    bodyDone = true;  // trailers, if any, are not read
                    break;
                }
                // Checked against the announced size, before any byte of the chunk is stored.
                if (static_cast<int64_t>(mContent.size()) + size > kMaxContent) {
                    SetResult(HTTP_RESULT_TOO_LARGE);
                    break;
                }
                chunkRemaining = size;
                chunk = Chunk::Data;
            } else if (chunk == Chunk::Data) {
                // With 300 bytes left in the chunk and 200 in the buffer, 200 are taken and 100
                // remain for later turns. With nothing in the buffer take is 0 and progress stays
                // false, which leads to the next receive.
                size_t take = static_cast<size_t>(std::min<int64_t>(chunkRemaining, static_cast<int64_t>(available)));
                if (take > 0) {
                    mContent.append(buffer, pos, take);
                    pos += take;
                    chunkRemaining -= static_cast<int64_t>(take);
                    progress = true;
                }
                if (chunkRemaining == 0) {
                    chunk = Chunk::End;
                    progress = true;
                }
            } else {
                if (available < 2)
                    continue;
                if (buffer.compare(pos, 2, "\r\n") != 0) {
                    SetResult(HTTP_RESULT_INCOMPLETE);
                    break;
                }
                pos += 2;
                progress = true;
                chunk = Chunk::Size;
            }
        } else if (haveLength) {
            // Bytes beyond the announced length are never copied into mContent.
            size_t take = static_cast<size_t>(std::min<int64_t>(contentRemaining, static_cast<int64_t>(available)));
            mContent.append(buffer, pos, take);
            pos += take;
            contentRemaining -= static_cast<int64_t>(take);
            if (contentRemaining == 0) {
                bodyDone = true;
                break;
            }
        } else {
            if (static_cast<int64_t>(mContent.size() + available) > kMaxContent) {
                SetResult(HTTP_RESULT_TOO_LARGE);
                break;
            }
            // progress stays false on purpose: the whole buffer is used up, so the next turn
            // clears it and receives more until the peer closes.
            mContent.append(buffer, pos, available);
            pos += available;
        }
    }

    if (closed && !bodyDone) {
        // Without a length or chunks the close ends the body; anything else
        // closed before its end is an incomplete response.
        if (headerDone && !chunked && !haveLength)
            return;
        SetResult(HTTP_RESULT_INCOMPLETE);
    }
}

// Belongs to the polling side and must run on the main thread, which alone adds to the recording;
// the worker never calls it.
void HTTPTransfer::SyncWithDemo()
{
    ZestAppBase* app = gAppBase;
    if (app == nullptr)
        return;
    if (app->mPlayingDemo) {
        if (app->mDemoStopped)
            return;
        // Only a result event of this very update is taken; anything else is left for its own
        // reader or a later poll.
        if (!app->PeekDemoEvent() || app->mUpdateCount != app->mLastDemoUpdateCnt || app->mDemoIsShort ||
            app->mDemoCmdNum != DEMO_HTTP_RESULT)
            return;
        // Transfer id, result and the content's 16-bit length.
        if (!app->DemoEventFits(32 + 8 + 16))
            return;
        // The event may belong to a later transfer; then it stays where it is.
        Buffer saved = app->mDemoBuffer;
        int32_t id = app->mDemoBuffer.GetBits(32, false);
        if (id != mTransferId) {
            app->mDemoBuffer = std::move(saved);
            return;
        }
        int32_t result = app->mDemoBuffer.GetBits(8, false);
        // The content's length, read ahead on the copy.
        saved.GetBits(32, false);
        saved.GetBits(8, false);
        const int16_t length = saved.GetShort();
        // The live buffer now stands at the length field, so that field's 16 bits count too: a
        // content of 5 bytes needs 16 + 40 = 56 bits.
        if (length > 0 && !app->DemoEventFits(16 + static_cast<int64_t>(length) * 8))
            return;
        mContent = app->mDemoBuffer.GetString();
        mResult.store(result);
        mRecordedResult = result;
        // Set only once the event has been read to its end; the returns above leave it alone.
        app->mDemoNeedsCommand = true;
        if (result != HTTP_RESULT_RUNNING)
            mRunning.store(false);
    } else if (app->mRecordingDemo) {
        // Loaded once, so the comparison, the recorded code and the choice of content below all
        // speak of the same result even if the worker finishes meanwhile.
        int32_t result = mResult.load();
        if (result == mRecordedResult)
            return;
        // Refused once the recording stands still; mRecordedResult then keeps its old value, as
        // nothing was written.
        ZestAppBase::DemoAddition add(*app);
        if (!add)
            return;
        app->WriteDemoEventHeader();
        app->mDemoBuffer.PutBits(0, 1);
        app->mDemoBuffer.PutBits(DEMO_HTTP_RESULT, 5);
        // Field order and widths must match what the playback branch reads: 32 bits of id, 8 of
        // result, then the string.
        app->mDemoBuffer.PutBits(static_cast<uint32_t>(mTransferId), 32);
        app->mDemoBuffer.PutBits(static_cast<uint32_t>(result), 8);
        // While the result is "running" the worker may be appending to mContent, so it is not read
        // and an empty string is recorded.
        app->mDemoBuffer.PutString(result == HTTP_RESULT_RUNNING ? std::string() : mContent);
        mRecordedResult = result;
    }
}

} // namespace Zest
