/*
 * Drives the Streamer's ring of audio frames from both ends: storeRamp() plays the producer and
 * HostBlock the host that calls driveAudio(). A stored sample's value is its place in the stream,
 * so one sample tells which frame was read. The buffering state is static and outlives a single
 * Streamer, which is why SetUp() resets it and why tests that make another Streamer reset it again
 * first. Reading starts only when more than the target fill is stored, so tests of playback store
 * first and drive afterwards.
 */
#include "QLTestSupport.h"

#include "rewire/Streamer.h"

#include <thread>

namespace
{
/** A host block: the requested channels' buffers, pre-filled with 7 so that untouched samples
    show. */
struct HostBlock
{
    // The bit mask in `requested` picks the channels, bit 0 being channel 0, so the default 3 asks
    // for channels 0 and 1. All twelve buffers exist whatever the mask, so a write to an
    // unrequested channel shows up as a lost 7.
    explicit HostBlock (int frames, std::uint32_t requested = 3)
        : samples (12, std::vector<float> ((size_t) frames, 7.0f))
    {
        input.requestedChannelBits[0] = requested;
        input.framesToRender = (std::uint32_t) frames;
        // These pointers refer to this object's own vectors; a copied HostBlock would still send
        // the audio into the original's buffers.
        for (size_t c = 0; c < samples.size(); ++c)
            input.audioBuffers[c] = samples[c].data();
    }

    bool channelIs (int channel, float value) const
    {
        for (float v : samples[(size_t) channel])
            if (v != value)
                return false;
        return true;
    }

    qlrewire::DriveAudioInput input {};
    std::vector<std::vector<float>> samples;
};

/** Stores n frames whose value on every channel is the frame's number from `from`. */
void storeRamp (Streamer& streamer, int frames, float from = 1.0f)
{
    std::vector<float> ramp ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        ramp[(size_t) i] = from + (float) i;
    // Every channel points at the same ramp, so a mix-up between two requested channels would not
    // show in the values.
    const float* channels[Streamer::numChannels];
    for (auto& c : channels)
        c = ramp.data();
    streamer.storeAudio (channels, frames, Streamer::numChannels);
}

class StreamerTest : public ::testing::Test
{
protected:
    void SetUp() override  { Streamer::resetBufferingState(); }
    // Declared before the streamer, so it also catches what is logged while the streamer is
    // constructed.
    qltest::LogCapture log;
    Streamer streamer;
};

TEST_F (StreamerTest, TheTargetFillIsTwiceTheHostBlockAndAtLeast2048)
{
    struct Case { int block; int target; };
    // One streamer serves all the cases, so the zero case must come first: it reads the target
    // before any host block was seen. A block of 512 doubles to 1024 and is raised to 2048, while
    // 1500 gives 3000.
    for (const auto& c : { Case { 0, 2048 }, Case { 512, 2048 }, Case { 1024, 2048 }, Case { 1500, 3000 } })
    {
        HostBlock block (c.block);
        if (c.block > 0)
            streamer.driveAudio (block.input);
        EXPECT_EQ (streamer.targetFill(), c.target) << c.block;
    }
}

TEST_F (StreamerTest, RequestsFollowTheStoredFramesAgainstTheTarget)
{
    struct Case { int block; int stored; bool wanted; int request; };
    // A request is the whole target and not the shortfall: 2049 frames stored under a target of
    // 3000 ask for 3000, not 951.
    const Case cases[] = {
        { 0, 1000, true, 2048 },       // no host block yet
        { 0, 0, true, 2048 },
        { 512, 2048, true, 0 },        // at the target: one more block, asking for nothing
        { 512, 2049, false, 0 },       // above it: neither
        { 1500, 2049, true, 3000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        Streamer::resetBufferingState();
        Streamer fresh;
        if (c.block > 0)
        {
            HostBlock block (c.block);
            fresh.driveAudio (block.input);   // buffering on an empty ring: sets the block size only
        }
        if (c.stored > 0)
            storeRamp (fresh, c.stored);
        EXPECT_EQ (fresh.getNumReady(), c.stored);
        EXPECT_EQ (fresh.samplesWanted(), c.wanted);
        EXPECT_EQ (fresh.samplesToRequest(), c.request);
    }
}

TEST_F (StreamerTest, TheRingHoldsOneFrameLessThanItsSize)
{
    // 255 * 1024 + 1023 = 262143, one less than 256 * 1024 = 262144, so the ring is exactly full
    // without a complaint and a single further frame must be refused.
    for (int i = 0; i < 255; ++i)
        storeRamp (streamer, 1024);
    storeRamp (streamer, 1023);
    EXPECT_EQ (streamer.getNumReady(), 262143);
    EXPECT_FALSE (log.contains ("Buffer Full"));
    storeRamp (streamer, 1);
    EXPECT_TRUE (log.contains ("Buffer Full, sending audio from Quillon too fast..."));
}

TEST_F (StreamerTest, OutputStaysSilentAndUnloggedUntilMoreThanTheTargetIsStored)
{
    log.clear();
    HostBlock empty (512);
    streamer.driveAudio (empty.input);
    EXPECT_TRUE (empty.channelIs (0, 0.0f));

    storeRamp (streamer, 2048);
    HostBlock atTarget (512);
    streamer.driveAudio (atTarget.input);
    EXPECT_TRUE (atTarget.channelIs (0, 0.0f));
    // Driving while buffering takes nothing from the ring.
    EXPECT_EQ (streamer.getNumReady(), 2048);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("|");
    EXPECT_TRUE (Streamer::isBuffering());

    // The value 2049 continues the ramp 1 to 2048, and this one frame lifts the fill above the
    // target.
    storeRamp (streamer, 1, 2049.0f);
    HostBlock reads (512);
    streamer.driveAudio (reads.input);   // the call that leaves buffering already reads
    EXPECT_FALSE (Streamer::isBuffering());
    EXPECT_EQ (reads.samples[0][0], 1.0f);
    EXPECT_EQ (reads.samples[1][511], 512.0f);
    EXPECT_EQ (streamer.getNumReady(), 2049 - 512);
}

TEST_F (StreamerTest, AnUnderrunIsLoggedInBytesSilencesTheBlockAndBuffersAgain)
{
    storeRamp (streamer, 2100);
    HostBlock first (512);
    streamer.driveAudio (first.input);
    // Once streaming, the target no longer matters: these reads go on although the fill is well
    // below 2048.
    for (int i = 0; i < 3; ++i)
    {
        HostBlock more (512);
        streamer.driveAudio (more.input);
    }
    ASSERT_EQ (streamer.getNumReady(), 2100 - 4 * 512);   // 52 left

    storeRamp (streamer, 48);
    ASSERT_EQ (streamer.getNumReady(), 100);
    HostBlock underrun (512);
    streamer.driveAudio (underrun.input);
    // Both figures are bytes at four per float sample: 100 frames stored make 400, and 512 wanted
    // make 2048. That the latter equals the target fill is a coincidence.
    EXPECT_TRUE (log.contains ("Underrun(ProTools reading too fast) - Not enough in buffer:400 2048"));
    EXPECT_TRUE (underrun.channelIs (0, 0.0f));
    EXPECT_TRUE (underrun.channelIs (1, 0.0f));
    EXPECT_TRUE (Streamer::isBuffering());
    // The 100 frames that were too few are discarded, not kept for the next block.
    EXPECT_EQ (streamer.getNumReady(), 0);
}

TEST_F (StreamerTest, AnOverflowDropsTheBlockAndTheNextDriveIsSilentOnAnEmptyRing)
{
    for (int i = 0; i < 255; ++i)
        storeRamp (streamer, 1024);
    storeRamp (streamer, 23);    // 1000 frames free
    ASSERT_EQ (262143 - streamer.getNumReady(), 1000);

    // Buffering has to be left first, otherwise finding it on after the overflow would prove
    // nothing.
    HostBlock streaming (512);
    streamer.driveAudio (streaming.input);   // leaves buffering and reads
    storeRamp (streamer, 512);               // refills to 1000 free
    log.clear();

    // 1024 frames do not fit into 1000, and the block is dropped whole; the 1000 that would fit
    // are not stored.
    storeRamp (streamer, 1024);
    EXPECT_EQ (log.lines(), juce::StringArray ({ "Buffer Full, sending audio from Quillon too fast...",
                                                 "Write Available:1000", "Trying to save:1024" }));
    // The link thread never moves the read position: the ring is emptied by the next drive.
    EXPECT_EQ (streamer.getNumReady(), 262143 - 1000);
    EXPECT_TRUE (Streamer::isBuffering());

    HostBlock next (512);
    streamer.driveAudio (next.input);
    EXPECT_TRUE (next.channelIs (0, 0.0f));
    EXPECT_EQ (streamer.getNumReady(), 0);
}

TEST_F (StreamerTest, OnlyRequestedChannelsAreWritten)
{
    storeRamp (streamer, 4096);
    HostBlock block (1024, 0b101);   // channels 0 and 2
    streamer.driveAudio (block.input);
    EXPECT_EQ (block.samples[0][0], 1.0f);
    EXPECT_EQ (block.samples[2][1023], 1024.0f);
    EXPECT_TRUE (block.channelIs (1, 7.0f));
    for (int c = 3; c < 12; ++c)
        EXPECT_TRUE (block.channelIs (c, 7.0f)) << c;

    HostBlock silent (1024, 0b10);
    // The first streamer left buffering, and the state is shared, so without this reset the empty
    // one would start out as streaming.
    Streamer::resetBufferingState();
    Streamer empty;
    empty.driveAudio (silent.input);
    EXPECT_TRUE (silent.channelIs (1, 0.0f));
    EXPECT_TRUE (silent.channelIs (0, 7.0f));
}

TEST_F (StreamerTest, FlushesFromTheLinkThreadWhileTheHostReadsKeepTheStreamInOrder)
{
    // The producer stores a counting stream and flushes now and then; whatever the consumer
    // plays must be a run of that count, never a jump backwards inside a block.
    std::atomic<bool> done { false };
    std::atomic<int> backwards { 0 };
    std::thread producer ([&]
    {
        // At most 4000 * 1024 = 4096000 frames are counted, below 2^24, so each number is exact as
        // a float and adding 1 is reliable.
        float next = 1.0f;
        for (int i = 0; i < 4000; ++i)
        {
            if (streamer.samplesWanted())
            {
                storeRamp (streamer, 1024, next);
                next += 1024.0f;
            }
            if (i % 97 == 0)
                streamer.flush();
            std::this_thread::yield();
        }
        done = true;
    });

    while (! done)
    {
        HostBlock block (256);
        streamer.driveAudio (block.input);
        // Only neighbours within one block are compared. A flush may therefore skip frames between
        // blocks, and silence is accepted, but any break in the count inside a block is tallied,
        // forwards as well as backwards.
        for (int i = 1; i < 256; ++i)
            if (block.samples[0][(size_t) i] != 0.0f && block.samples[0][(size_t) i] != block.samples[0][(size_t) i - 1] + 1.0f)
                ++backwards;
    }
    // The producer uses the test's locals by reference, so it must have ended before they go.
    producer.join();
    EXPECT_EQ (backwards.load(), 0);
}
}
