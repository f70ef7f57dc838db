/*
 * Renders sounds through QLFileTransfer and compares the frames that come out with values worked
 * out by hand. A source is added from a temporary file or from memory, options are set, prepare
 * follows, and readBlock then fills the output buffer one block at a time. Inputs that hold one
 * constant per channel let a single output sample show which channel and gain reached it. Where
 * the whole length matters, drainTransfer pulls blocks until the transfer finishes and joins them
 * into one buffer. Other tests cover rejected sources, error alerts and plug-in latency.
 */
#include "../../audition/engine/AuditionTestSupport.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/audio/QLPlainPlugInInstance.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "rack/hosting/QLVSTSource.h"

#include <boost/make_shared.hpp>
#include "transfer/conversion/QLFileTransfer.h"
#include "transfer/conversion/QLFinalAudioSource.h"

#include <memory>

namespace
{
// drainTransfer asks for this many frames and may copy as many from the output buffer, so a
// transfer handed to it must be prepared with the same size.
constexpr int qlChainBlock = 512;

/** What a conversion's run loop sees of a transfer: every output frame it wrote (the real
    frames of each block, as getLastBlockLength counts them) and their sum. */
struct QLDrainedTransfer
{
    // Can hold fewer frames than realFrames says, because a block's count may exceed what is kept
    // of it.
    juce::AudioBuffer<float> audio;
    juce::int64 realFrames = 0;
    // Also serves as the loop bound in drainTransfer.
    int blocks = 0;
};

// Needs a transfer that has been prepared. The block limit keeps one that never finishes from
// hanging the test: 4000 blocks of 512 allow 2048000 frames.
QLDrainedTransfer drainTransfer (QLFileTransfer& transfer, int maxBlocks = 4000)
{
    QLDrainedTransfer drained;
    drained.audio.setSize (transfer.getNumOutputChannels(), 0);
    while (! transfer.isFinished() && drained.blocks < maxBlocks)
    {
        transfer.readBlock (qlChainBlock);
        // A converter may pull more source than one block holds (its filter's lead-in): the
        // real frames are counted in full, and at most a block of them is kept.
        const int counted = transfer.getLastBlockLength();
        // The count is used from a saved copy because reading getLastBlockLength resets it; a
        // second call here would give 0.
        const int real = juce::jmin (qlChainBlock, counted);
        const int at = drained.audio.getNumSamples();
        // The first flag keeps the blocks already collected while the buffer grows; without it
        // each pass would lose the earlier audio.
        drained.audio.setSize (drained.audio.getNumChannels(), at + real, true, true);
        for (int c = 0; c < drained.audio.getNumChannels(); ++c)
            drained.audio.copyFrom (c, at, transfer.getOutputBuffer(), c, 0, real);
        drained.realFrames += counted;
        ++drained.blocks;
    }
    return drained;
}

/** A file whose channel c holds (c + 1) / 10 throughout. */
bool writeNumberedChannels (const juce::File& file, int channels, int frames = 4800)
{
    // The generator ignores the frame index, so any frame identifies its channel: channel 3 holds
    // 0.4 from start to end.
    return auditiontest::writeSound (file, channels, 48000.0, 24, frames, [] (int c, int) { return 0.1f * (float) (c + 1); });
}

/** A sound in memory of one value in every channel. */
std::shared_ptr<juce::AudioBuffer<float>> constantBuffer (int channels, int frames, float value)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    // A new AudioBuffer has undefined contents, so every channel is filled over its full length.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer->getWritePointer (c), value, frames);
    return buffer;
}

/** The rack's plug-in double: a latency and a gain. */
class QLTransferTestPlugIn : public QLPlainPlugInInstance
{
public:
    QLTransferTestPlugIn()
        : QLPlainPlugInInstance (BusesProperties().withInput ("in", juce::AudioChannelSet::stereo())
                                                  .withOutput ("out", juce::AudioChannelSet::stereo()))
    {
        // The latency is only reported. processBlock delays nothing, so a test can compare output
        // samples without shifting them by 1000 frames.
        setLatencySamples (1000);
    }

    const juce::String getName() const override  { return "transfer double"; }
    // Accepting any layout lets the rack test set up one input and two outputs, although the
    // constructor declares stereo on both sides.
    bool isBusesLayoutSupported (const BusesLayout&) const override  { return true; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Halving makes the plug-in visible in the result: 0.5 goes in and 0.25 comes out.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override  { buffer.applyGain (0.5f); }
};
}

//==============================================================================
TEST (QLFileTransfer, ChannelLayoutsAreMappedIntoTheCanonicalOrder)
{
    struct Case
    {
        const char* layout;
        // The expected return value of mapChannelLayout: true only in the rows whose mapping
        // differs from the identity.
        bool reorders;
        // Indexed by input channel and holding the output channel. In the first row LFE is input 5
        // and goes to output 3. The length also sets the channel count of the transfer.
        std::vector<int> mapping;
    };

    // Lower-case names, the unknown X and an empty layout all leave the channels where they are.
    // In the last row only C and L count, and they are ranked between themselves: L takes output 0
    // and C takes output 1, not the 2 it has in a full layout.
    const Case cases[] = {
        { "L/C/R/Ls/Rs/LFE", true, { 0, 2, 1, 4, 5, 3 } },
        { "L/R/C/LFE/Ls/Rs", false, { 0, 1, 2, 3, 4, 5 } },
        { "ATMOS", false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "l/r/c/lsr/rsr/lss/rss/lfe/lts/rts", false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "L/R/C/LFE/Lsr/Rsr/Lss/Rss/Lts/Rts", false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "L/R/C/LFE/Lss/Rss/Lsr/Rsr/Lts/Rts", true, { 0, 1, 2, 3, 6, 7, 4, 5, 8, 9 } },
        { "L/R/X", false, { 0, 1, 2 } },
        { "", false, { 0, 1 } },
        // More names than channels: the names beyond the last channel are not looked at.
        { "C/L/R", true, { 1, 0 } },
    };

    for (const auto& c : cases)
    {
        const int channels = (int) c.mapping.size();
        QLFileTransfer transfer (channels, channels);
        EXPECT_EQ (transfer.mapChannelLayout (c.layout), c.reorders) << c.layout;

        std::vector<int> mapping;
        for (auto output : transfer.getChannelMapping())
            mapping.push_back (output);
        EXPECT_EQ (mapping, c.mapping) << c.layout;
    }

    // The capture is created after the table's calls, so the message has to come from the single
    // call below. The names are logged with commas in place of the slashes.
    qltest::LogCapture log;
    QLFileTransfer transfer (6, 6);
    transfer.mapChannelLayout ("L/C/R/Ls/Rs/LFE");
    EXPECT_TRUE (log.contains ("Input Channel Layout:L,C,R,Ls,Rs,LFE"));
}

TEST (QLFileTransfer, TheLayoutMappingMovesTheAudioOfEachChannel)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("surround.wav");
    ASSERT_TRUE (writeNumberedChannels (file, 6));

    QLFileTransfer transfer (6, 6);
    transfer.addSourceFile (file.getFullPathName());
    ASSERT_TRUE (transfer.mapChannelLayout ("L/C/R/Ls/Rs/LFE"));
    transfer.prepare (qlChainBlock, 48000.0);
    transfer.readBlock (qlChainBlock);

    // Output order L R C LFE Ls Rs from the file's L C R Ls Rs LFE.
    const int fileChannelOfOutput[] = { 0, 2, 1, 5, 3, 4 };
    // The array is the inverse of the mapping the layout gives: input 5 maps to output 3, so
    // output 3 must carry file channel 5, whose value is 0.6.
    for (int output = 0; output < 6; ++output)
        EXPECT_NEAR (transfer.getOutputBuffer().getSample (output, 100), 0.1f * (float) (fileChannelOfOutput[output] + 1), 1e-4f)
            << "output " << output;
}

TEST (QLFileTransfer, RoutesTheChannelMapSumsToMonoAndFillsAStereoChainFromAMonoFile)
{
    qltest::TempFolder folder;
    const auto four = folder.child ("four.wav");
    ASSERT_TRUE (writeNumberedChannels (four, 4));

    // Channels 2 and 4 of a four-channel file as a stereo pair.
    QLFileTransfer routed (2, 4);
    routed.addSourceFile (four.getFullPathName());
    juce::BigInteger map;
    // Bits count from zero, and the lowest set bit feeds the first output: bit 1 brings 0.2 to the
    // left and bit 3 brings 0.4 to the right.
    map.setBit (1);
    map.setBit (3);
    routed.setChannelMap (map);
    routed.prepare (qlChainBlock, 48000.0);
    routed.readBlock (qlChainBlock);
    EXPECT_NEAR (routed.getOutputBuffer().getSample (0, 64), 0.2f, 1e-4f);
    EXPECT_NEAR (routed.getOutputBuffer().getSample (1, 64), 0.4f, 1e-4f);

    QLFileTransfer summed (2, 4);
    summed.addSourceFile (four.getFullPathName());
    summed.setSumToMono (true);
    summed.prepare (qlChainBlock, 48000.0);
    summed.readBlock (qlChainBlock);
    // 0.15 is the mean of the first two channels, (0.1 + 0.2) / 2. A mean over all four would give
    // 0.25.
    EXPECT_NEAR (summed.getOutputBuffer().getSample (0, 64), 0.15f, 1e-4f);
    EXPECT_NEAR (summed.getOutputBuffer().getSample (1, 64), 0.15f, 1e-4f);

    const auto mono = folder.child ("mono.wav");
    ASSERT_TRUE (writeNumberedChannels (mono, 1));
    QLFileTransfer stereo (2, 2);
    stereo.addSourceFile (mono.getFullPathName());
    stereo.prepare (qlChainBlock, 48000.0);
    stereo.readBlock (qlChainBlock);
    // The file's only channel has to reach both outputs at full level, neither halved nor left
    // silent on the right.
    EXPECT_NEAR (stereo.getOutputBuffer().getSample (0, 64), 0.1f, 1e-4f);
    EXPECT_NEAR (stereo.getOutputBuffer().getSample (1, 64), 0.1f, 1e-4f);

    // Mid 0.1, side 0.2 decode into left 0.3 and right -0.1.
    const auto midSide = folder.child ("ms.wav");
    ASSERT_TRUE (writeNumberedChannels (midSide, 2));
    QLFileTransfer decoded (2, 2);
    decoded.addSourceFile (midSide.getFullPathName());
    // Left is mid plus side and right is mid minus side, with no halving afterwards.
    decoded.setMidSideDecode (true);
    decoded.prepare (qlChainBlock, 48000.0);
    decoded.readBlock (qlChainBlock);
    EXPECT_NEAR (decoded.getOutputBuffer().getSample (0, 64), 0.3f, 1e-4f);
    EXPECT_NEAR (decoded.getOutputBuffer().getSample (1, 64), -0.1f, 1e-4f);
}

//==============================================================================
TEST (QLFileTransfer, AFadeLongerThanTheRangeStartsPartwayDownAndEndsAtZeroOnTheLastFrame)
{
    QLFileTransfer transfer (1, 1);
    transfer.addSourceBuffer (constantBuffer (1, 48000, 0.5f), 48000.0);
    transfer.setFadeOutLength (2.0f);   // 96000 frames over 48000
    transfer.prepare (qlChainBlock, 48000.0);
    const auto drained = drainTransfer (transfer);

    // An ASSERT, because the reads up to frame 47999 below would run past the buffer if fewer
    // frames had arrived.
    ASSERT_EQ (drained.realFrames, 48000);
    const auto* out = drained.audio.getReadPointer (0);
    EXPECT_NEAR (out[0], 0.25f, 1e-3f);   // half way down the ramp: 48000 of 96000 frames remain
    // One ramp step is 0.5 / 96000, about 0.000005, so the limit still allows a last frame a step
    // or so above zero.
    EXPECT_LT (out[47999], 1e-4f);
    EXPECT_GE (out[47999], 0.0f);
    // Compares one pair of neighbouring frames in every 997; equal values pass.
    for (int i = 1; i < 48000; i += 997)
        EXPECT_LE (out[i], out[i - 1]) << i;
}

TEST (QLFileTransfer, AShortFadeKeepsUnityUntilItsStartAndReachesZeroAtTheEnd)
{
    QLFileTransfer transfer (1, 1);
    transfer.addSourceBuffer (constantBuffer (1, 48000, 0.5f), 48000.0);
    transfer.setFadeOutLength (0.25f);   // the last 12000 frames
    transfer.prepare (qlChainBlock, 48000.0);
    const auto drained = drainTransfer (transfer);

    ASSERT_EQ (drained.realFrames, 48000);
    const auto* out = drained.audio.getReadPointer (0);
    // The fade starts at 48000 - 12000 = 36000, so this is the last frame before it and must be
    // untouched.
    EXPECT_FLOAT_EQ (out[35999], 0.5f);
    // Half way through the fade, 6000 of its 12000 frames remain, which gives 0.5 * 0.5.
    EXPECT_NEAR (out[42000], 0.25f, 1e-3f);
    EXPECT_LT (out[47999], 1e-4f);
}

TEST (QLFileTransfer, OutputLengthIsTheInputLengthOverTheSpeedAndRateRatio)
{
    struct Case
    {
        float speed;
        double targetRate;
        // Source frames divided by speed, times target rate over source rate: 48000 / 2 * 24000 /
        // 48000 = 12000 in the last row.
        juce::int64 frames;
    };
    const Case cases[] = { { 1.0f, 48000.0, 48000 }, { 2.0f, 48000.0, 24000 }, { 1.0f, 96000.0, 96000 }, { 2.0f, 24000.0, 12000 } };

    for (const auto& c : cases)
    {
        QLFileTransfer transfer (2, 2);
        transfer.addSourceBuffer (constantBuffer (2, 48000, 0.25f), 48000.0);
        transfer.setSpeedRatio (c.speed);
        transfer.prepare (qlChainBlock, c.targetRate);
        const auto drained = drainTransfer (transfer);
        // Rate conversion may round the length at its ends, so two frames either way are accepted.
        EXPECT_NEAR ((double) drained.realFrames, (double) c.frames, 2.0) << "speed " << c.speed << " to " << c.targetRate;
        EXPECT_FLOAT_EQ (transfer.getSpeedRatio(), c.speed);
    }
}

TEST (QLFileTransfer, TheRangeStartsAtTheStartPointStopsAtTheEndPointAndTheEndIsClamped)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("ramp.wav");
    // Each sample encodes its own frame number, so an output value tells which source frame it
    // came from. The divisor keeps the peak near 0.73, below full scale.
    ASSERT_TRUE (auditiontest::writeSound (file, 1, 48000.0, 24, 48000, [] (int, int i) { return (float) i / 65536.0f; }));

    QLFileTransfer transfer (1, 1);
    // With no source added, the lengths and the progress must all read as zero.
    EXPECT_EQ (transfer.getSourceLength(), 0);
    EXPECT_EQ (transfer.getTransferLength(), 0);
    EXPECT_EQ (transfer.getProgress(), 0.0f);
    transfer.addSourceFile (file.getFullPathName());
    EXPECT_EQ (transfer.getSourceLength(), 48000);
    EXPECT_EQ (transfer.getSourceSampleRate(), 48000);

    // The limit is the source length, so the source has to be added before the end offset can be
    // clamped to it.
    transfer.setEndOffset (1000000);
    EXPECT_EQ (transfer.getEndOffset(), 48000);
    transfer.setStartOffset (-5);
    EXPECT_EQ (transfer.getStartOffset(), 0);

    // The range is given both to the transfer, as offsets, and to its sources, as a seek with
    // start and end points. Its length is 36000 - 24000 = 12000.
    transfer.setStartOffset (24000);
    transfer.seekSources (24000);
    transfer.setSourcesStartPoint (24000);
    transfer.setEndOffset (36000);
    transfer.setSourcesEndPoint (36000);
    EXPECT_EQ (transfer.getTransferLength(), 12000);

    transfer.prepare (qlChainBlock, 48000.0);
    const auto drained = drainTransfer (transfer);
    EXPECT_EQ (drained.realFrames, 12000);
    EXPECT_NEAR (drained.audio.getSample (0, 0), 24000.0f / 65536.0f, 1e-4f);
    // The end point is exclusive: frame 35999 is the last one delivered.
    EXPECT_NEAR (drained.audio.getSample (0, 11999), 35999.0f / 65536.0f, 1e-4f);
    EXPECT_FLOAT_EQ (transfer.getProgress(), 1.0f);

    // Releasing empties the output buffer, so results have to be read or copied before this call.
    transfer.releaseResources();
    EXPECT_EQ (transfer.getOutputBuffer().getNumSamples(), 0);
}

//==============================================================================
TEST (QLFileTransfer, MissingSourcesThrowUnableToOpenFile)
{
    QLFileTransfer transfer (2, 2);
    // Passes only if the call throws a juce::String with this exact text. An exception of another
    // type is not caught here and fails the test.
    const auto expectUnableToOpen = [] (const std::function<void()>& add)
    {
        try
        {
            add();
            ADD_FAILURE() << "no exception";
        }
        catch (const juce::String& text)
        {
            EXPECT_EQ (text, "unable to open file");
        }
    };

    expectUnableToOpen ([&] { transfer.addSourceFile ("/nonexistent/folder/sound.wav"); });
    expectUnableToOpen ([&] { transfer.addSourceBuffer (std::shared_ptr<juce::AudioBuffer<float>>(), 48000.0); });
    expectUnableToOpen ([&] { transfer.addSourceBuffer (boost::shared_ptr<juce::AudioBuffer<float>>(), 48000.0); });
    expectUnableToOpen ([&] { transfer.addSourceBuffer (std::make_shared<juce::AudioBuffer<float>> (2, 0), 48000.0); });
    // None of the four failed calls may leave a source behind.
    EXPECT_EQ (transfer.getNumSources(), 0);
    EXPECT_TRUE (transfer.isFinished() == false);   // an empty split source never ends: the engine rejects it first
}

TEST (QLFileTransfer, OnlyTheFirstDecoderErrorOfATransferIsShown)
{
    QLRecordingAlertPresenter alerts;
    // Declared after the presenter it refers to, so it is destroyed first and never outlives it.
    const QLScopedAlertPresenter installed (alerts);
    qltest::TempFolder folder;
    const auto broken = folder.child ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF this is not a wave file at all"));

    QLFileTransfer transfer (2, 2);
    // Both attempts must throw: showing only the first error does not stop later ones from
    // reaching the caller.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW (transfer.addSourceFile (broken.getFullPathName()), juce::String);
    transfer.reportDecoderError ("a later decoder error");

    // Three errors have occurred by now, two from the file and one reported directly, yet only one
    // alert is expected.
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "ERROR");
    EXPECT_TRUE (alerts.alerts()[0].text.isNotEmpty());

    // Each transfer shows its own first error.
    QLFileTransfer another (1, 1);
    another.reportDecoderError ("its own error");
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].text, "its own error");
}

//==============================================================================
TEST (QLFileTransfer, ALoudTransferIsNeverSilencedByTheLoudspeakerProtection)
{
    qltest::LogCapture log;
    QLFileTransfer transfer (1, 1);
    // 700 blocks far above the protection's level: an audition would mute after 500.
    transfer.addSourceBuffer (constantBuffer (1, 700 * qlChainBlock, 20.0f), 48000.0);
    transfer.prepare (qlChainBlock, 48000.0);
    EXPECT_FALSE (transfer.getFinalSource()->processingOn);

    const auto drained = drainTransfer (transfer);
    ASSERT_EQ (drained.realFrames, 700 * qlChainBlock);
    EXPECT_FLOAT_EQ (drained.audio.getSample (0, drained.audio.getNumSamples() - 1), 20.0f);
    // The minimum over the whole output shows that no frame dropped below 20, which the last
    // sample alone could not.
    EXPECT_FLOAT_EQ (drained.audio.findMinMax (0, 0, drained.audio.getNumSamples()).getStart(), 20.0f);
    EXPECT_FALSE (log.contains ("Speaker Protection Used"));
}

TEST (QLFileTransfer, PlugInsInTheRackStageProcessTheChainAndReportTheirLatency)
{
    QLFileTransfer transfer (2, 2);
    transfer.addSourceBuffer (constantBuffer (1, 4800, 0.5f), 48000.0);   // mono: the rack still gets 2 inputs
    auto instance = boost::make_shared<QLTransferTestPlugIn>();
    auto& plugIn = *instance;
    // Starts the plug-in with a single input, so the count of 2 checked after prepare shows that
    // preparing the chain changed it.
    plugIn.setPlayConfigDetails (1, 2, 48000.0, qlChainBlock);
    ASSERT_NE (transfer.getRackSource(), nullptr);
    transfer.getRackSource()->setPlugIn (new QLVSTEffect (instance), 0, false);
    // The latency is available as soon as the plug-in is in its slot, before prepare.
    EXPECT_EQ (transfer.getRackSource()->getTotalLatencySamples(), 1000);

    transfer.prepare (qlChainBlock, 48000.0);
    EXPECT_EQ (plugIn.getTotalNumInputChannels(), 2);
    transfer.readBlock (qlChainBlock);
    EXPECT_FLOAT_EQ (transfer.getOutputBuffer().getSample (0, 10), 0.25f);
    EXPECT_FLOAT_EQ (transfer.getOutputBuffer().getSample (1, 10), 0.25f);

    // Bypass needs no new prepare: the latency drops to 0 at once, and the next block comes
    // through at 0.5 without the plug-in's gain.
    transfer.getRackSource()->setBypass (0, true);
    EXPECT_EQ (transfer.getRackSource()->getTotalLatencySamples(), 0);
    transfer.readBlock (qlChainBlock);
    EXPECT_FLOAT_EQ (transfer.getOutputBuffer().getSample (0, 10), 0.5f);
}

TEST (QLFileTransfer, OutputChannelsAreTheFirstProcessingChannels)
{
    // The output count comes first and the processing count second: three channels are processed
    // and one is delivered.
    QLFileTransfer transfer (1, 3);
    EXPECT_EQ (transfer.getNumOutputChannels(), 1);
    EXPECT_EQ (transfer.getNumProcessingChannels(), 3);

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (3, 2048);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (buffer->getWritePointer (c), 0.1f * (float) (c + 1), 2048);
    transfer.addSourceBuffer (buffer, 44100.0);
    EXPECT_EQ (transfer.getSourceSampleRate(), 44100);
    transfer.prepare (256, 44100.0);
    transfer.readBlock (256);
    EXPECT_EQ (transfer.getOutputBuffer().getNumChannels(), 1);
    EXPECT_EQ (transfer.getOutputBuffer().getNumSamples(), 256);
    // The value of channel 0 alone; a mix with the 0.2 and 0.3 of the other two channels would not
    // match.
    EXPECT_NEAR (transfer.getOutputBuffer().getSample (0, 5), 0.1f, 1e-6f);
    EXPECT_EQ (transfer.getLastBlockLength(), 256);
    EXPECT_EQ (transfer.getLastBlockLength(), 0);   // reading the count resets it
}
