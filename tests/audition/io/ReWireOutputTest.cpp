/*
 * Tests the ReWire output against a peer that plays the device over a shared memory channel. The
 * peer creates the channel and pumps it on its own thread, the output connects with a handshake,
 * and from then on the peer pulls blocks while the output answers with audio it rendered earlier.
 * Each test first takes a channel name of its own, since output and peer find each other by that
 * name. The failure tests cover a missing peer, a refused version and a peer that goes away.
 */
#include "QLTestSupport.h"

#include "audition/io/QLReWireCommand.h"
#include "audition/io/QLReWireOutput.h"
#include "audition/player/QLAudioPlayer.h"
#include "../engine/AuditionTestSupport.h"
#include "foundation/audio/QLPlainAudioProcessor.h"
#include "foundation/shm/SHMMessageConnection.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
/** Plays the part of the ReWire device: creates the channel first and answers as the device
    does, pumping on a thread of its own. */
class ReWireTestPeer
{
public:
    // The handshake answer can be chosen: "ok" lets the output connect, and other text stands for
    // a device of a different version.
    explicit ReWireTestPeer (const char* handshakeAnswer = "ok")
        : answer (handshakeAnswer), channel (false, QLReWireOutput::channelName(), 0)
    {
        // Runs for each message that arrives and sends the reply the output waits for. It is set
        // before the pump thread starts, so no message can be handled without it.
        channel.onReceive = [this] (SHMMessageConnection* c, SHMMessage* m)
        {
            const auto type = (QLReWireCommand) m->type;
            // The type is limited to 0..15 before it is used as an index, so an unexpected number
            // is counted in the first or last entry and cannot write outside the 16 counters.
            ++received[(size_t) juce::jlimit (0, 15, m->type)];
            // The length sent includes the closing zero, so the receiver can read the answer as a
            // C string.
            if (type == QLReWireCommand::handshake)
                c->reply (m->messageId, answer.c_str(), (int) answer.size() + 1);
            else if (type == QLReWireCommand::requestSampleRate)
            {
                const int32_t rate = 44100;
                c->reply (m->messageId, &rate, 4);
            }
            else if (type == QLReWireCommand::play || type == QLReWireCommand::stop)
                c->reply (m->messageId, nullptr, 0);
            else if (type == QLReWireCommand::clientDisconnect)
                c->reply (m->messageId, "ACK", 4);
            return m;
        };
        pump = std::thread ([this]
        {
            // Handles what has arrived, then waits for more. The flag is looked at on each round,
            // which is how the destructor ends the loop.
            while (! stopping && ! channel.run())
                channel.wait();
        });
    }

    ~ReWireTestPeer()
    {
        // The flag has to be set before the join, or the join would wait for a loop that does not
        // end. Joining here also keeps the thread from using the channel after it is destroyed.
        stopping = true;
        pump.join();
    }

    /** Pulls one block as the device does; empty when no reply came. */
    std::vector<float> pull()
    {
        // The first two numbers agree with the reply the tests expect: 10 channels of 1024
        // samples, 10240 floats in all.
        const int32_t request[] = { 10, 1024, 512 };
        std::vector<uint8_t> reply;
        const int length = channel.sendMessage ((int) QLReWireCommand::audioRequest, request, (int) sizeof (request),
                                                nullptr, 0, nullptr, nullptr, 0, &reply);
        // A reply of any other length is treated as no reply, so the callers can test for empty
        // and need not check the size before indexing.
        if (length != QLReWireOutput::replyBytes)
            return {};
        std::vector<float> block ((size_t) length / sizeof (float));
        std::memcpy (block.data(), reply.data(), (size_t) length);
        return block;
    }

    int count (QLReWireCommand type) const  { return received[(size_t) type]; }

private:
    std::string answer;
    SHMMessageConnection channel;
    // Counted on the pump thread and read by the test, hence atomic.
    std::array<std::atomic<int>, 16> received {};
    std::atomic<bool> stopping { false };
    std::thread pump;
};

/** Renders a ramp that counts blocks: every sample of block n is n on the first two channels
    and 9 on any further channel it is given. */
struct ReWireTestSource : QLPlainAudioProcessor
{
    ReWireTestSource() : QLPlainAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}
    const juce::String getName() const override  { return "ramp"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        // The 9 is a marker: if the output passed on more than two rendered channels, it would
        // show up where the reply must be silent.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), c < 2 ? (float) blocks : 9.0f, buffer.getNumSamples());
    }
    int blocks = 0;
};

// Gives each test a channel of its own, so it cannot meet another test or a real device. It must
// be declared before output and peer: they are then built with the new name and destroyed before
// the usual one is put back.
struct ReWireChannelName
{
    ReWireChannelName()  { QLReWireOutput::channelName() = "QLReWireTest" + juce::Uuid().toString(); }
    ~ReWireChannelName() { QLReWireOutput::channelName() = "QLSimpleRewireKV"; }
};

bool rewireTestSilentBeyond (const std::vector<float>& block, int firstChannel)
{
    // Channels lie one after another, 1024 samples each, so starting at channel 2 means index
    // 2048, and channel 0 covers the whole block.
    for (size_t i = (size_t) firstChannel * 1024; i < block.size(); ++i)
        if (block[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (ReWireOutput, WithoutAHostStartFailsWithTheConnectMessageAndTheRateIsZero)
{
    ReWireChannelName name;
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    QLReWireOutput output;
    EXPECT_EQ ("unable to connect rewire", output.start());
    ASSERT_EQ (1, presenter.count());
    EXPECT_EQ ("ERROR", presenter.alerts()[0].title);
    EXPECT_EQ ("Unable to connect. Make sure a suitable host is running, and that ReWire is active.", presenter.alerts()[0].text);
    EXPECT_EQ (0.0, output.getOutputSampleRate());
    EXPECT_EQ ("ReWire", output.getOutputName());
}

// A failed connection must not leave the player without an output: afterwards it has one that is
// not ReWire and has a processor player.
TEST (ReWireOutput, ThePlayerFallsBackToTheSoundCardWhenNoHostAnswers)
{
    ReWireChannelName name;
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    QLAudioPlayer player;
    EXPECT_EQ ("Unable to connect to ReWire", player.connectReWire());
    EXPECT_NE ("ReWire", player.getOutput()->getOutputName());
    EXPECT_NE (nullptr, player.getOutput()->getProcessorPlayer());
}

// The peer does answer here, but with "4.6" in place of "ok". The start fails with the same text
// as without a host, while the alert names the version.
TEST (ReWireOutput, AnOtherLinkVersionIsRefusedWithTheDevicesAnswer)
{
    ReWireChannelName name;
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    qltest::LogCapture log;
    ReWireTestPeer peer ("4.6");
    QLReWireOutput output;
    EXPECT_EQ ("unable to connect rewire", output.start());
    ASSERT_EQ (1, presenter.count());
    EXPECT_EQ ("ReWire Incompatible Version - 4.6", presenter.alerts()[0].text);
    EXPECT_TRUE (log.contains ("Incompatible Versions"));
}

// Walks a link through its whole life. The block sent is the one rendered during the previous
// pull, so the device does not wait for rendering but hears everything one block late.
TEST (ReWireOutput, PullsAreAnsweredOneBlockBehindWithEightSilentChannels)
{
    ReWireChannelName name;
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    // The peer comes first because it creates the channel that start connects to. It is also
    // destroyed after the output, so it can still answer during the shutdown.
    ReWireTestPeer peer;
    QLReWireOutput output;
    ASSERT_EQ ("", output.start());
    EXPECT_EQ (44100.0, output.getOutputSampleRate());

    auto first = peer.pull();
    ASSERT_EQ (10u * 1024u, first.size());
    EXPECT_TRUE (rewireTestSilentBeyond (first, 0));   // nothing was rendered yet

    ReWireTestSource source;
    output.setSource (&source);
    EXPECT_TRUE (output.hasSource());
    EXPECT_EQ (1, peer.count (QLReWireCommand::play));
    peer.pull();                                        // renders block 1
    auto second = peer.pull();                          // answers block 1, renders block 2
    ASSERT_FALSE (second.empty());
    EXPECT_EQ (1.0f, second[0]);
    // Index 1024 + 1023 is the last sample of the second channel. Together with the first sample
    // of the first channel it shows that both channels came from block 1.
    EXPECT_EQ (1.0f, second[1024 + 1023]);
    EXPECT_TRUE (rewireTestSilentBeyond (second, 2));

    output.removeSource();
    EXPECT_FALSE (output.hasSource());
    EXPECT_EQ (1, peer.count (QLReWireCommand::stop));
    auto detached = peer.pull();
    ASSERT_FALSE (detached.empty());
    EXPECT_TRUE (rewireTestSilentBeyond (detached, 0));   // removeSource cleared the last block

    // The flush may arrive after the calls have returned, unlike play and stop, whose counts are
    // checked right away.
    EXPECT_TRUE (qltest::waitUntil ([&] { return peer.count (QLReWireCommand::flush) == 1; }));

    output.close();
    EXPECT_EQ (0, presenter.count());
}

// The output outlives the peer, whose destruction at the end of the inner scope is the device
// going away. The rate must then drop to 0, and attaching or detaching a source must return
// without a reply.
TEST (ReWireOutput, ADeviceThatGoesAwayEndsTheLinkAndCommandsAreNoLongerSent)
{
    ReWireChannelName name;
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    QLReWireOutput output;
    {
        ReWireTestPeer peer;
        ASSERT_EQ ("", output.start());
        EXPECT_TRUE (output.isConnected());
    }
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! output.isConnected(); }));
    EXPECT_EQ (0.0, output.getOutputSampleRate());
    ReWireTestSource source;
    output.setSource (&source);   // no connection: nothing is sent and nothing waits
    output.removeSource();
    output.close();
}
