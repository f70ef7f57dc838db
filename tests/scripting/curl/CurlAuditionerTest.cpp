/*
 * Drives CurlAuditioner over real loopback HTTP and checks the bytes it reads, the seeks it
 * accepts and the number of requests it sends. One server hands out a generated file with range
 * support and records what was asked; the other sends prepared raw answers, for replies an
 * ordinary server would not give. Both answer on their own thread from construction until
 * destruction, so a test builds the server before the stream. Building the stream already sends
 * the first request, which is why length and request count can be checked at once.
 */
#include "QLTestSupport.h"

#include "audition/stream/CurlAuditioner.h"
#include "scripting/curl/QLLuaCurlHttpTransfer.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
/** A loopback server of generated files: "/file" (with ranges), "/error" (500) and 404
    elsewhere; counts requests and remembers their Range and header names. */
class PieceServer
{
public:
    explicit PieceServer (int size)
    {
        // The pattern repeats every 253 bytes, and a piece of 1048576 bytes leaves a remainder of
        // 144, so data taken from the wrong piece does not match.
        for (int i = 0; i < size; ++i)
            body.push_back ((char) ((i * 7) % 253));
        server.Get ("/file", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.set_content (body, "application/octet-stream");
        });
        server.Get ("/error", [this] (const httplib::Request& request, httplib::Response& response)
        {
            remember (request);
            response.status = 500;
            response.set_content ("broken", "text/plain");
        });
        // Binding comes first so that url() has a real port; the wait below keeps a test from
        // using or stopping a server that is not yet running.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~PieceServer()
    {
        server.stop();
        thread.join();
    }

    juce::String url (const char* path) const  { return "http://127.0.0.1:" + juce::String (port) + path; }
    int requests() const  { return count; }
    juce::StringArray ranges() const  { const std::lock_guard<std::mutex> sl (lock); return rangeHeaders; }
    juce::StringArray headerNames() const  { const std::lock_guard<std::mutex> sl (lock); return names; }

    std::string body;

private:
    // Runs on the server's threads, hence the lock. The ranges gain one entry per request, while
    // the names are those of the latest request only. Paths without a handler, such as /missing,
    // never get here and are not counted.
    void remember (const httplib::Request& request)
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++count;
        rangeHeaders.add (request.get_header_value ("Range"));
        names.clear();
        for (const auto& [name, value] : request.headers)
            names.add (name);
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> count { 0 };
    mutable std::mutex lock;
    juce::StringArray rangeHeaders, names;
};

/** A loopback server that gives its first connection one raw answer and every later one
    another (by default the same). */
class RawServer
{
public:
    explicit RawServer (std::string answer, std::string laterAnswer = {})
        : response (std::move (answer)), later (laterAnswer.empty() ? response : std::move (laterAnswer))
    {
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this]
        {
            while (! stopping)
            {
                std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
                // Closing the listener ends the wait; the flag is tested too, so that a connection
                // accepted during shutdown is neither counted nor answered.
                if (client == nullptr || stopping)
                    break;
                ++count;
                std::string request;
                char buffer[1024];
                while (request.find ("\r\n\r\n") == std::string::npos)
                {
                    if (client->waitUntilReady (true, 2000) != 1)
                        break;
                    const int n = client->read (buffer, sizeof (buffer), false);
                    if (n <= 0)
                        break;
                    request.append (buffer, (size_t) n);
                }
                // The count was raised before the answer goes out, so it is 1 for the first
                // connection, and a client holding its answer is already counted.
                const auto& text = count == 1 ? response : later;
                client->write (text.data(), (int) text.size());
                client->close();
            }
        });
    }

    ~RawServer()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    juce::String url() const  { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/raw"; }
    int requests() const  { return count; }

private:
    // response must stay declared before later, because later may be initialised as a copy of it.
    std::string response, later;
    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<int> count { 0 };
};

std::unique_ptr<CurlAuditioner> streamOf (const juce::String& url)
{
    return std::make_unique<CurlAuditioner> (url, std::make_unique<QLLuaCurlHttpTransfer>());
}
} // namespace

TEST (CurlAuditioner, ASmallFileIsFetchedOnceAndEverySeekInsideItIsAnsweredFromMemory)
{
    PieceServer server (5000);
    auto stream = streamOf (server.url ("/file"));
    EXPECT_EQ (1, server.requests());
    EXPECT_EQ (5000, stream->getTotalLength());
    EXPECT_EQ (juce::StringArray ({ "bytes=0-1048575" }), server.ranges());
    // A compressed answer would make lengths and ranges count other bytes than the file's.
    EXPECT_FALSE (server.headerNames().contains ("Accept-Encoding"));

    char bytes[100];
    for (const int target : { 4000, 10, 2500, 0 })
    {
        ASSERT_TRUE (stream->setPosition (target));
        ASSERT_EQ (100, stream->read (bytes, 100));
        EXPECT_EQ (0, memcmp (bytes, server.body.data() + target, 100)) << target;
    }
    EXPECT_TRUE (stream->setPosition (5000));   // exactly the end: no request
    EXPECT_EQ (0, stream->read (bytes, 100));
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_FALSE (stream->setPosition (5001));
    EXPECT_EQ (1, server.requests());
}

TEST (CurlAuditioner, LargeFilesComeInPiecesOneAheadAndSeekingBackReusesThem)
{
    const int size = 3 * (int) CurlAuditioner::chunkSize + 5000;
    PieceServer server (size);
    auto stream = streamOf (server.url ("/file"));
    ASSERT_EQ (size, stream->getTotalLength());

    std::vector<char> bytes (4096);
    ASSERT_EQ (4096, stream->read (bytes.data(), 4096));
    EXPECT_EQ (2, server.requests());   // the first piece and one ahead
    EXPECT_EQ ("bytes=1048576-2097151", server.ranges()[1]);

    // Reading across a piece boundary joins the two pieces.
    ASSERT_TRUE (stream->setPosition (CurlAuditioner::chunkSize - 10));
    // Starting 10 bytes before the boundary, the read takes 10 bytes from the first piece and 4086
    // from the second.
    ASSERT_EQ (4096, stream->read (bytes.data(), 4096));
    EXPECT_EQ (0, memcmp (bytes.data(), server.body.data() + CurlAuditioner::chunkSize - 10, 4096));

    // A seek into the last 100 bytes fetches from the length minus 100 but reads at the target.
    const int before = server.requests();
    // The file is 3150728 bytes long, so the target is 3150688 and the request runs from 3150628
    // to 3150727; only 40 bytes remain for a read that asks for 4096.
    ASSERT_TRUE (stream->setPosition (size - 40));
    EXPECT_EQ (before + 1, server.requests());
    EXPECT_EQ ("bytes=" + juce::String (size - 100) + "-" + juce::String (size - 1), server.ranges().strings.getLast());
    ASSERT_EQ (40, stream->read (bytes.data(), 4096));
    EXPECT_EQ (0, memcmp (bytes.data(), server.body.data() + size - 40, 40));

    const int after = server.requests();
    // Position 100 lies in the first piece, which is still held after the jump to the end, so no
    // request is added.
    ASSERT_TRUE (stream->setPosition (100));
    ASSERT_EQ (100, stream->read (bytes.data(), 100));
    EXPECT_EQ (0, memcmp (bytes.data(), server.body.data() + 100, 100));
    EXPECT_EQ (after, server.requests());
}

TEST (CurlAuditioner, AServerThatIgnoresRangesFillsTheFirstPieceWithTheWholeFile)
{
    std::string body (3000, 'a');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = (char) ('a' + i % 26);
    RawServer server ("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" + body);
    auto stream = streamOf (server.url());
    EXPECT_EQ (3000, stream->getTotalLength());
    char bytes[50];
    // 2900 lies within the last 100 bytes, yet nothing more is requested, since the one answer
    // already brought the whole file.
    ASSERT_TRUE (stream->setPosition (2900));
    ASSERT_EQ (50, stream->read (bytes, 50));
    EXPECT_EQ (0, memcmp (bytes, body.data() + 2900, 50));
    EXPECT_EQ (1, server.requests());
}

TEST (CurlAuditioner, LengthsOfTwoGibibytesAndMoreStayPositive)
{
    std::string piece (1024, 'z');
    // The total comes from the number after the slash in Content-Range, not from the 1024 bytes
    // sent. 3221225472 exceeds 2147483647 and would turn negative in a signed 32-bit integer.
    RawServer server ("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1023/3221225472\r\nContent-Length: 1024\r\nConnection: close\r\n\r\n" + piece);
    auto stream = streamOf (server.url());
    EXPECT_EQ ((juce::int64) 3221225472LL, stream->getTotalLength());
    EXPECT_FALSE (stream->isExhausted());
    EXPECT_TRUE (stream->setPosition ((juce::int64) 3221225472LL));
}

TEST (CurlAuditioner, ErrorsFailTheStreamAndEveryReadGivesNothing)
{
    PieceServer server (5000);
    // Capturing starts before the stream is built, because the constructor's own request is what
    // fails and logs.
    qltest::LogCapture log;
    auto missing = streamOf (server.url ("/missing"));
    EXPECT_TRUE (log.contains ("CurlAuditioner Error:22"));
    EXPECT_TRUE (missing->isFailed());
    char bytes[10];
    EXPECT_EQ (0, missing->read (bytes, 10));
    EXPECT_TRUE (missing->isExhausted());

    auto broken = streamOf (server.url ("/error"));
    EXPECT_EQ (0, broken->read (bytes, 10));
    EXPECT_FALSE (broken->setPosition (10));   // the length never became known

    // A stream whose length is unknown refuses any positive seek.
    RawServer silent ("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    auto empty = streamOf (silent.url());
    EXPECT_FALSE (empty->setPosition (1));
    EXPECT_TRUE (empty->setPosition (0));
}

TEST (CurlAuditioner, AReadThatNothingMoreCanSupplyFailsInsteadOfWaiting)
{
    // The first answer brings 100 of 5000 bytes and later ones bring none, their range ending
    // before it starts.
    RawServer server ("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/5000\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"
                          + std::string (100, 'q'),
                      "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-99/5000\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto stream = streamOf (server.url());
    ASSERT_EQ (5000, stream->getTotalLength());
    char bytes[200];
    EXPECT_EQ (0, stream->read (bytes, 200));   // the first piece ended short and nothing more arrives
    EXPECT_TRUE (stream->isFailed());
    // The failure lasts: even 50 bytes, fewer than the 100 that arrived, are no longer given out,
    // and no third request is made.
    EXPECT_EQ (0, stream->read (bytes, 50));
    EXPECT_EQ (2, server.requests());
}

TEST (CurlAuditioner, RequestsWaitUpTo260SecondsAnd10ToConnect)
{
    PieceServer server (100);
    auto transfer = std::make_unique<QLLuaCurlHttpTransfer>();
    // Taken before the move: the stream owns the transfer afterwards, so the pointer is good only
    // while the stream lives.
    auto* raw = transfer.get();
    CurlAuditioner stream (server.url ("/file"), std::move (transfer));
    EXPECT_EQ (260, raw->getTimeout());
    EXPECT_EQ (10, raw->getConnectTimeout());
    EXPECT_EQ (100, stream.getTotalLength());
}
