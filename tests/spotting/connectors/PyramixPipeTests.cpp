#include "SpottingTestSupport.h"

#include "spotting/connectors/QLPyramixPipes.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <set>

namespace
{
const juce::String testPipe ("\\\\.\\pipe\\QuillonTestInterchangePipe");
const std::string testSocket ("pipes/QuillonTestInterchangePipe");

/** A server that keeps every message, the thread it came on, and answers with a fixed value. */
class RecordingServer : public CMTPipeServer
{
public:
    ~RecordingServer() override  { Cleanup(); }

    std::uint32_t OnMessage (std::unique_ptr<CPipeMessage> message) override
    {
        std::unique_lock<std::mutex> held (lock);
        messages.push_back (message->bytes);
        threads.insert (std::this_thread::get_id());
        arrived.notify_all();
        if (holdFirstTwo && messages.size() <= 2)
            arrived.wait_for (held, qltest::waitDuration, [this] { return messages.size() >= 2; });
        return answer;
    }

    std::vector<std::vector<std::uint8_t>> received() const  { const std::lock_guard<std::mutex> held (lock); return messages; }
    std::size_t threadCount() const  { const std::lock_guard<std::mutex> held (lock); return threads.size(); }

    std::atomic<std::uint32_t> answer { 0x12345678u };
    bool holdFirstTwo = false;

private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<std::uint8_t>> messages;
    std::set<std::thread::id> threads;
};

struct PyramixPipes : public ::testing::Test
{
    spottest::SpottingEnvironment environment;
    RecordingServer server;

    PyramixPipes()  { EXPECT_TRUE (server.Start (testPipe)); }

    static std::vector<std::uint8_t> bytes (std::size_t size)
    {
        std::vector<std::uint8_t> payload (size);
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = (std::uint8_t) (i * 7 + 3);
        return payload;
    }
};

TEST_F (PyramixPipes, ARequestIsItsLengthAndPayloadAndTheReplyFourBytes)
{
    CMTPipeClient client;
    ASSERT_TRUE (client.Connect (testPipe));
    const auto payload = bytes (10000);
    EXPECT_EQ (client.Transact (payload.data(), (std::uint32_t) payload.size()), 0x12345678u);
    ASSERT_EQ (server.received().size(), 1u);
    EXPECT_EQ (server.received()[0], payload);

    // On the wire: a little-endian length, the bytes; four bytes back.
    const int raw = qlsock::connectTo (testSocket);
    ASSERT_GE (raw, 0);
    const std::uint8_t frame[] = { 3, 0, 0, 0, 'a', 'b', 'c' };
    ASSERT_TRUE (qlsock::writeAll (raw, frame, sizeof (frame)));
    std::uint8_t reply[4];
    ASSERT_EQ (qlsock::readExactly (raw, reply, 4, 5000), qlsock::ReadResult::ok);
    EXPECT_EQ (qlsock::getU32 (reply), 0x12345678u);
    EXPECT_EQ (server.received().back(), std::vector<std::uint8_t> ({ 'a', 'b', 'c' }));
    qlsock::closeSocket (raw);
}

TEST_F (PyramixPipes, AZeroLengthIsSkippedAndAnOversizedOneEndsOnlyItsInstance)
{
    const int raw = qlsock::connectTo (testSocket);
    ASSERT_GE (raw, 0);
    const std::uint8_t zero[] = { 0, 0, 0, 0 };
    ASSERT_TRUE (qlsock::writeAll (raw, zero, sizeof (zero)));
    const std::uint8_t frame[] = { 1, 0, 0, 0, 'x' };
    ASSERT_TRUE (qlsock::writeAll (raw, frame, sizeof (frame)));
    // One reply only: the one for "x".
    std::uint8_t reply[8];
    ASSERT_EQ (qlsock::readExactly (raw, reply, 4, 5000), qlsock::ReadResult::ok);
    ASSERT_EQ (server.received().size(), 1u);
    EXPECT_EQ (server.received()[0], std::vector<std::uint8_t> ({ 'x' }));
    EXPECT_EQ (qlsock::readExactly (raw, reply + 4, 1, 200), qlsock::ReadResult::timedOut);  // no second reply

    // 16 MiB + 1 announced: that connection ends; the server and other clients go on.
    CMTPipeClient other;
    ASSERT_TRUE (other.Connect (testPipe));
    std::vector<std::uint8_t> huge;
    qlsock::putU32 (huge, pyramixpipes::maxMessageSize + 1);
    ASSERT_TRUE (qlsock::writeAll (raw, huge.data(), huge.size()));
    EXPECT_EQ (qlsock::readExactly (raw, reply, 1, 5000), qlsock::ReadResult::closed);
    qlsock::closeSocket (raw);
    EXPECT_EQ (other.Transact ("y", 1), 0x12345678u);
    EXPECT_TRUE (server.isServing());
}

/** The process's resident memory in bytes. */
std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (std::size_t) resident * (std::size_t) ::sysconf (_SC_PAGESIZE);
}

TEST_F (PyramixPipes, PeersThatAnnounceMuchAndSendLittleHoldLittleAndTheirNumberIsBounded)
{
    // Many peers of this user, each announcing the largest message and sending one byte of it.
    const auto before = residentBytes();
    std::vector<int> peers;
    for (std::size_t i = 0; i < pyramixpipes::maxInstances * 3; ++i)
    {
        const int raw = qlsock::connectTo (testSocket);
        ASSERT_GE (raw, 0);
        std::vector<std::uint8_t> frame;
        qlsock::putU32 (frame, pyramixpipes::maxMessageSize);
        frame.push_back ('z');
        // A peer past the bound may be closed before it has written: its write then fails, and
        // it is counted among those turned away below.
        qlsock::writeAll (raw, frame.data(), frame.size());
        peers.push_back (raw);
    }

    // The server takes as many as it serves at once and closes the rest.
    std::size_t turnedAway = 0;
    for (auto raw : peers)
    {
        std::uint8_t byte;
        if (qlsock::readExactly (raw, &byte, 1, 100) == qlsock::ReadResult::closed)
            ++turnedAway;
    }
    EXPECT_EQ (turnedAway, peers.size() - pyramixpipes::maxInstances);
    EXPECT_EQ (server.getNumInstances(), pyramixpipes::maxInstances);
    EXPECT_LT (residentBytes(), before + 64u * 1024u * 1024u);   // not 16 MiB a peer

    // Once they go, a client is served again; none of the cut-short messages was handed on.
    for (auto raw : peers)
        qlsock::closeSocket (raw);
    ASSERT_TRUE (qltest::waitUntil ([&] { return server.getNumInstances() == 0; }));
    CMTPipeClient client;
    ASSERT_TRUE (client.Connect (testPipe));
    const auto payload = bytes (3 * 1024 * 1024 + 17);
    EXPECT_EQ (client.Transact (payload.data(), (std::uint32_t) payload.size()), 0x12345678u);
    ASSERT_EQ (server.received().size(), 1u);
    EXPECT_EQ (server.received()[0], payload);
}

TEST_F (PyramixPipes, TwoClientsAreServedAtOnceByTwoInstanceThreads)
{
    server.holdFirstTwo = true;
    CMTPipeClient first, second;
    ASSERT_TRUE (first.Connect (testPipe));
    ASSERT_TRUE (second.Connect (testPipe));
    std::uint32_t firstResult = 0;
    std::thread waiting ([&] { firstResult = first.Transact ("1", 1); });
    // The first message is held in OnMessage until the second arrives on another thread.
    EXPECT_EQ (second.Transact ("2", 1), 0x12345678u);
    waiting.join();
    EXPECT_EQ (firstResult, 0x12345678u);
    EXPECT_EQ (server.threadCount(), 2u);
    EXPECT_EQ (server.getNumInstances(), 2u);
}

TEST_F (PyramixPipes, ClientResultsAndItsSendBuffer)
{
    CMTPipeClient client;
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::E_FAIL_CODE);
    EXPECT_FALSE (client.Connect ("\\\\elsewhere\\pipe\\QuillonTestInterchangePipe"));
    EXPECT_EQ (client.GetLastError(), pyramixpipes::ERROR_BAD_NETPATH_CODE);
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::E_FAIL_CODE);

    ASSERT_TRUE (client.Connect (testPipe));
    EXPECT_EQ (client.Transact ("x", 0), pyramixpipes::E_FAIL_CODE);
    EXPECT_EQ (client.Transact ("abcd", 4), 0x12345678u);
    EXPECT_EQ (client.getBufferCapacity(), 8u);  // kept for the next transaction
    const auto big = bytes (2 * 1024 * 1024);
    EXPECT_EQ (client.Transact (big.data(), (std::uint32_t) big.size()), 0x12345678u);
    EXPECT_EQ (client.getBufferCapacity(), 0u);
    EXPECT_EQ (server.received().back(), big);
    client.Close();
    EXPECT_FALSE (client.isConnected());
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::E_FAIL_CODE);
}

TEST_F (PyramixPipes, AShortReplyLeavesTheUpperBytesZero)
{
    server.Cleanup();
    const int listening = qlsock::listenOn (testSocket);
    ASSERT_GE (listening, 0);
    std::thread peer ([listening]
    {
        const int client = qlsock::acceptPeer (listening, 5000);
        std::uint8_t head[5];
        if (client >= 0 && qlsock::readExactly (client, head, 5, 5000) == qlsock::ReadResult::ok)
        {
            const std::uint8_t reply[] = { 0x34, 0x12 };
            qlsock::writeAll (client, reply, 2);
        }
        qlsock::closeSocket (client);
    });

    CMTPipeClient client;
    ASSERT_TRUE (client.Connect (testPipe));
    EXPECT_EQ (client.Transact ("x", 1), 0x1234u);
    peer.join();
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::ERROR_BROKEN_PIPE_CODE);
    qlsock::closeSocket (listening);
    qlsock::removeSocketFile (testSocket);
}

TEST_F (PyramixPipes, StopEndsTheListenerAndClosesAConnectedClientsPipe)
{
    CMTPipeClient client;
    ASSERT_TRUE (client.Connect (testPipe));
    ASSERT_EQ (client.Transact ("x", 1), 0x12345678u);

    const auto started = std::chrono::steady_clock::now();
    server.Stop();
    // Before the connected client's read would have given up by itself.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (pyramixpipes::busyWaitMs));
    EXPECT_FALSE (server.isServing());
    EXPECT_EQ (server.getNumInstances(), 0u);
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::ERROR_BROKEN_PIPE_CODE);

    CMTPipeClient late;
    EXPECT_FALSE (late.Connect (testPipe));
    EXPECT_EQ (late.GetLastError(), pyramixpipes::ERROR_FILE_NOT_FOUND_CODE);

    // The server starts again on the same name.
    ASSERT_TRUE (server.Start (testPipe));
    ASSERT_TRUE (late.Connect (testPipe));
    EXPECT_EQ (late.Transact ("z", 1), 0x12345678u);
}

TEST (PyramixPipeServerStop, StopWaitsForAnInstanceStillInOnMessage)
{
    // An instance busy in OnMessage when the server stops is waited for, however long it takes,
    // so it never runs on into a server that is gone.
    struct SlowServer : public CMTPipeServer
    {
        ~SlowServer() override  { Cleanup(); }
        std::uint32_t OnMessage (std::unique_ptr<CPipeMessage>) override
        {
            entered = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1300));
            left = true;
            return 0;
        }
        std::atomic<bool> entered { false }, left { false };
    };

    spottest::SpottingEnvironment environment;
    SlowServer server;
    ASSERT_TRUE (server.Start (testPipe));
    CMTPipeClient client;
    ASSERT_TRUE (client.Connect (testPipe));
    std::thread sending ([&] { client.Transact ("x", 1); });
    ASSERT_TRUE (qltest::waitUntil ([&] { return server.entered.load(); }));
    server.Stop();
    EXPECT_TRUE (server.left);
    sending.join();
}

TEST (PyramixPipeServerBase, TheBaseAnswersNotImplemented)
{
    spottest::SpottingEnvironment environment;
    CMTPipeServer server;
    ASSERT_TRUE (server.Start ("QuillonBaseTestPipe"));
    CMTPipeClient client;
    ASSERT_TRUE (client.Connect ("QuillonBaseTestPipe"));
    EXPECT_EQ (client.Transact ("x", 1), pyramixpipes::E_NOTIMPL_CODE);
    // A second server cannot take a name that is served.
    CMTPipeServer second;
    EXPECT_FALSE (second.Start ("QuillonBaseTestPipe"));
}
}
