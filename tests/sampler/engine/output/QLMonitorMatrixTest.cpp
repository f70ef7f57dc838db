/*
 * Feeds the matrix from a source whose channel values name the channel, so a rendered sample shows
 * which sources were summed and at what gain. Settings are changed between renders of one matrix,
 * after prepareToPlay, to cover routing, volume, mute, reverse, mid/side decoding and the map from
 * legs to active outputs. The last test drives the speaker protection directly, counting loud and
 * quiet blocks.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/output/QLMonitorMatrix.h"
#include "sampler/engine/output/SpeakerProtection.h"

#include <functional>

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
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), (float) (c + 1), info.numSamples);
    }
};

// Renders into a cleared 64-sample buffer, so an output that no leg reaches reads exactly 0.
juce::AudioBuffer<float> renderMatrix (QLMonitorMatrix& matrix, int outputs)
{
    juce::AudioBuffer<float> out (outputs, 64);
    out.clear();
    matrix.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 64));
    return out;
}
}

TEST (QLMonitorMatrix, EachOutputSumsItsLegsSourcesAtTheFourthPowerOfTheLegVolume)
{
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.prepareToPlay (64, 48000.0);

    // Fresh: the first two sources pass unchanged, legs 2-24 have no output to feed.
    auto identity = renderMatrix (matrix, 2);
    EXPECT_EQ (identity.getSample (0, 10), 1.0f);
    EXPECT_EQ (identity.getSample (1, 10), 2.0f);

    matrix.settings.legs[0].volume = 0.5f;
    // 0.5 to the fourth power is 0.0625, times the 1 held by source 0.
    EXPECT_EQ (renderMatrix (matrix, 2).getSample (0, 3), 0.0625f);

    // Source 3 alone, on legs 0 and 1.
    matrix.settings.clearRoutes();
    matrix.settings.setRoute (0, 3);
    matrix.settings.setRoute (1, 3);
    auto solo = renderMatrix (matrix, 4);
    EXPECT_EQ (solo.getSample (0, 5), 4.0f);
    EXPECT_EQ (solo.getSample (1, 5), 4.0f);
    EXPECT_EQ (solo.getMagnitude (2, 0, 64), 0.0f);
    EXPECT_EQ (solo.getMagnitude (3, 0, 64), 0.0f);

    // A muted leg adds nothing at any volume; two sources on one leg add up.
    matrix.settings.setRoute (1, 2);
    matrix.settings.legs[1].volume = 2.0f;
    // setRoute adds to a leg instead of replacing its sources: leg 1 still carries source 3 (value
    // 4) beside source 2 (value 3). Volume 2 gives a gain of 16, so the sum is 16 x 7 = 112.
    EXPECT_EQ (renderMatrix (matrix, 2).getSample (1, 5), 16.0f * (4.0f + 3.0f));
    matrix.settings.legs[1].muted = true;
    EXPECT_EQ (renderMatrix (matrix, 2).getMagnitude (1, 0, 64), 0.0f);

    // reset() also undoes the volume, mute and routes set above, which leaves reverse as the only
    // difference from a fresh matrix.
    matrix.settings.reset();
    matrix.settings.reverse = true;
    auto reversed = renderMatrix (matrix, 2);
    EXPECT_EQ (reversed.getSample (0, 0), 2.0f);
    EXPECT_EQ (reversed.getSample (1, 0), 1.0f);
}

TEST (QLMonitorMatrix, DecodesMidSideOnlyWithTheIdentity)
{
    QLChannelNumberTestSource input;   // mid 1, side 2
    QLMonitorMatrix matrix (&input);
    matrix.prepareToPlay (64, 48000.0);
    matrix.decodeMS = true;

    auto decoded = renderMatrix (matrix, 4);
    // Mid plus side is 1 + 2 and mid minus side is 1 - 2, with no scaling. Sources 2 and 3 hold 3
    // and 4, so the zeros below show that decoding passes only the first pair.
    EXPECT_EQ (decoded.getSample (0, 0), 3.0f);
    EXPECT_EQ (decoded.getSample (1, 0), -1.0f);
    EXPECT_EQ (decoded.getMagnitude (2, 0, 64), 0.0f);
    EXPECT_EQ (decoded.getMagnitude (3, 0, 64), 0.0f);

    struct Departure { const char* what; std::function<void (QLMonitorMatrixSettings&)> apply; };
    // Each case leaves the identity by one setting while decodeMS stays on. Leg 5 has no output in
    // a two-channel buffer, yet muting it is enough to stop the decoding.
    const Departure departures[] = {
        { "mute", [] (QLMonitorMatrixSettings& s) { s.legs[5].muted = true; } },
        { "volume", [] (QLMonitorMatrixSettings& s) { s.legs[0].volume = 0.99f; } },
        { "reverse", [] (QLMonitorMatrixSettings& s) { s.reverse = true; } },
    };
    for (const auto& d : departures)
    {
        matrix.settings.reset();
        d.apply (matrix.settings);
        auto plain = renderMatrix (matrix, 2);
        EXPECT_GT (plain.getSample (0, 0), 0.0f) << d.what;
        EXPECT_GT (plain.getSample (1, 0), 0.0f) << d.what;   // no difference channel
    }
}

TEST (QLMonitorMatrix, TheChannelMapSendsLegsToTheActiveOutputsUntilRelease)
{
    qltest::LogCapture log;
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.useChannelMap = true;
    matrix.prepareToPlay (64, 48000.0);

    // No map yet: every leg is dropped.
    EXPECT_EQ (renderMatrix (matrix, 2).getMagnitude (0, 64), 0.0f);

    juce::BigInteger outputs;
    outputs.setBit (2);
    outputs.setBit (3);
    // Active outputs take consecutive buffer channels: bit 2 becomes channel 0 and bit 3 channel
    // 1. Legs 2 and 3 therefore arrive with 3 and 4, while leg 0, whose output is inactive, maps
    // to -1.
    matrix.setActiveOutputs (outputs);
    auto mapped = renderMatrix (matrix, 2);
    EXPECT_EQ (mapped.getSample (0, 5), 3.0f);
    EXPECT_EQ (mapped.getSample (1, 5), 4.0f);
    EXPECT_EQ (matrix.getMappedOutput (0), -1);
    EXPECT_EQ (matrix.getMappedOutput (3), 1);

    // A mapped output beyond the buffer is skipped and reported.
    auto narrow = renderMatrix (matrix, 1);
    EXPECT_EQ (narrow.getSample (0, 5), 3.0f);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);

    matrix.releaseResources();
    // releaseResources empties the map, so the outputs must be given again before anything sounds;
    // a new prepareToPlay is not needed for that.
    EXPECT_EQ (renderMatrix (matrix, 2).getMagnitude (0, 64), 0.0f);
    matrix.setActiveOutputs (outputs);
    EXPECT_EQ (renderMatrix (matrix, 2).getSample (1, 5), 4.0f);

    // An empty set given to an empty map is reported.
    matrix.releaseResources();
    matrix.setActiveOutputs (juce::BigInteger());
    // The count runs over the whole test: one from the narrow buffer and one from the empty set.
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
}

TEST (QLMonitorMatrix, ABlockLongerThanTheWorkBufferIsRenderedWholeAndANullSourceGivesSilence)
{
    QLChannelNumberTestSource input;
    QLMonitorMatrix matrix (&input);
    matrix.prepareToPlay (16, 48000.0);   // work buffer of 32 samples

    juce::AudioBuffer<float> out (2, 100);
    out.clear();
    {
        qltest::LogCapture log;
        matrix.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 100));
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.getSample (1, i), 2.0f) << i;

    qltest::LogCapture log;
    QLMonitorMatrix orphan (nullptr);
    orphan.prepareToPlay (64, 48000.0);
    // Makes sure the buffer holds signal, so zeros afterwards prove that a null source writes
    // silence over the range instead of leaving it alone.
    out.applyGain (3.0f);
    orphan.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 64));
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    EXPECT_GE (qlsamplertest::countAssertions (log), 2);
}

TEST (SpeakerProtection, EngagesAfter500LoudBlocksAndEndsAfter101QuietOnes)
{
    qltest::LogCapture log;
    SpeakerProtection protection;
    protection.reset();
    juce::AudioBuffer<float> block (1, 256);
    // Reports whether the last block came back silent. The block is refilled each time because
    // process() clears it in place. At level 0 the answer is true either way, so those runs need
    // the engaged flag and the log to tell the states apart.
    auto run = [&] (float level, int blocks)
    {
        bool cleared = false;
        for (int i = 0; i < blocks; ++i)
        {
            juce::FloatVectorOperations::fill (block.getWritePointer (0), level, 256);
            protection.process (block);
            cleared = block.getMagnitude (0, 0, 256) == 0.0f;
        }
        return cleared;
    };

    EXPECT_FALSE (run (20.0f, 499));
    EXPECT_FALSE (protection.engaged);
    EXPECT_TRUE (run (20.0f, 1));
    EXPECT_TRUE (protection.engaged);
    EXPECT_TRUE (log.contains ("Speaker Protection Used"));

    EXPECT_TRUE (run (0.00005f, 60));
    // 0.001 is too loud to count as quiet. Had the 60 blocks before it still counted, the 100
    // after it would have passed 101 and ended the protection.
    EXPECT_TRUE (run (0.001f, 1));   // restarts the quiet count
    EXPECT_TRUE (run (0.0f, 100));
    EXPECT_TRUE (protection.engaged);
    EXPECT_FALSE (log.contains ("unmuting speaker protection"));
    EXPECT_TRUE (run (0.0f, 1));     // the block that ends protection is still silent
    EXPECT_FALSE (protection.engaged);
    EXPECT_TRUE (log.contains ("unmuting speaker protection"));

    // The countdown stays at 101: re-engaging takes 101 loud blocks.
    EXPECT_FALSE (run (20.0f, 100));
    EXPECT_TRUE (run (20.0f, 1));
    EXPECT_TRUE (protection.engaged);
}
