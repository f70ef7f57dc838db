#include "AuditionTestSupport.h"

#include "audition/chain/BufferedReader.h"
#include "audition/chain/FadeAudioSource.h"
#include "audition/chain/SampleRateProcessor.h"

#include <cmath>

namespace
{
/** A source of constant value per channel (channel c gives c + 1) or of a running index. */
class QLTestLevelSource : public juce::AudioSource
{
public:
    explicit QLTestLevelSource (bool ramp = false) : ramp (ramp) {}
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, ramp ? (float) ((counter + i) % 1000) / 1000.0f : 1.0f);
        counter += info.numSamples;
    }
    bool ramp;
    int counter = 0;
};

/** A 500 Hz sine at 48 kHz, its phase running on across blocks. */
class QLTestSineSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 500.0 * (double) (frame + i) / 48000.0));
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample (c, info.startSample + i, value);
        }
        frame += info.numSamples;
    }
    juce::int64 frame = 0;
};
}

TEST (SampleRateProcessor, RatioIsTheInverseSpeedLimitedToAFactorOf256)
{
    struct Case { float speed; double ratio; };
    const Case cases[] = { { 0.001f, 256.0 }, { 1000.0f, 1.0 / 256.0 }, { 2.0f, 0.5 }, { 0.91875f, 1.0 / 0.91875 } };
    for (const auto& c : cases)
        EXPECT_NEAR (SampleRateProcessor::ratioForSpeed (c.speed), c.ratio, 1e-6) << c.speed;
}

TEST (SampleRateProcessor, SpeedOneBypassesTheConverterSampleForSample)
{
    QLTestLevelSource direct (true), converted (true);
    SampleRateProcessor processor (&converted, false, 2, 2);
    processor.prepareToPlay (512, 48000.0);
    const auto expected = auditiontest::render (direct, 2, 4096);
    const auto actual = auditiontest::render (processor, 2, 4096);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i));
}

TEST (SampleRateProcessor, ConvertsItsChannelsAndLeavesTheOthersSilent)
{
    QLTestLevelSource input;
    SampleRateProcessor processor (&input, false, 20, 2);
    processor.setNumChannels (2);   // a mono source is converted as two channels
    processor.setSpeed (0.91875f);  // 44.1 kHz on a 48 kHz output
    processor.prepareToPlay (512, 48000.0);

    auto out = auditiontest::render (processor, 4, 8192);
    // After the converter's start-up the converted channels carry the level, the others nothing.
    EXPECT_NEAR (out.getSample (0, 6000), 1.0f, 0.01f);
    EXPECT_NEAR (out.getSample (1, 6000), 1.0f, 0.01f);
    EXPECT_EQ (out.getMagnitude (2, 0, 8192), 0.0f);
    EXPECT_EQ (out.getMagnitude (3, 0, 8192), 0.0f);
    // Speed below 1 consumes fewer input frames than it produces.
    EXPECT_LT (input.counter, 8192);
}

TEST (FadeAudioSource, RampsFromItsProgressToZeroOverTheRestOfTheLength)
{
    QLTestLevelSource input;
    FadeAudioSource fade (&input);
    fade.prepareToPlay (512, 48000.0);
    fade.arm (96000, 48000, 0);

    auto out = auditiontest::render (fade, 1, 49152);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 24000), 0.25f, 1e-3f);
    // Each block's ramp ends at its gain clamped to 0, so the block holding the end reaches 0
    // at its own end.
    EXPECT_LT (out.getSample (0, 47999), 2e-3f);
    EXPECT_EQ (out.getMagnitude (0, 48128, 1024), 0.0f);

    fade.prepareToPlay (512, 48000.0);   // a new play disarms it
    auto again = auditiontest::render (fade, 1, 512);
    EXPECT_EQ (again.getSample (0, 100), 1.0f);
}

TEST (FadeAudioSource, ADelayLeavesTheStartOfTheBlockUntouched)
{
    QLTestLevelSource input;
    FadeAudioSource fade (&input);
    fade.prepareToPlay (512, 48000.0);
    fade.arm (212, 0, 300);

    auto out = auditiontest::render (fade, 2, 512);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (out.getMagnitude (c, 0, 300), 1.0f);
        EXPECT_EQ (out.getSample (c, 299), 1.0f);
        EXPECT_NEAR (out.getSample (c, 300), 1.0f, 1e-6f);
        EXPECT_LT (out.getSample (c, 511), 0.01f);
    }
    EXPECT_EQ (fade.progress.load(), 212);
    EXPECT_EQ (fade.delay.load(), 0);
}

TEST (BufferedReader, ResumingAReaderWhoseThreadNeverStartedReturnsAtOnce)
{
    BufferedReader reader;
    reader.setPaused (true);
    reader.setPaused (false);
    EXPECT_FALSE (reader.isThreadRunning());
}

// Audition's pitch moves while the sound plays: a sweep through and above speed 1 comes out as
// a sine whose frequency glides, with no gap or jump where the speed rises past what the
// converter was first set for. A sine of amplitude A and frequency f changes its slope by at
// most A (2 pi f / rate)^2 a frame; a gap or a restarted converter changes it by far more.
TEST (SampleRateProcessor, APitchSweepInVariableRateModeHasNoDiscontinuity)
{
    QLTestSineSource input;
    SampleRateProcessor processor (&input, false, 2, 2);
    processor.setVariableRate (true);
    processor.setSpeed (0.9f);
    processor.prepareToPlay (512, 48000.0);

    const int blocks = 400;
    juce::AudioBuffer<float> out (2, blocks * 512);
    for (int b = 0; b < blocks; ++b)
    {
        processor.setSpeed (0.9f + 1.0f * (float) b / (float) blocks);   // 0.9 up to 1.9
        juce::AudioSourceChannelInfo info (&out, b * 512, 512);
        processor.getNextAudioBlock (info);
    }

    const double limit = 0.5 * std::pow (juce::MathConstants<double>::twoPi * 500.0 * 1.9 / 48000.0, 2.0);
    double worst = 0.0;
    int worstAt = -1;
    for (int i = 4096; i < out.getNumSamples(); ++i)   // past the converter's start-up
    {
        const double bend = std::abs ((double) out.getSample (0, i) - 2.0 * out.getSample (0, i - 1) + out.getSample (0, i - 2));
        if (bend > worst)
            worst = bend, worstAt = i;
    }
    EXPECT_LT (worst, 2.0 * limit) << "at frame " << worstAt;
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples() - 4096, 4096), 0.45f);
}
