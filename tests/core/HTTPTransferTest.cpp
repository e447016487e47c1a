/*
 * Drives HTTP transfers over loopback sockets against a scripted local server and checks the
 * result code and content each one ends with. The target address is a setting shared by all
 * transfers, so a test sets it before it sends and TearDown clears it. After SendRequest the work
 * goes on in a worker thread, and the test polls GetResultCode until it leaves "running", with an
 * abort or reset in between where that is the subject. The demo tests poll in the same way with an
 * app present, first recording the results into its bit stream, then taking them back from there.
 */
#include "core/transfer/HTTPTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/crash/CrashCatcher.h"
#include "tests/core/AppFixture.h"
#include "tests/core/LocalHttpServer.h"

using testsupport::LocalHttpServer;

namespace {

// The transfer sends this text as it stands; the tests compare what the server received with it
// byte for byte.
const char* const kRequest = "GET /status HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";

// Polls as a caller does until the transfer has left "running"; a broken
// transfer fails the test after a long while instead of hanging it.
int32_t WaitForResult(Zest::HTTPTransfer& transfer)
{
    // With a sleep of at least 1 ms after each poll, the limit is 20 seconds or more.
    for (int i = 0; i < 20000; ++i) {
        int32_t result = transfer.GetResultCode();
        if (result != Zest::HTTP_RESULT_RUNNING)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // ADD_FAILURE notes the failure and goes on, whereas the ASSERT macros return without a value
    // and so do not compile in a function that returns one.
    ADD_FAILURE() << "the transfer never finished";
    return -1;
}

// A port on which nothing listens: bound, then let go.
int ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 from the braces above, which lets the system pick a free one;
    // getsockname then reads back which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

class HttpTransferTest : public ::testing::Test {
protected:
    // The address outlives the transfer that used it, so without this the next test would start
    // with the address of a server that is gone.
    void TearDown() override { Zest::SetCrashReportAddress(""); }
};

// One scripted answer and the outcome expected from it. A pieceSize of 1 sends the response byte
// by byte, to show that the parser copes with a break at any point.
struct ResponseCase {
    const char* name;
    std::string response;
    size_t pieceSize;
    // HoldUntilPeer keeps the connection open after the response, so a transfer that waited for
    // the close instead of heeding the length or the last chunk would not finish.
    LocalHttpServer::After after;
    int32_t result;
    // Compared only for the results "done" and "not found".
    std::string content;
};

TEST_F(HttpTransferTest, ResponsesEndInTheirResultAndBody)
{
    const std::string longBody(1000, 'x');
    // The body limit is tested from both sides: 32767 bytes end as done, 32768 as too large. Chunk
    // sizes are hexadecimal, so the chunk of 8000 is 32768 bytes as well. In both refused cases
    // the connection stays open and little or no data follows, so the refusal has to come from the
    // announced size. In the case without a line end, the size 2 covers "he", and "ll" stands
    // where the line end belongs.
    const ResponseCase cases[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_DONE, "hello"},
        {"chunked byte by byte",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", 1,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_DONE, "hello world"},
        {"chunk extensions are skipped",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n0\r\n\r\n", 0,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_DONE, "hello"},
        {"content length with the connection held open", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_DONE, "abc"},
        {"a long body in many reads", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + longBody, 7,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_DONE, longBody},
        {"header names in any case", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_DONE, "ok"},
        {"no length: the body ends at the close", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nwhatever arrives", 3,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_DONE, "whatever arrives"},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0, LocalHttpServer::After::HoldUntilPeer,
         Zest::HTTP_RESULT_DONE, ""},
        {"404: the body is not read", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_NOT_FOUND, ""},
        {"another status", "HTTP/1.1 500 Server Error\r\nContent-Length: 0\r\n\r\n", 0,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_BAD_STATUS, ""},
        {"closed before the length was reached", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 0,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhell", 0,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 0,
         LocalHttpServer::After::Close, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"closed inside the header", "HTTP/1.1 200 OK\r\nContent-Len", 0, LocalHttpServer::After::Close,
         Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"closed without an answer", "", 0, LocalHttpServer::After::Close, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"not a status line", "SSH-2.0-OpenSSH\r\n\r\n", 0, LocalHttpServer::After::Close,
         Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"a chunk size that is not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"chunk data without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"a length that is not a number", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_INCOMPLETE, ""},
        {"a length beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 32768\r\n\r\nabc", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_TOO_LARGE, ""},
        {"chunks beyond the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000\r\n", 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_TOO_LARGE, ""},
        {"a body at the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: 32767\r\n\r\n" + std::string(32767, 'y'), 0,
         LocalHttpServer::After::HoldUntilPeer, Zest::HTTP_RESULT_DONE, std::string(32767, 'y')},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the transfer and therefore destroyed after it, so the server outlives
        // its client in each round.
        LocalHttpServer server({c.response, c.pieceSize, c.after});
        Zest::SetCrashReportAddress(server.Address());
        Zest::HTTPTransfer transfer;
        transfer.SendRequest(kRequest);
        EXPECT_EQ(WaitForResult(transfer), c.result);
        if (c.result == Zest::HTTP_RESULT_DONE || c.result == Zest::HTTP_RESULT_NOT_FOUND) {
            EXPECT_EQ(transfer.GetContent(), c.content);
        }
        // The request has to have arrived before it can be compared. A result alone does not prove
        // that, as a response may end the transfer by itself.
        ASSERT_TRUE(server.WaitForRequest());
        EXPECT_EQ(server.Request(), kRequest);
    }
}

TEST_F(HttpTransferTest, ALargeRequestIsSentWhole)
{
    // More than the socket takes at once, so the send goes in parts.
    const std::string body(4 * 1024 * 1024, 'q');
    const std::string request =
        "POST /x HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, LocalHttpServer::After::Close});
    Zest::SetCrashReportAddress(server.Address());
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(request);
    EXPECT_EQ(WaitForResult(transfer), Zest::HTTP_RESULT_DONE);
    ASSERT_TRUE(server.WaitForRequest());
    // On a mismatch this prints just the expression, where EXPECT_EQ would report both strings of
    // more than four million characters.
    EXPECT_TRUE(server.Request() == request);
}

TEST_F(HttpTransferTest, AbortWinsWhileTheServerKeepsSilent)
{
    // An empty response on a connection held open: nothing the server does can end this transfer.
    LocalHttpServer server({"", 0, LocalHttpServer::After::HoldUntilPeer});
    Zest::SetCrashReportAddress(server.Address());
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(kRequest);
    // Once the request has arrived, the worker is past connecting and sending, so the abort meets
    // it waiting for the answer.
    ASSERT_TRUE(server.WaitForRequest());
    EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
    transfer.Abort();
    EXPECT_EQ(WaitForResult(transfer), Zest::HTTP_RESULT_ABORTED);
}

TEST_F(HttpTransferTest, AbortRightAfterTheStartEndsAborted)
{
    // The answer waits for the abort: a server that answered at once could
    // finish the transfer while this thread is held up before the abort, and
    // a finished transfer rightly stays done. An abort that went missing
    // still shows, as the answer then completes the transfer.
    LocalHttpServer server(
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, LocalHttpServer::After::Close, true});
    Zest::SetCrashReportAddress(server.Address());
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(kRequest);
    // Without a wait for the request, unlike in the test above, the abort may come before the
    // worker has connected or even begun to run.
    transfer.Abort();
    server.Go();
    EXPECT_EQ(WaitForResult(transfer), Zest::HTTP_RESULT_ABORTED);
}

// Sets the abort hook for one test and takes it away again, also when the
// test fails.
class AbortHookScope {
public:
    explicit AbortHookScope(Zest::HTTPTransfer::AbortHook hook) { Zest::HTTPTransfer::SetAbortHook(hook); }
    // The hook is static and so shared by all transfers. It is set to null and not to an earlier
    // hook, so two scopes must not be nested.
    ~AbortHookScope() { Zest::HTTPTransfer::SetAbortHook(nullptr); }
    // A copy would clear the hook at its own end, while the first scope still needed it.
    AbortHookScope(const AbortHookScope&) = delete;
    AbortHookScope& operator=(const AbortHookScope&) = delete;
};

TEST_F(HttpTransferTest, AWorkerStoppedByAnAbortEndsAbortedWhileTheAbortIsUnderWay)
{
    // The server never answers, so only the abort's stop ends the worker;
    // the hook lets it end before Abort returns, whether it had started by
    // then or not, as when the aborting thread is held up inside Abort.
    LocalHttpServer server({"", 0, LocalHttpServer::After::HoldUntilPeer});
    Zest::SetCrashReportAddress(server.Address());
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(kRequest);
    {
        // The hook is handed the transfer being aborted and waits for its worker, so the worker
        // has written its last result by the time Abort returns. The inner block takes the hook
        // away before the transfer is destroyed.
        AbortHookScope hook([](Zest::HTTPTransfer& aborted) { aborted.WaitForThread(); });
        transfer.Abort();
    }
    // Read once, without polling: the worker is over, so a result of its own that had displaced
    // the abort would show here.
    EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_ABORTED);
}

TEST_F(HttpTransferTest, ResetWaitsForTheWorkerAndGoesIdle)
{
    LocalHttpServer server({"", 0, LocalHttpServer::After::HoldUntilPeer});
    Zest::SetCrashReportAddress(server.Address());
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(kRequest);
    ASSERT_TRUE(server.WaitForRequest());
    const int32_t id = transfer.GetTransferId();
    // The worker is waiting for an answer that does not come, so Reset has to stop it; merely
    // waiting for it would hang the test.
    transfer.Reset();
    EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_IDLE);
    EXPECT_EQ(transfer.GetContent(), "");
    // A reset takes a new id, so the transfer no longer goes by the one it had while running.
    EXPECT_NE(transfer.GetTransferId(), id);
}

TEST_F(HttpTransferTest, FailuresBeforeTheResponse)
{
    struct Case {
        const char* name;
        std::string address;
        int32_t result;
    };
    // Only a well-formed address gets as far as a connection attempt. An empty host and a bad port
    // both end as "host not found", and 70000 is bad because ports end at 65535.
    const Case cases[] = {
        {"nothing listens", "127.0.0.1:" + std::to_string(ClosedPort()), Zest::HTTP_RESULT_CONNECT_FAILED},
        {"no host", "", Zest::HTTP_RESULT_HOST_NOT_FOUND},
        {"a port that is not a number", "127.0.0.1:http", Zest::HTTP_RESULT_HOST_NOT_FOUND},
        {"a port out of range", "127.0.0.1:70000", Zest::HTTP_RESULT_HOST_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zest::SetCrashReportAddress(c.address);
        Zest::HTTPTransfer transfer;
        transfer.SendRequest(kRequest);
        EXPECT_EQ(WaitForResult(transfer), c.result);
    }
}

TEST_F(HttpTransferTest, TheAddressSplitsIntoProtocolHostPortAndPath)
{
    struct Case {
        const char* address;
        const char* protocol;
        const char* host;
        int32_t port;
        const char* path;
    };
    const Case cases[] = {
        {"reports.example", "", "reports.example", 80, ""},
        {"reports.example:8080", "", "reports.example", 8080, ""},
        {"http://reports.example/submit/here", "http", "reports.example", 80, "/submit/here"},
        {"https://reports.example:81/a:b", "https", "reports.example", 81, "/a:b"},
        {"//reports.example", "", "reports.example", 80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Zest::SetCrashReportAddress(c.address);
        Zest::HTTPTransfer transfer;
        // Preparing is enough to fill in the parts and to set the result to "running", before any
        // request is sent.
        transfer.PrepareFromAddress();
        EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
        EXPECT_EQ(transfer.GetProtocol(), c.protocol);
        EXPECT_EQ(transfer.GetHost(), c.host);
        EXPECT_EQ(transfer.GetPort(), c.port);
        EXPECT_EQ(transfer.GetPath(), c.path);
        transfer.Reset();
        EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_IDLE);
    }
}

TEST_F(HttpTransferTest, TransferIdsCountEveryPreparation)
{
    // The counter is shared by all transfers, so ids used up by earlier tests would otherwise
    // shift the numbers below.
    Zest::HTTPTransfer::ResetIdCounter();
    Zest::HTTPTransfer transfer;
    EXPECT_EQ(transfer.GetTransferId(), 0);
    transfer.Reset();
    EXPECT_EQ(transfer.GetTransferId(), 1);
    // A preparation resets first, then takes its own id.
    transfer.PrepareFromAddress();
    // The reset inside the preparation took 2, the preparation itself 3.
    EXPECT_EQ(transfer.GetTransferId(), 3);
    transfer.Reset();
}

class HttpTransferDemoTest : public testsupport::AppTest {
protected:
    void TearDown() override
    {
        Zest::SetCrashReportAddress("");
        AppTest::TearDown();
    }
};

TEST_F(HttpTransferDemoTest, ARecordedResultReplaysWithoutTheNetwork)
{
    // The transfer is not handed this app, yet it records into the app's demo buffer, so the app
    // has to exist before the transfer is used.
    auto app = std::make_unique<Zest::ZestAppBase>();
    app->mRecordingDemo = true;
    {
        // The last argument holds the answer back until Go, so the first poll is sure to see
        // "running" and the stream gets that entry.
        LocalHttpServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0,
                                LocalHttpServer::After::Close, true});
        Zest::SetCrashReportAddress(server.Address());
        // From a fresh counter the constructor takes 0, the reset within the preparation 1 and the
        // preparation 2, which is the id looked for in the stream.
        Zest::HTTPTransfer::ResetIdCounter();
        Zest::HTTPTransfer transfer;
        transfer.SendRequest(kRequest);
        EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
        server.Go();
        // These polls may see "running" many more times, but a repeated result adds nothing: the
        // stream below holds one entry for it, followed by the one for "done".
        ASSERT_EQ(WaitForResult(transfer), Zest::HTTP_RESULT_DONE);
        EXPECT_EQ(transfer.GetContent(), "hello");
    }

    // The stream holds "running" and then "done" with the body.
    Zest::Buffer recorded;
    // Reads from a copy, which leaves the app's own buffer as the recording left it and supplies
    // the bytes for the playback later.
    recorded.SetBytes(app->mDemoBuffer.Data(), app->mDemoBuffer.ByteCount());
    // An event starts with a header of ten bits, 4, 1 and 5 wide, the last of them telling its
    // kind. The body follows: the id in 32 bits, the result in 8 and the content as a string. A
    // read of the wrong width would shift all the fields after it.
    EXPECT_EQ(recorded.GetBits(4, false), 0);
    EXPECT_EQ(recorded.GetBits(1, false), 0);
    EXPECT_EQ(recorded.GetBits(5, false), Zest::DEMO_HTTP_RESULT);
    EXPECT_EQ(recorded.GetBits(32, false), 2);  // the transfer's id
    EXPECT_EQ(recorded.GetBits(8, false), Zest::HTTP_RESULT_RUNNING);
    EXPECT_EQ(recorded.GetString(), "");
    EXPECT_EQ(recorded.GetBits(4, false), 0);
    EXPECT_EQ(recorded.GetBits(1, false), 0);
    EXPECT_EQ(recorded.GetBits(5, false), Zest::DEMO_HTTP_RESULT);
    EXPECT_EQ(recorded.GetBits(32, false), 2);
    EXPECT_EQ(recorded.GetBits(8, false), Zest::HTTP_RESULT_DONE);
    EXPECT_EQ(recorded.GetString(), "hello");

    // Played back, with nothing listening at the address: the results come
    // from the demo, none from the network.
    app->mRecordingDemo = false;
    app->mPlayingDemo = true;
    app->mDemoBuffer.Reset();
    app->mDemoBuffer.SetBytes(recorded.Data(), recorded.ByteCount());
    app->mDemoBuffer.Rewind();
    app->mLastDemoUpdateCnt = 0;
    // True means that no event header is waiting, so playback begins by reading one from the start
    // of the buffer.
    app->mDemoNeedsCommand = true;
    Zest::SetCrashReportAddress("127.0.0.1:" + std::to_string(ClosedPort()));
    // Events are matched by transfer id. Starting the counter again gives this transfer id 2, as
    // in the recording; with another id the events would not be its own.
    Zest::HTTPTransfer::ResetIdCounter();
    Zest::HTTPTransfer replayed;
    replayed.SendRequest(kRequest);
    // Each of these polls takes one event, so the two results come in recorded order and no
    // waiting is needed between them.
    EXPECT_EQ(replayed.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
    EXPECT_EQ(replayed.GetResultCode(), Zest::HTTP_RESULT_DONE);
    EXPECT_EQ(replayed.GetContent(), "hello");
    EXPECT_TRUE(app->mDemoNeedsCommand);  // the event was taken
}

TEST_F(HttpTransferDemoTest, AnEventOfAnotherTransferStaysForIt)
{
    auto app = std::make_unique<Zest::ZestAppBase>();
    app->mPlayingDemo = true;
    Zest::Buffer& demo = app->mDemoBuffer;
    // Written in the recorded layout, but for id 7, which the transfer below does not have.
    demo.PutBits(0, 4);
    demo.PutBits(0, 1);
    demo.PutBits(Zest::DEMO_HTTP_RESULT, 5);
    demo.PutBits(7, 32);
    demo.PutBits(Zest::HTTP_RESULT_NOT_FOUND, 8);
    demo.PutString("");
    demo.Rewind();

    Zest::HTTPTransfer::ResetIdCounter();
    Zest::HTTPTransfer transfer;
    transfer.SendRequest(kRequest);  // takes id 2
    // The result stays at "running", as the start set it; taking the foreign event would have
    // given "not found".
    EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
    // A second poll must leave the event alone too, neither skipping it nor reading another header
    // over it.
    EXPECT_EQ(transfer.GetResultCode(), Zest::HTTP_RESULT_RUNNING);
    // Still pending: the header was read, the body was not.
    EXPECT_FALSE(app->mDemoNeedsCommand);
    // The read position stands right after the ten header bits, so the next 32 give the id, still
    // there for the transfer it belongs to.
    EXPECT_EQ(app->mDemoBuffer.GetBits(32, false), 7);
}

} // namespace
