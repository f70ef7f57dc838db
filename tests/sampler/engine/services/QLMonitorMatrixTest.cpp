/*
 * Drives the monitor matrix and the positionable buffer source with inputs whose sample values
 * identify their origin. The test input writes c + 1 into channel c, so an output sample tells
 * which channels were mixed into it and at what gain. The render helper sets the number of outputs
 * by the size of its buffer and returns one block of 64 samples. Settings are changed between
 * renders on the same matrix, so each later expectation builds on the routes and switches left by
 * the steps before it.
 */
#include "QLTestSupport.h"

#include "sampler/engine/services/QLMonitorMatrix.h"
#include "sampler/engine/services/QLSampleBufferPositionableAudioSource.h"

namespace
{
/** Channel c of every block holds c + 1. */
class QLChannelNumberTestSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Fills every channel of the buffer it is handed, but only the requested span of samples,
        // so the matrix decides how many numbered channels it pulls.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), (float) (c + 1), info.numSamples);
    }
};

juce::AudioBuffer<float> renderMatrix (QLMonitorMatrix& matrix, int outputs)
{
    juce::AudioBuffer<float> out (outputs, 64);
    // A new JUCE buffer holds undefined samples, so it starts from silence; an output the matrix
    // leaves alone then reads 0.
    out.clear();
    matrix.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 64));
    return out;
}
}

TEST (QLMonitorMatrix, EachOutputSumsItsLegsSourcesAtTheLegVolume)
{
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.setNumInputChannels (4);
    matrix.prepareToPlay (64, 48000.0);

    auto identity = renderMatrix (matrix, 2);
    EXPECT_EQ (identity.getSample (0, 10), 1.0f);
    EXPECT_EQ (identity.getSample (1, 10), 2.0f);

    // Without this, the identity routes would remain and be summed with the new ones.
    matrix.settings.clearRoutes();
    matrix.settings.setRoute (0, 2);
    matrix.settings.setRoute (0, 3);
    matrix.settings.legs[0].volume = 0.5f;
    matrix.settings.setRoute (1, 0);
    // The leg has a valid source, channel 0, which would give 1.0; only the mute explains the
    // silence checked below.
    matrix.settings.legs[1].muted = true;
    auto routed = renderMatrix (matrix, 3);
    // Sources 2 and 3 carry 3 and 4, so the leg gives 0.5 * 7 = 3.5, which a float holds exactly.
    EXPECT_EQ (routed.getSample (0, 5), 0.5f * (3.0f + 4.0f));
    EXPECT_EQ (routed.getSample (1, 5), 0.0f);
    EXPECT_EQ (routed.getSample (2, 5), 0.0f);   // leg 2 has no source now

    matrix.settings.setRoute (9, 7);   // a source the sound does not have gives nothing
    EXPECT_EQ (renderMatrix (matrix, 10).getMagnitude (9, 0, 64), 0.0f);
}

TEST (QLMonitorMatrix, ReverseAndSumDifferenceSwitches)
{
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.prepareToPlay (64, 48000.0);

    matrix.sumDifferenceDecode = true;
    auto summed = renderMatrix (matrix, 2);
    // Channels 0 and 1 carry 1 and 2: the first output is their sum, 1 + 2 = 3, the second their
    // difference, 1 - 2 = -1.
    EXPECT_EQ (summed.getSample (0, 0), 3.0f);
    EXPECT_EQ (summed.getSample (1, 0), -1.0f);

    // Only on the identity routing.
    matrix.settings.reverse = true;
    // The decode switch is still on. Plain swapped channels, 2 and 1, show that reversing leaves
    // the pair undecoded.
    auto reversed = renderMatrix (matrix, 2);
    EXPECT_EQ (reversed.getSample (0, 0), 2.0f);
    EXPECT_EQ (reversed.getSample (1, 0), 1.0f);
}

TEST (QLSampleBufferPositionableAudioSource, PlaysFromThePositionAndIsSilentPastTheEnd)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    for (int i = 0; i < 100; ++i)
        buffer->setSample (0, i, (float) i);
    QLSampleBufferPositionableAudioSource source (buffer);
    // Ten of the 100 samples remain, half of the block of 20 requested below.
    source.setNextReadPosition (90);

    juce::AudioBuffer<float> out (2, 20);
    // The block is not cleared beforehand, so the source itself has to write the silence after its
    // last sample.
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 20));
    EXPECT_EQ (out.getSample (0, 0), 90.0f);
    EXPECT_EQ (out.getSample (1, 9), 99.0f);   // a mono buffer feeds both channels
    EXPECT_EQ (out.getMagnitude (0, 10, 10), 0.0f);
    // The position stops at the buffer's length instead of moving on by the whole block to 110.
    EXPECT_EQ (source.getNextReadPosition(), 100);
    source.setNextReadPosition (500);
    EXPECT_EQ (source.getNextReadPosition(), 100);
}

TEST (QLMonitorMatrix, TransferRoutingFeedsOutputsFromTheChannelMapAndIgnoresTheLegs)
{
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.setNumInputChannels (6);
    // If the legs still applied, output 0 would give 0.25 instead of 1.
    matrix.settings.legs[0].volume = 0.25f;   // the legs' volumes are audition settings
    matrix.setTransferRouting (true);
    matrix.prepareToPlay (64, 48000.0);

    // Before a map is given, output j takes channel j.
    auto straight = renderMatrix (matrix, 3);
    EXPECT_EQ (straight.getSample (0, 5), 1.0f);
    EXPECT_EQ (straight.getSample (2, 5), 3.0f);

    // The set bits are counted from the lowest: output j takes the channel of the j-th set bit.
    // With bits 1 and 4, output 0 gets channel 1 (value 2) and output 1 gets channel 4 (value 5).
    juce::BigInteger map;
    map.setBit (1);
    map.setBit (4);
    matrix.setChannelMap (map);
    auto routed = renderMatrix (matrix, 3);
    EXPECT_EQ (routed.getSample (0, 5), 2.0f);
    EXPECT_EQ (routed.getSample (1, 5), 5.0f);
    EXPECT_EQ (routed.getSample (2, 5), 0.0f);   // no third bit: silence
    EXPECT_EQ (matrix.getMappedChannel (1), 4);
    // An output without a set bit of its own reports -1 instead of a channel.
    EXPECT_EQ (matrix.getMappedChannel (2), -1);

    // A channel the input does not carry gives silence.
    juce::BigInteger beyond;
    beyond.setBit (7);
    matrix.setChannelMap (beyond);
    EXPECT_EQ (renderMatrix (matrix, 1).getSample (0, 5), 0.0f);
}

TEST (QLMonitorMatrix, TransferRoutingDecodesMidSideOnlyWithIdentitySettings)
{
    QLChannelNumberTestSource input;   // mid 1, side 2
    QLMonitorMatrix matrix (&input);
    matrix.setNumInputChannels (2);
    matrix.setTransferRouting (true);
    matrix.sumDifferenceDecode = true;
    matrix.prepareToPlay (64, 48000.0);

    auto decoded = renderMatrix (matrix, 2);
    EXPECT_EQ (decoded.getSample (0, 3), 3.0f);
    EXPECT_EQ (decoded.getSample (1, 3), -1.0f);

    // The extra route is not mixed in transfer routing, yet it ends the decoding: output 0 falls
    // from 1 + 2 = 3 back to channel 0 alone, which is 1.
    matrix.settings.setRoute (0, 1);   // no longer the identity
    auto plain = renderMatrix (matrix, 2);
    EXPECT_EQ (plain.getSample (0, 3), 1.0f);
    EXPECT_EQ (plain.getSample (1, 3), 2.0f);
}
