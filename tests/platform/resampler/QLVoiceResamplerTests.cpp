/*
 * Checks a resampler that is fed input samples one by one and asked for output one by one, the way
 * a voice plays a sound at changing speed. Generated sines and ramps go through one shared read
 * loop, and the output is then compared with what the read position predicts: its frequency, its
 * exact values on a ramp, or its phase. That loop sets the rates, asks how many samples are
 * needed, pushes them and only then produces.
 */
#include "QLTestSupport.h"

#include "platform/resampler/QLVoiceResampler.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

std::vector<float> sine (double hz, double rate, int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) std::sin (2.0 * pi * hz * i / rate);
    return v;
}

/** Reads the input at the given speeds (one per output sample) as a voice's read head does. */
std::vector<float> readAt (QLVoiceResampler& r, const std::vector<float>& input, double rate,
                           const std::vector<double>& speeds, size_t* consumed = nullptr)
{
    std::vector<float> out;
    size_t next = 0;
    for (double s : speeds)
    {
        // Speed is expressed as a lower output rate: 2.0 at 48000 gives 24000, so a 1000 Hz sine
        // comes out at 2000 Hz when played at 48000.
        r.setRates (rate, rate / s);
        const int needed = r.getInputSamplesNeeded();
        // Past the end of the input silence is pushed and next stays put, so consumed counts real
        // input samples only.
        for (int k = 0; k < needed; ++k)
            r.pushSample (next < input.size() ? input[next++] : 0.0f);
        float y = 0.0f;
        EXPECT_EQ (r.produce (y), 1);
        out.push_back (y);
    }
    if (consumed != nullptr)
        *consumed = next;
    return out;
}

/** Magnitude of one frequency in a signal (a single DFT bin). */
double magnitudeAt (const std::vector<float>& x, double hz, double rate, size_t from)
{
    // Sine and cosine sums together make the result independent of phase, and starting at from
    // leaves out the resampler's first outputs.
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        re += x[i] * std::cos (2.0 * pi * hz * (double) i / rate);
        im -= x[i] * std::sin (2.0 * pi * hz * (double) i / rate);
    }
    return std::sqrt (re * re + im * im) / (double) (x.size() - from);
}
}

TEST (QLVoiceResampler, ASineReadAtHalfNormalAndDoubleSpeedChangesItsFrequencyAccordingly)
{
    const auto input = sine (1000.0, 48000.0, 200000);
    for (const double speed : { 0.5, 1.0, 2.0 })
    {
        QLVoiceResampler r;
        const auto out = readAt (r, input, 48000.0, std::vector<double> (48000, speed));
        const double expected = 1000.0 * speed;
        const double at = magnitudeAt (out, expected, 48000.0, 100);
        EXPECT_GT (at, 0.45) << speed;    // a unit sine has 0.5 in its bin
        EXPECT_LT (magnitudeAt (out, expected * 1.1, 48000.0, 100), 0.02) << speed;
        EXPECT_EQ (r.isFiltering(), speed > 1.0);
    }
}

TEST (QLVoiceResampler, ItStartsAtTheResetFractionAndProducesExactlyOneSampleAtATime)
{
    std::vector<float> ramp (64);
    for (int i = 0; i < 64; ++i)
        ramp[(size_t) i] = (float) i;
    QLVoiceResampler r;
    r.reset (0.25);
    r.setRates (48000.0, 48000.0);
    EXPECT_EQ (r.getInputSamplesNeeded(), 3);
    float y = -1.0f;
    EXPECT_EQ (r.produce (y), 0);   // not enough input yet
    // The same three samples are still needed here: the refused produce must not have moved the
    // read position, or the second value would not be 1.25.
    const auto out = readAt (r, ramp, 48000.0, { 1.0, 1.0, 1.0 });
    EXPECT_NEAR (out[0], 0.25f, 0.1f);   // before the first input the history is silence
    EXPECT_GT (out[0], 0.0f);
    EXPECT_NEAR (out[1], 1.25f, 1e-6f);
    EXPECT_NEAR (out[2], 2.25f, 1e-6f);
    EXPECT_EQ (r.getLastOutput(), out[2]);

    // Moving and swapping keep the state.
    QLVoiceResampler other;
    std::swap (r, other);
    EXPECT_EQ (other.getLastOutput(), out[2]);
    EXPECT_EQ (r.getLastOutput(), 0.0f);
}

TEST (QLVoiceResampler, ASpeedThatChangesEverySampleIsFollowed)
{
    const double rate = 48000.0, hz = 100.0;
    const auto input = sine (hz, rate, 100000);
    std::vector<double> speeds;
    // Speeds swing between 0.5 and 2.0 and average about 1.25, so 20000 outputs use about 25000
    // inputs, well within the 100000 available.
    for (int i = 0; i < 20000; ++i)
        speeds.push_back (0.5 + 1.5 * (0.5 + 0.5 * std::sin (i * 0.01)));

    QLVoiceResampler r;
    size_t consumed = 0;
    const auto out = readAt (r, input, rate, speeds, &consumed);

    double at = 0.0, worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The first output stands at the start; each later one steps by its own speed.
        if (i > 0)
            at += speeds[i];
        if (i > 16)
            worst = std::max (worst, std::abs (out[i] - std::sin (2.0 * pi * hz * at / rate)));
    }
    EXPECT_LT (worst, 0.05);
    // Input taken may differ from the distance travelled only by the few samples around the read
    // position; a larger gap would mean drift.
    EXPECT_NEAR ((double) consumed, at, 4.0);
}
