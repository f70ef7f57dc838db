#include "AuditionTestSupport.h"

#include "audition/chain/BufferedReader.h"
#include "audition/chain/FadeAudioSource.h"
#include "audition/chain/SampleRateProcessor.h"

#include <soxr.h>

#include <cmath>
#include <vector>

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

namespace
{
/** Channel c: a sine of its own frequency over a little noise, so that a channel moved, dropped
    or shifted by a frame shows. */
float testSample (int channel, juce::int64 frame)
{
    const auto noise = (float) (((frame * 7919 + channel * 104729) % 2003) - 1001) / 100000.0f;
    return 0.4f * std::sin ((float) frame * 0.0123f * (float) (channel + 1)) + noise;
}

class QLTestChannelsSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, testSample (c, frame + i));
        frame += info.numSamples;
    }
    juce::int64 frame = 0;
};

/** What soxr itself makes of the first `converted` channels of the source (the others fed as
    silence), with the converter's recipe for libsamplerate's fastest sinc, interleaved. */
std::vector<float> soxrReference (int channels, int converted, double inputPerOutput, int outputFrames)
{
    const auto quality = soxr_quality_spec (SOXR_LSR2Q, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    auto* state = soxr_create (0.0, 0.0, (unsigned) channels, &error, nullptr, &quality, &runtime);
    soxr_set_io_ratio (state, inputPerOutput, 0);

    std::vector<float> out ((size_t) (outputFrames * channels)), in ((size_t) (512 * channels));
    size_t made = 0;
    for (juce::int64 frame = 0; (int) made < outputFrames; frame += 512)
    {
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < channels; ++c)
                in[(size_t) (i * channels + c)] = c < converted ? testSample (c, frame + i) : 0.0f;
        size_t fed = 0;
        while (fed < 512 && (int) made < outputFrames)
        {
            size_t used = 0, generated = 0;
            soxr_process (state, in.data() + fed * (size_t) channels, 512 - fed, &used,
                          out.data() + made * (size_t) channels, (size_t) outputFrames - made, &generated);
            fed += used;
            made += generated;
            if (used == 0 && generated == 0)
                break;
        }
    }
    soxr_delete (state);
    return out;
}
}

TEST (SampleRateProcessor, ConvertedBlocksAreTheConvertersOwnOutputSampleForSample)
{
    // Converter channels, the caller's channels, output frames per input frame.
    const struct { int channels, bufferChannels; double outputPerInput; } cases[] = {
        { 6, 6, 0.5 },              // 96 to 48 kHz, as a 6-channel transfer
        { 2, 2, 48000.0 / 44100.0 },
        { 1, 1, 48000.0 / 96000.0 },
        { 3, 3, 2.0 },
        { 8, 8, 48000.0 / 44100.0 },
        { 6, 4, 0.5 },              // fewer channels asked for than converted: the rest fed silent
        { 2, 5, 0.5 },              // more: the others silent
    };
    // Past several of the chunks the converter's own threads read ahead in.
    constexpr int frames = 40000, start = 13, block = 512;

    // On the caller's thread block by block, and on threads of its own (one of them; a thread
    // a channel or two; more asked for than there are channels): the same samples.
    for (const int threads : { 0, 1, 2, 3 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels into " + juce::String (c.bufferChannels) + " at " + juce::String (c.outputPerInput)
                      + " on " + juce::String (threads) + " threads");
        QLTestChannelsSource input;
        SampleRateProcessor processor (&input, false, c.channels, 2);
        const int converted = juce::jmin (c.channels, c.bufferChannels);
        const auto speed = (float) (1.0 / c.outputPerInput);
        const auto expected = soxrReference (c.channels, converted, 1.0 / SampleRateProcessor::ratioForSpeed (speed), frames);
        processor.setConverterThreads (threads);
        processor.setSpeed (speed);
        processor.prepareToPlay (block, 48000.0);
        ASSERT_EQ (processor.getConverterThreadsInUse(), juce::jmin (threads, c.channels));
        // Blocks placed after a start offset in a buffer that holds other sound: every sample of
        // the block region is written or cleared, nothing outside it touched.
        juce::AudioBuffer<float> scratch (c.bufferChannels, start + block + 3);
        for (int done = 0; done < frames; done += block)
        {
            const int n = juce::jmin (block, frames - done);
            for (int ch = 0; ch < c.bufferChannels; ++ch)
                juce::FloatVectorOperations::fill (scratch.getWritePointer (ch), 9.0f, scratch.getNumSamples());
            processor.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, start, n));

            for (int ch = 0; ch < c.bufferChannels; ++ch)
            {
                ASSERT_EQ (scratch.getSample (ch, start - 1), 9.0f);
                ASSERT_EQ (scratch.getSample (ch, start + n), 9.0f);
                for (int i = 0; i < n; ++i)
                {
                    const float want = ch < converted ? expected[(size_t) ((done + i) * c.channels + ch)] : 0.0f;
                    ASSERT_EQ (scratch.getSample (ch, start + i), want) << "channel " << ch << " frame " << done + i;
                }
            }
        }
    }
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
// converter was first set for, nor where it first leaves speed 1 (played straight through
// until then). A sine of amplitude A and frequency f changes its slope by at most
// A (2 pi f / rate)^2 a frame; a gap or a restarted converter changes it by far more.
TEST (SampleRateProcessor, APitchSweepInVariableRateModeHasNoDiscontinuity)
{
    struct Case { const char* name; float from; int heldBlocks; int block; };
    const Case cases[] = { { "from 0.9", 0.9f, 0, 512 },
                           { "held at 1, then raised", 1.0f, 40, 512 },
                           { "held at 1 in blocks shorter than the cross-fade", 1.0f, 320, 64 },
                           { "held at 1 in blocks longer than the cross-fade", 1.0f, 30, 700 } };
    for (const auto& sweep : cases)
    {
        QLTestSineSource input;
        SampleRateProcessor processor (&input, false, 2, 2);
        processor.setVariableRate (true);
        processor.setSpeed (sweep.from);
        processor.prepareToPlay (sweep.block, 48000.0);

        const int blocks = 400 * 512 / sweep.block;
        juce::AudioBuffer<float> out (2, blocks * sweep.block);
        for (int b = 0; b < blocks; ++b)
        {
            const int step = juce::jmax (0, b - sweep.heldBlocks);
            processor.setSpeed (sweep.from + (1.9f - sweep.from) * (float) step / (float) (blocks - sweep.heldBlocks));
            juce::AudioSourceChannelInfo info (&out, b * sweep.block, sweep.block);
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
        EXPECT_LT (worst, 2.0 * limit) << sweep.name << ": at frame " << worstAt;
        EXPECT_GT (out.getMagnitude (0, out.getNumSamples() - 4096, 4096), 0.45f) << sweep.name;
        if (sweep.heldBlocks > 0)   // untouched at 1 until the first change
            EXPECT_EQ (out.getSample (0, 10000), (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 500.0 * 10000.0 / 48000.0))) << sweep.name;
    }
}
