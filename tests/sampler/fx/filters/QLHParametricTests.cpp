// The parametric equaliser: band gains and corners, the bands that ignore gain and Q, switching,
// and changes from another thread while blocks run.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/filters/QLHParametric.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Compares exactly, without a tolerance. A NaN is unequal to itself, so a set that contains one
// never matches.
bool sameCoefficients (const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    for (int i = 0; i < 5; ++i)
        if (a.coefficients[i] != b.coefficients[i])
            return false;
    return true;
}

// The order matters: these values serve both as getBand indices and as the band number in
// bandParameter.
enum { hpBand = 0, lsBand, peakBand, hsBand, lpBand };

// Each band takes four consecutive indices from 1 on: the peak frequency is 4 * 2 + 1 + 1 = 10,
// and the low pass switch is 20. Index 0 is never produced.
int bandParameter (int band, int field)  { return 4 * band + 1 + field; }   // field: 0 gain, 1 freq, 2 Q, 3 on
}

TEST (QLHParametric, GainsInDecibelsAndTheNotchAtMinus100)
{
    const struct { float db, factor; } cases[] = { { 0.0f, 1.0f }, { 6.0f, 1.9952623f }, { -12.0f, 0.25118864f },
                                                   { -99.0f, 1.1220185e-5f }, { -100.0f, 0.0f }, { -140.0f, 0.0f } };
    // The tolerance scales with the factor, so at -100 dB and below it is zero and the result must
    // be exactly 0, where the plain formula would give 1e-5.
    for (const auto& c : cases)
        EXPECT_NEAR (QLHParametric::gainFactorFor (c.db), c.factor, c.factor * 1.0e-5f) << c.db;

    QLHParametric unit;
    unit.prepareToPlay (48000.0, 512);
    unit.setParameter (bandParameter (peakBand, 0), -100.0f);
    unit.setParameter (bandParameter (peakBand, 2), 4.0f);
    // The high pass is switched off because it would lower the 20 Hz level measured at the end.
    unit.setParameter (bandParameter (hpBand, 3), 0.0f);
    EXPECT_EQ (unit.getBand (peakBand).getGain(), 0.0f);

    // The notch at 2 kHz: deep and finite, as wide as the peak design makes it at -100 dB.
    auto levelAt = [&unit] (double frequency)
    {
        juce::AudioBuffer<float> block (2, 4800);
        // Each block lasts 0.1 s and holds whole cycles of 20, 200 and 2000 Hz. Only the last of
        // the four is measured, once the filters have settled; 1 means an unchanged level.
        for (int n = 0; n < 4; ++n)
        {
            fxtest::fillSine (block, frequency, 48000.0, 0.5f, n * 4800);
            fxtest::run (unit, block);
        }
        return fxtest::rmsOf (block, 0, 0, 4800) / (0.5 / std::sqrt (2.0));
    };
    EXPECT_LT (levelAt (2000.0), 1.0e-3);
    // A decade below the centre the level is still down to an eighth, about -18 dB.
    EXPECT_NEAR (levelAt (200.0), 0.125, 0.02);
    EXPECT_GT (levelAt (20.0), 0.7);
}

TEST (QLHParametric, TheLowPassCornerIsLimitedToHalfTheRateButThePeakIsNot)
{
    QLHParametric unit;
    unit.prepareToPlay (32000.0, 512);
    qltest::LogCapture log;   // the peak design above half the rate is reported by JUCE
    // Both corners are set above half of 32 kHz, so the limit at 16 kHz shows in one band and its
    // absence in the other.
    unit.setParameter (bandParameter (lpBand, 1), 22000.0f);
    unit.setParameter (bandParameter (peakBand, 1), 22000.0f);

    EXPECT_TRUE (sameCoefficients (unit.getBand (lpBand).getCoefficients(), juce::IIRCoefficients::makeLowPass (32000.0, 16000.0)));
    // The expected design uses Q 1 and gain 1 because the test leaves those two settings of the
    // peak untouched.
    EXPECT_TRUE (sameCoefficients (unit.getBand (peakBand).getCoefficients(),
                                   juce::IIRCoefficients::makePeakFilter (32000.0, 22000.0, 1.0, 1.0f)));
    EXPECT_EQ (unit.getBand (peakBand).getFrequency(), 22000.0);
}

TEST (QLHParametric, TheCutBandsIgnoreGainAndQ)
{
    QLHParametric unit;
    unit.prepareToPlay (48000.0, 512);
    for (const int band : { hpBand, lpBand })
    {
        // A copy taken before the changes, so the comparison below has the old set to go by.
        const auto before = unit.getBand (band).getCoefficients();
        unit.setParameter (bandParameter (band, 0), 9.0f);
        unit.setParameter (bandParameter (band, 2), 5.0f);
        EXPECT_TRUE (sameCoefficients (unit.getBand (band).getCoefficients(), before)) << band;
        EXPECT_EQ (unit.getBand (band).getQ(), 5.0) << "stored all the same";
    }
    // The shelves and the peak take both.
    const auto before = unit.getBand (lsBand).getCoefficients();
    unit.setParameter (bandParameter (lsBand, 0), 9.0f);
    EXPECT_FALSE (sameCoefficients (unit.getBand (lsBand).getCoefficients(), before));
}

TEST (QLHParametric, OffNoBandAdvancesAndASwitchedOffBandKeepsItsState)
{
    QLHParametric running, resting;
    for (auto* unit : { &running, &resting })
    {
        // The 12 dB boost makes the peak filter alter the signal, so state left behind by a block
        // would show in the comparisons.
        unit->prepareToPlay (48000.0, 256);
        unit->setParameter (bandParameter (peakBand, 0), 12.0f);
    }

    juce::AudioBuffer<float> block (2, 256);
    // If the filters ran during this block and merely had their output discarded, they would keep
    // some of the 2 kHz tone, and the exact comparison with the other unit would fail.
    resting.setParameter (QLHParametric::onIndex, 0.0f);
    fxtest::fillSine (block, 2000.0, 48000.0, 0.5f);
    const juce::AudioBuffer<float> input (block);
    fxtest::run (resting, block);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (block.getSample (0, i), input.getSample (0, i)) << "off, the block passes";

    // Switched on again, it starts exactly where a unit that never ran starts.
    resting.setParameter (QLHParametric::onIndex, 1.0f);
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    fxtest::fillSine (a, 1000.0, 48000.0, 0.5f);
    fxtest::fillSine (b, 1000.0, 48000.0, 0.5f);
    fxtest::run (running, a);
    fxtest::run (resting, b);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));

    // A band switched off for a block resumes from the state it had: beside a unit that never
    // paused, the next block comes out the same.
    QLHParametric paused, reference;
    for (auto* unit : { &paused, &reference })
    {
        unit->prepareToPlay (48000.0, 256);
        // With the other bands off, the peak is the one filter whose state can differ between the
        // two units.
        for (int band : { hpBand, lsBand, hsBand, lpBand })
            unit->setParameter (bandParameter (band, 3), 0.0f);
        unit->setParameter (bandParameter (peakBand, 0), 12.0f);
    }
    fxtest::fillSine (a, 1000.0, 48000.0, 0.5f);
    fxtest::fillSine (b, 1000.0, 48000.0, 0.5f);
    fxtest::run (reference, a);
    fxtest::run (paused, b);
    paused.setParameter (bandParameter (peakBand, 3), 0.0f);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    fxtest::run (paused, silence);
    // The peak still holds state from the sine. Were it running, its decay would be heard in the
    // silent block.
    EXPECT_EQ (fxtest::peakOf (silence), 0.0f);
    paused.setParameter (bandParameter (peakBand, 3), 1.0f);
    // Both sines go on from sample 256, where the first block ended. The paused unit has run one
    // block more by now, and that block must leave no trace in its state.
    fxtest::fillSine (a, 1000.0, 48000.0, 0.5f, 256);
    fxtest::fillSine (b, 1000.0, 48000.0, 0.5f, 256);
    fxtest::run (reference, a);
    fxtest::run (paused, b);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
}

TEST (QLHParametric, ChangesFromAnotherThreadNeverTearABlock)
{
    QLHParametric unit;
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLHParametric::onIndex, 1.0f);

    // Inside the band's lock, at the end of each block: the filters hold exactly the set that
    // the band's settings give.
    struct Check
    {
        // The observer takes a plain function and a context pointer, so the counters live here and
        // must outlast the blocks that are run.
        std::atomic<int> blocks { 0 }, torn { 0 };
    } check;
    for (int band = 0; band < QLHParametric::numBands; ++band)
        unit.getBand (band).setBlockObserver ([] (const ParametricBand& b, void* context)
        {
            auto& c = *static_cast<Check*> (context);
            // Works the coefficients out again from the band's present settings. Filters caught
            // between two changes would differ from this in either channel. The same function with
            // the same values gives the same bits, so the comparison can be exact.
            const auto expected = ParametricBand::design (b.getType(), b.getSampleRate(), b.getFrequency(), b.getQ(), b.getGain());
            if (! sameCoefficients (b.getFilterCoefficients (0), expected) || ! sameCoefficients (b.getFilterCoefficients (1), expected))
                ++c.torn;
            ++c.blocks;
        }, &check);

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };
    std::thread changer ([&]
    {
        // Each thread has its own generator, since juce::Random is not meant to be shared between
        // threads.
        juce::Random random (77);
        while (! stop)
        {
            for (int band = 0; band < QLHParametric::numBands; ++band)
            {
                // Gain runs from -12 to 12 dB, frequency from 20 Hz to 20 kHz and Q from 0.1 to 8.
                // A band is on about nine times in ten, so switching is mixed in while most blocks
                // still filter.
                unit.setParameter (bandParameter (band, 0), -12.0f + 24.0f * random.nextFloat());
                unit.setParameter (bandParameter (band, 1), 20.0f + 19980.0f * random.nextFloat());
                unit.setParameter (bandParameter (band, 2), 0.1f + 7.9f * random.nextFloat());
                unit.setParameter (bandParameter (band, 3), random.nextFloat() < 0.9f ? 1.0f : 0.0f);
            }
            ++changes;
        }
    });

    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (4);
    bool finite = true;
    // Runs for a fixed time rather than a fixed number of blocks, so the counts vary by machine
    // and the checks at the end use loose bounds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    int n = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        fxtest::fillNoise (block, random, 0.5f);
        fxtest::run (unit, block);
        // Collects into a flag instead of asserting here: a failed ASSERT would return with the
        // thread still joinable, and destroying such a std::thread ends the program.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (block.getSample (ch, i));
        ++n;
    }
    // The thread uses the unit and the counters by reference, so it has to be joined before they
    // go out of scope.
    stop = true;
    changer.join();

    EXPECT_TRUE (finite);
    EXPECT_EQ (check.torn.load(), 0);
    // Zero torn sets would mean nothing if the observer had hardly run. More reports than blocks
    // shows that several bands were checked.
    EXPECT_GT (check.blocks.load(), n);
    EXPECT_GT (changes.load(), 10);
}
