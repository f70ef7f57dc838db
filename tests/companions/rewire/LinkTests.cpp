/*
 * Drives a QLSHMStandaloneHost over its real shared-memory channel and checks its replies, its log
 * lines and what reaches the Streamer. The fixture starts the host first, then a LinkClient that
 * plays the main program's end. Commands go from the test thread through the client, while audio
 * requests travel the other way and are answered on the client's pump thread from a scripted list.
 * The two threads share that list and the recorded requests under one mutex. Most tests need a
 * successful handshake before anything else, and playback must be started before blocks are
 * requested.
 */
#include "../CompanionTestSupport.h"

#include "audition/io/QLReWireCommand.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "rewire/QLSHMStandaloneHost.h"
#include "rewire/Streamer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The length decides whether the terminating zero travels too: ("ok", 3) includes it, ("5.0", 3)
// does not.
Bytes bytesOf (const char* text, size_t length)  { return Bytes (text, text + length); }

/** The main program's end of the link, answering audio requests with what the test gives. */
class LinkClient
{
public:
    LinkClient() : channel (true, QLSHMStandaloneHost::channelName(), 1)
    {
        // Set before the pump thread starts, so no message can be pumped without a handler.
        channel.onReceive = [this] (SHMMessageConnection* c, SHMMessage* m)
        {
            if (m->type == (int) QLReWireCommand::audioRequest)
            {
                // Stays empty when no replies are scripted, so the request is then answered with
                // zero bytes.
                std::vector<float> block;
                {
                    // The inner scope releases the lock before the reply is sent; it covers just
                    // the two shared lists.
                    const std::lock_guard<std::mutex> held (lock);
                    requests.push_back (m->payload);
                    if (! replies.empty())
                    {
                        block = replies.front();
                        // The last block is kept and repeated: with A, B, C scripted, five
                        // requests get A, B, C, C, C.
                        if (replies.size() > 1)
                            replies.erase (replies.begin());
                    }
                }
                c->reply (m->messageId, block.data(), (int) (block.size() * sizeof (float)));
            }
            return m;
        };
        // Started last, once the members it reads exist. The loop ends when stopping is set or
        // when run() returns true.
        pump = std::thread ([this] { while (! stopping && ! channel.run()) channel.wait(); });
    }

    ~LinkClient()
    {
        // Must precede the join, which would otherwise wait on a loop with no reason to end.
        // Joining here also keeps the channel alive until the thread is done with it.
        stopping = true;
        pump.join();
    }

    /** Sends a command; with a reply wanted, its bytes (nothing when the send failed). */
    std::optional<Bytes> send (QLReWireCommand type, const Bytes& payload = {}, bool wantReply = true)
    {
        Bytes reply;
        const int length = channel.sendMessage ((int) type, payload.data(), (int) payload.size(), nullptr, 0, nullptr,
                                                nullptr, 0, wantReply ? &reply : nullptr);
        // A failure is reported just for sends that want a reply; without one the result is an
        // engaged, empty value whatever the send returned.
        if (wantReply && length < 0)
            return std::nullopt;
        return reply;
    }

    /** Sends without waiting, under an id of the test's, so that a reply could be looked for. */
    void sendUnanswered (int code, int id)
    {
        channel.sendMessage (code, nullptr, 0, nullptr, 0, &id);
    }

    // Runs the channel once for this id and does not retry, so call it after something has shown
    // that the message was handled. A reply that is found goes back to the channel through
    // recycle().
    bool gotReplyFor (int id)
    {
        SHMMessage* reply = nullptr;
        channel.run (id, &reply);
        if (reply == nullptr)
            return false;
        channel.recycle (reply);
        return true;
    }

    // Replaces the whole script, including blocks not yet used.
    void answerWith (std::vector<std::vector<float>> blocks)
    {
        const std::lock_guard<std::mutex> held (lock);
        replies = std::move (blocks);
    }

    // Returns a copy, because the pump thread may append while the test inspects it.
    std::vector<Bytes> requestsSoFar()
    {
        const std::lock_guard<std::mutex> held (lock);
        return requests;
    }

private:
    SHMMessageConnection channel;
    std::mutex lock;
    std::vector<Bytes> requests;
    std::vector<std::vector<float>> replies;
    std::atomic<bool> stopping { false };
    std::thread pump;
};

// Ten channels of 1024 frames, channel after channel: 10240 floats, or 40960 bytes.
std::vector<float> fullBlock (float value)  { return std::vector<float> (10 * 1024, value); }

// An audio request is three 32-bit integers, 12 bytes: channels, frames per block, and the number
// of frames wanted.
Bytes requestBytes (std::int32_t wanted)
{
    const std::int32_t words[] = { 10, 1024, wanted };
    return Bytes ((const std::uint8_t*) words, (const std::uint8_t*) words + sizeof (words));
}

class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Buffering state is static, so it would otherwise carry over from the previous test.
        Streamer::resetBufferingState();
        streamer.sampleRate = 44100;
        host = std::make_unique<QLSHMStandaloneHost> (streamer);
        // Connected before the host starts, so that a restart request from its thread finds a
        // listener.
        connection = host->restartSignal.connect ([this] { host->startRestartTimer (10); });
        host->startHostSHM();
        ASSERT_TRUE (qltest::waitUntil ([this] { return log.contains ("Thread Started"); }));
        client = std::make_unique<LinkClient>();
    }

    void TearDown() override
    {
        // The client goes first, while the host can still serve its channel. The restart signal is
        // cut next, so that tearing down the host cannot schedule a restart.
        client.reset();
        connection.disconnect();
        host.reset();
    }

    bool handshake()
    {
        const auto reply = client->send (QLReWireCommand::handshake, bytesOf ("4.6", 4));
        return reply && *reply == bytesOf ("ok", 3);
    }

    companiontest::CompanionEnvironment environment;
    qltest::LogCapture log;
    Streamer streamer;
    std::unique_ptr<QLSHMStandaloneHost> host;
    boost::signals2::scoped_connection connection;
    std::unique_ptr<LinkClient> client;
};

TEST_F (LinkTest, TheHandshakeConnectsOnlyOnVersion46ReadWithinItsLength)
{
    struct Case { const char* what; Bytes payload; Bytes reply; bool connected; };
    // The cases share one link and their order matters: "4.5" must also drop the connection made
    // by the case before it, and the third case must restore it. A refusal answers with the
    // version the host expects.
    const Case cases[] = {
        { "4.6", bytesOf ("4.6", 4), bytesOf ("ok", 3), true },
        { "4.5", bytesOf ("4.5", 4), bytesOf ("4.6", 4), false },
        { "4.6 without its zero", bytesOf ("4.6", 3), bytesOf ("ok", 3), true },
        { "empty", {}, bytesOf ("4.6", 4), false },
        { "4.6 and more", bytesOf ("4.61", 5), bytesOf ("4.6", 4), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reply = client->send (QLReWireCommand::handshake, c.payload);
        ASSERT_TRUE (reply.has_value());
        EXPECT_EQ (*reply, c.reply);
        EXPECT_EQ (host->isConnected(), c.connected);
    }
    EXPECT_TRUE (log.contains ("Connection status changed"));
}

TEST_F (LinkTest, CommandsAreAnsweredAsTheLinkDefines)
{
    ASSERT_TRUE (handshake());

    EXPECT_EQ (client->send (QLReWireCommand::queryVersion), bytesOf ("5.0", 3));
    // 44100 is 0xAC44, sent as four bytes with the lowest first.
    EXPECT_EQ (client->send (QLReWireCommand::requestSampleRate), (Bytes { 0x44, 0xAC, 0x00, 0x00 }));
    EXPECT_TRUE (log.contains ("Request Sample Rate"));
    EXPECT_TRUE (log.contains ("44100"));
    EXPECT_EQ (client->send (QLReWireCommand::queryStreamerValue), (Bytes { 0, 0, 0, 0 }));

    EXPECT_EQ (client->send (QLReWireCommand::play), Bytes());
    EXPECT_TRUE (host->isPlaying());
    EXPECT_EQ (client->send (QLReWireCommand::stop), Bytes());
    EXPECT_FALSE (host->isPlaying());
    EXPECT_TRUE (log.contains ("Playing"));
    EXPECT_TRUE (log.contains ("Stopped"));

    // Commands without a reply, an audio request reaching the device and unknown codes.
    int id = 5000;
    // The ids run from 5001 to 5010, one for each code, so each can be checked for a reply below.
    for (int code : { 1, 2, 5, 6, 7, 8, 9, 10, 15, 99 })
        client->sendUnanswered (code, ++id);
    EXPECT_EQ (client->send (QLReWireCommand::queryVersion), bytesOf ("5.0", 3));   // handled after them
    for (int sent = 5001; sent <= id; ++sent)
        EXPECT_FALSE (client->gotReplyFor (sent)) << sent;
    EXPECT_TRUE (log.contains ("Flushing"));
    EXPECT_TRUE (log.contains ("Clear Loop"));
    EXPECT_TRUE (log.contains ("Stop and Reset Transport"));

    // Code 0 is also the channel's reply type, so the command is handed to the handler here.
    SHMMessageConnection unjoined (false, {}, -1);
    SHMMessage disconnect;
    disconnect.type = (int) QLReWireCommand::clientDisconnect;
    disconnect.messageId = 9;
    host->handleClientCommand (&unjoined, &disconnect);
    EXPECT_FALSE (host->isConnected());
    EXPECT_TRUE (log.contains ("Client disconnect"));
    EXPECT_TRUE (handshake());   // the same channel connects again
    EXPECT_TRUE (host->isConnected());
}

TEST_F (LinkTest, WhilePlayingTheDeviceAsksForBlocksUntilTheStreamerHasEnough)
{
    client->answerWith ({ fullBlock (0.5f) });
    std::vector<float> left (512);
    qlrewire::DriveAudioInput hostBlock {};
    hostBlock.requestedChannelBits[0] = 1;
    hostBlock.audioBuffers[0] = left.data();
    hostBlock.framesToRender = 512;
    streamer.driveAudio (hostBlock);   // the host's block size is known: the target is 2048
    ASSERT_TRUE (handshake());
    qltest::runMessageLoopFor (1000);
    EXPECT_TRUE (client->requestsSoFar().empty());   // connected, not playing

    ASSERT_TRUE (client->send (QLReWireCommand::play).has_value());
    // 3072 is three blocks of 1024: the count goes 0, 1024, 2048, 3072. The request made at 2048
    // wants 0 frames but is still answered with a full block.
    ASSERT_TRUE (qltest::waitUntil ([this] { return streamer.getNumReady() >= 3072; }));
    // Leaves time for a fourth request, which would break the count below.
    qltest::runMessageLoopFor (300);
    const auto requests = client->requestsSoFar();
    // Below the target it asks for the target, at it for nothing more, above it not at all.
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0], requestBytes (2048));
    EXPECT_EQ (requests[1], requestBytes (2048));
    EXPECT_EQ (requests[2], requestBytes (0));
    EXPECT_EQ (streamer.getNumReady(), 3072);
}

TEST_F (LinkTest, AShortReplyIsZeroFilledAndAnEmptyOneStoresNothing)
{
    std::vector<float> shortReply (100, 5.0f);
    client->answerWith ({ fullBlock (9.0f), shortReply, fullBlock (1.0f) });
    ASSERT_TRUE (handshake());
    ASSERT_TRUE (client->send (QLReWireCommand::play).has_value());
    ASSERT_TRUE (qltest::waitUntil ([this] { return streamer.getNumReady() >= 3072; }));

    // Filled with 7, a value none of the blocks contains, so samples the streamer leaves unwritten
    // would show.
    std::vector<float> left (1024, 7.0f);
    qlrewire::DriveAudioInput input {};
    input.requestedChannelBits[0] = 1;
    input.audioBuffers[0] = left.data();
    input.framesToRender = 1024;
    streamer.driveAudio (input);
    EXPECT_EQ (left[1023], 9.0f);
    streamer.driveAudio (input);
    // The second drive reads the short block: samples 0 to 99 are its 5s and the remaining 924 are
    // zeros.
    EXPECT_EQ (left[99], 5.0f);
    EXPECT_EQ (left[100], 0.0f);    // not the 9 of the block before
    EXPECT_EQ (left[1023], 0.0f);

    // An empty reply is an error and stores nothing; the device keeps asking.
    ASSERT_TRUE (client->send (QLReWireCommand::stop).has_value());
    client->answerWith ({ {} });
    const int before = streamer.getNumReady();
    ASSERT_TRUE (client->send (QLReWireCommand::flush, {}, false));
    ASSERT_TRUE (client->send (QLReWireCommand::queryVersion).has_value());   // handled after the flush
    streamer.driveAudio (input);    // the flush is carried out by the host's next drive call
    ASSERT_TRUE (client->send (QLReWireCommand::play).has_value());
    EXPECT_TRUE (qltest::waitUntil ([this] { return log.contains ("Error on audio request"); }));
    EXPECT_EQ (streamer.getNumReady(), 0);
    EXPECT_TRUE (qltest::waitUntil ([this] { return client->requestsSoFar().size() > 5u; }));   // it keeps asking
    juce::ignoreUnused (before);
}

TEST_F (LinkTest, ABrokenChannelEndsTheThreadAndReopensAbout10msLater)
{
    ASSERT_TRUE (handshake());
    const auto path = host->channelFilePath();
    ASSERT_FALSE (path.empty());
    // The client's pump must be gone before the channel file is damaged beneath it.
    client.reset();

    const int file = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE (file, 0);
    const std::uint32_t tooSmall = 32;
    ASSERT_EQ (::pwrite (file, &tooSmall, 4, 0), 4);
    ::close (file);

    ASSERT_TRUE (qltest::waitUntil ([this] { return log.contains ("Thread ended"); }));
    EXPECT_TRUE (log.contains ("Run Error - Disconnecting"));
    // Drops the "Thread Started" logged during SetUp, so the wait below can match just the
    // restarted thread.
    log.clear();
    EXPECT_TRUE (qltest::waitUntil ([this] { return log.contains ("Thread Started"); }));
    const auto lines = log.lines();
    EXPECT_TRUE (lines.contains ("startHostSHM"));
    EXPECT_LT (lines.indexOf ("startHostSHM"), lines.indexOf ("Thread Started"));
    EXPECT_FALSE (host->isConnected());

    // The old client was destroyed above; a new one proves that the reopened channel carries
    // commands again.
    client = std::make_unique<LinkClient>();
    EXPECT_TRUE (handshake());
}
}
