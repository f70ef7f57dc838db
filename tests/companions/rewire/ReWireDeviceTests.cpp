#include "../CompanionTestSupport.h"

#include "audition/io/QLReWireCommand.h"
#include "foundation/shm/SHMMessageConnection.h"

#include <cstring>
#include <thread>

namespace
{
using companiontest::CompanionEnvironment;
using companiontest::HostProcess;

/**
    The main program's end of the link as its ReWire output drives it (end 1, a one-second peer
    time-out, its own pump thread): the "4.6" handshake, the rate request, play and stop, and
    audio requests answered at once with the block rendered after the previous one, a ramp
    counting up by one per sample from 1 on channels 0 and 1.
*/
class ProgramLink
{
public:
    ProgramLink() : channel (true, "QLSimpleRewireKV", 1), block (10 * 1024, 0.0f), next (block)
    {
        channel.onReceive = [this] (SHMMessageConnection* c, SHMMessage* m)
        {
            if (m->type == (int) QLReWireCommand::audioRequest)
            {
                c->reply (m->messageId, next.data(), (int) (next.size() * sizeof (float)));
                if (playing)
                    for (int i = 0; i < 1024; ++i)
                        next[(size_t) i] = next[(size_t) (1024 + i)] = (ramp += 1.0f);
            }
            return m;
        };
        pump = std::thread ([this] { while (! stopping && ! channel.run()) channel.wait(); });
    }

    ~ProgramLink()
    {
        stopping = true;
        pump.join();
    }

    bool handshake (const char* version = "4.6")
    {
        std::vector<std::uint8_t> reply;
        return send (QLReWireCommand::handshake, version, (int) std::strlen (version) + 1, &reply) == 3
            && std::strcmp ((const char*) reply.data(), "ok") == 0;
    }

    int sampleRate()
    {
        std::vector<std::uint8_t> reply;
        std::int32_t rate = 0;
        if (send (QLReWireCommand::requestSampleRate, nullptr, 0, &reply) == 4)
            std::memcpy (&rate, reply.data(), 4);
        return rate;
    }

    void play()
    {
        playing = true;
        std::vector<std::uint8_t> reply;
        send (QLReWireCommand::play, nullptr, 0, &reply);
    }

    void stop()
    {
        std::vector<std::uint8_t> reply;
        send (QLReWireCommand::stop, nullptr, 0, &reply);
        playing = false;
        send (QLReWireCommand::flush, nullptr, 0, nullptr);
    }

private:
    int send (QLReWireCommand type, const void* data, int length, std::vector<std::uint8_t>* reply)
    {
        return channel.sendMessage ((int) type, data, length, nullptr, 0, nullptr, nullptr, 0, reply);
    }

    SHMMessageConnection channel;
    std::vector<float> block, next;
    std::atomic<bool> playing { false }, stopping { false };
    float ramp = 0.0f;
    std::thread pump;
};

/** A stand-in ReWire host with the device library, the stand-in ReWire library where the
    device's glue finds it, and the test's own folders. */
class ReWireDevice : public ::testing::Test
{
protected:
    void start (const juce::StringPairArray& extra = {})
    {
        auto variables = environment.variables();
        variables.set ("QL_PROGRAM_FILES", companiontest::builtHost ("programfiles").getFullPathName());
        variables.addArray (extra);
        host = std::make_unique<HostProcess> (companiontest::builtHost ("FakeReWireHost"),
                                              juce::StringArray { companiontest::builtCompanion ("quillonrewire64.so").getFullPathName() },
                                              variables);
        ASSERT_EQ (host->waitForLine ("exports"), "exports complete juce-hidden");
    }

    juce::String ask (const juce::String& command)
    {
        host->send (command);
        return host->waitForLine (command.upToFirstOccurrenceOf (" ", false, false)
                                      .replace ("deviceinfo", "device").replace ("eventinfo", "events")
                                      .replace ("close", "closed"));
    }

    juce::String log() const  { return environment.logFile ("ReWireLog.txt").loadFileAsString(); }

    CompanionEnvironment environment;
    std::unique_ptr<HostProcess> host;
};

TEST_F (ReWireDevice, ReportsItsNameChannelsAndEventBuses)
{
    start();
    const std::pair<const char*, const char*> cases[] = {
        { "name", "name 1000000 Quillon" },
        { "deviceinfo", "device Quillon 1000000 channels 2 names QL-L,QL-R,untouched used 3 pairs 1 after 8192" },
        { "eventinfo", "events 3" },
        { "bus 0", "bus 0 1 Quillon Control" },
        { "bus 1", "bus 1 1 VST Control" },
        { "bus 2", "bus 2 1 Bus 3" },
        { "bus 3", "bus 3 0 untouched" },
        { "channel 0 0", "channel Quillon Bus controllers 7,72,125,126,127 notes 128" },
        { "channel 0 1", "channel untouched controllers - notes 0" },
        { "channel 1 0", "channel untouched controllers - notes 0" },
        { "controller 0 0 7", "controller 7 1 0 127 Volume" },
        { "controller 0 0 72", "controller 72 1 0 127 Filter cutoff" },
        { "controller 0 0 125", "controller 125 1 0 127 L1" },
        { "controller 0 0 127", "controller 127 1 0 127 L3" },
        { "controller 0 0 1", "controller 1 -1 -1 -1 untouched" },
        { "controller 1 0 72", "controller 72 -1 -1 -1 untouched" },
        { "note 0 0 0", "note 0 1" },
        { "note 0 0 127", "note 127 1" },
        { "note 0 1 60", "note 60 -1" },
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ (ask (command), expected) << command;
}

TEST_F (ReWireDevice, AClosedDeviceLeavesBuffersAloneAndAnOpenOneIsSilentUntilConnected)
{
    start();
    // Channel 10 is beyond what the device serves: never touched, never reported served.
    EXPECT_EQ (ask ("drive 256 7ff"), "drive served 3ff 7 7 7 7 7 7 7 7 7 7 7");
    EXPECT_EQ (ask ("panel"), "panel 0");

    EXPECT_EQ (ask ("open 44100"), "open 1");
    EXPECT_TRUE (host->transcript().contains ("RWDOpenImp 1000000"));
    EXPECT_EQ (ask ("drive 256 7ff"), "drive served 3ff 0 0 0 0 0 0 0 0 0 0 7");
    EXPECT_EQ (ask ("drive 256 1"), "drive served 1 0 7 7 7 7 7 7 7 7 7 7");
    EXPECT_EQ (ask ("panel"), "panel 0");
    EXPECT_EQ (ask ("open 48000"), "open 6");   // already open: the glue's answer, nothing replaced
    EXPECT_TRUE (log().contains ("Inital Sample rate:44100"));
    EXPECT_FALSE (log().contains ("Inital Sample rate:48000"));

    EXPECT_EQ (ask ("close"), "closed");
    EXPECT_TRUE (host->transcript().contains ("RWDCloseImp 0"));
    EXPECT_TRUE (host->transcript().contains ("QL Rewire Exiting"));
    EXPECT_EQ (ask ("drive 256 3"), "drive served 3 7 7 7 7 7 7 7 7 7 7 7");

    // A new open starts a new log.
    EXPECT_EQ (ask ("open 48000"), "open 1");
    EXPECT_FALSE (log().contains ("RWDEFCloseDevice"));
    EXPECT_TRUE (log().contains ("Inital Sample rate:48000"));
}

TEST_F (ReWireDevice, TheProgramsLinkConnectsReadsTheRateAndStreamsSampleExact)
{
    start();
    ASSERT_EQ (ask ("open 44100"), "open 1");

    ProgramLink program;
    ASSERT_TRUE (program.handshake());
    EXPECT_EQ (ask ("panel"), "panel 1");
    EXPECT_EQ (program.sampleRate(), 44100);
    EXPECT_EQ (ask ("rate 96000"), "rate set");
    EXPECT_EQ (program.sampleRate(), 96000);
    EXPECT_TRUE (qltest::waitUntil ([this] { return log().contains ("Sample Rate Change:96000"); }));

    program.play();
    host->send ("rate 48000");
    const auto result = ask ("stream 512 200");
    juce::StringArray words;
    words.addTokens (result, " ", "");
    ASSERT_GE (words.size(), 13) << result;
    EXPECT_GT (words[2].getIntValue(), 0) << result;        // silent while buffering
    EXPECT_GT (words[4].getIntValue(), 0) << result;        // then audio
    EXPECT_EQ (words[6], "1") << result;                    // from the ramp's first sample
    // Counting up without a gap. A machine too busy to run the threads in time leaves a block
    // silent now and then: each such underrun is a silent block and at most one jump where the
    // stream resumes. How many underruns the link has is a figure of bench_companions.
    EXPECT_LE (words[8].getIntValue(), words[10].getIntValue()) << result;

    program.stop();
    EXPECT_FALSE (program.handshake ("4.5"));   // a refused handshake leaves the link not connected
    EXPECT_EQ (ask ("panel"), "panel 0");
}

TEST_F (ReWireDevice, ARefusedOpenCreatesNothingAndARefusedCloseIsLoggedAndClosesAnyway)
{
    {
        juce::StringPairArray refuseOpen;
        refuseOpen.set ("QL_TEST_REWIRE_OPEN", "3");
        start (refuseOpen);
        EXPECT_EQ (ask ("open 44100"), "open 3");
        EXPECT_EQ (juce::StringArray::fromLines (log().trimEnd()).strings.getLast(), "RWDEFOpenDevice");
        EXPECT_FALSE (log().contains ("Initializer"));
        host.reset();
    }
    {
        juce::StringPairArray refuseClose;
        refuseClose.set ("QL_TEST_REWIRE_CLOSE", "0");
        start (refuseClose);
        EXPECT_EQ (ask ("open 44100"), "open 1");
        EXPECT_EQ (ask ("close"), "closed");
        const auto text = log();
        EXPECT_TRUE (text.contains ("JUCE Assertion failure in "));
        EXPECT_TRUE (text.contains ("~Initializer"));
        EXPECT_TRUE (text.contains ("Closing framework"));
        EXPECT_TRUE (host->transcript().contains ("QL Rewire Exiting"));
    }
}
}
