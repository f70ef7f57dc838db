/*
 * Checks the surround panner from its gain model through the audio processor to the pad that moves
 * the puck. The model turns a position into five speaker gains and a channel map. The processor
 * takes a model set as pending, makes it current while processing, and ramps its output gains
 * towards the model's values, with a filtered mono sum for the LFE on channel 3. Constant input
 * levels let the tests read gains straight from the output samples. The pad is tested for keeping
 * its position on the circle and drawing the puck there.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/panner/QLPannerComponent.h"
#include "sampler/engine/panner/QLPannerProcessor.h"
#include "sampler/engine/panner/QLSurroundPanner.h"
#include "sampler/fx/dsp/QLBiquad.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <iterator>
#include <type_traits>

namespace
{
// A result of 1 means the five gains together keep the power of the source.
float sumOfSquares (const arma::rowvec::fixed<5>& g)
{
    double s = 0.0;
    for (int i = 0; i < 5; ++i)
        s += g.at ((arma::uword) i) * g.at ((arma::uword) i);
    return (float) s;
}

juce::AudioBuffer<float> stereo (float left, float right, int n = 256)
{
    juce::AudioBuffer<float> b (2, n);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (b.getWritePointer (1), right, n);
    return b;
}
}

TEST (QLSurroundPanner, DbapGainsOfTheFiveSpeakerModel)
{
    QLSurroundPanner model;
    EXPECT_NEAR (model.getRolloffExponent(), 2.4914, 1.0e-4);

    const auto& centre = model.getGains (0.5f, 0.5f);
    // In the middle all five speakers share the power equally: 1 / sqrt (5) is about 0.447, and
    // five times its square is 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (centre.at ((arma::uword) i), 1.0 / std::sqrt (5.0), 1.0e-5) << i;

    // The source on the centre speaker (radius 1, "layer_spantheta" 0).
    const auto front = model.getGains (0.5f, 1.0f);
    EXPECT_NEAR (front.at (2), 0.99999987, 1.0e-6);
    EXPECT_NEAR (front.at (0), 0.000357, 0.000005);
    EXPECT_NEAR (front.at (1), 0.000357, 0.000005);
    EXPECT_NEAR (front.at (3), 3.15e-5, 0.05e-5);
    EXPECT_NEAR (front.at (4), 3.15e-5, 0.05e-5);

    // The power stays 1 off the centre too, even at the corner (0, 0), which lies outside the
    // speaker circle.
    for (const auto& p : { std::pair<float, float> { 0.1f, 0.9f }, { 0.7f, 0.2f }, { 0.0f, 0.0f }, { 0.5f, 0.0f } })
        EXPECT_NEAR (sumOfSquares (model.getGains (p.first, p.second)), 1.0f, 1.0e-5f);

    const auto& map = model.getChannelMap();
    // Channel 3 is skipped because the processor uses it for the LFE.
    const double expected[] = { 0, 1, 2, 4, 5 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (map.at ((arma::uword) i), expected[i]);

    EXPECT_NEAR (model.getSpeakerAngle (0), -40.0f, 1.0e-3f);
    EXPECT_NEAR (model.getSpeakerAngle (4), 130.0f, 1.0e-3f);
    float x = 0, y = 0;
    model.getSpeakerPosition (2, x, y);
    EXPECT_NEAR (x, 0.5f, 1.0e-6f);
    EXPECT_NEAR (y, 1.0f, 1.0e-6f);

    // Six angles do not fit a model of five speakers.
    EXPECT_THROW (model.setSpeakerPositions ({ 0, 10, 20, 30, 40, 50 }), std::logic_error);
}

TEST (QLPannerProcessor, PlacesChannelZeroAndSendsTheFilteredMonoSumToTheLfe)
{
    QLPannerProcessor panner;
    EXPECT_FALSE (panner.modeSwitch);
    EXPECT_TRUE (panner.lfeOn);
    panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
    // With modeSwitch on, only channel 0 (0.5) is placed on the speakers; the 0.25 of channel 1 is
    // heard in the LFE alone.
    panner.modeSwitch = true;
    panner.prepareToPlay (48000.0, 256);

    // Two cascaded sections that mirror the LFE path. They are declared outside the loop because
    // their state must run on from block to block, as the panner's does.
    QLBiquad f1, f2;
    f1.setLowPass (120.0, 0.7, 48000.0);
    f2.setLowPass (120.0, 0.7, 48000.0);

    juce::AudioBuffer<float> out (8, 256);
    for (int block = 0; block < 3; ++block)
    {
        auto in = stereo (0.5f, 0.25f);
        out.clear();
        panner.process (in, out, 0.0f, 0.0f);

        if (block == 0)
        {
            EXPECT_EQ (out.getSample (0, 0), 0.0f);   // fades in from 0
            // The ramp is nearly at its target of 0.5 x 0.447 = 0.224 by the end of the first
            // block, hence the wider tolerance than in later blocks.
            EXPECT_NEAR (out.getSample (0, 255), 0.5f / std::sqrt (5.0f), 0.01f);
        }
        else
        {
            for (int ch : { 0, 1, 2, 4, 5 })
                EXPECT_NEAR (out.getSample (ch, 100), 0.5f / std::sqrt (5.0f), 1.0e-5f) << ch;
        }
        EXPECT_EQ (out.getMagnitude (6, 0, 256), 0.0f);
        EXPECT_EQ (out.getMagnitude (7, 0, 256), 0.0f);
        // The filter input is 0.75 x 0.7071 = 0.530. This holds from the first sample of the first
        // block, so the LFE does not share the speakers' fade-in.
        for (int s = 0; s < 256; ++s)
            ASSERT_NEAR (out.getSample (3, s), f2.process (f1.process ((0.5f + 0.25f) * 0.70710677f)), 1.0e-6f);
    }

    // Processing has moved the pending model into the current place and left the pending one
    // empty.
    EXPECT_NE (panner.getCurrentModel(), nullptr);
    EXPECT_EQ (panner.getPendingModel(), nullptr);
}

TEST (QLPannerProcessor, AStereoOutputGetsLeftAndRightOnlyAndNoModelAddsChannelByChannel)
{
    QLPannerProcessor panner;
    panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
    panner.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> out (2, 128);
    // The first block ramps the gains up from 0; the checks read the second, where they have
    // settled.
    for (int i = 0; i < 2; ++i)
    {
        auto in = stereo (1.0f, 1.0f, 128);
        out.clear();
        panner.process (in, out, 1.0f, juce::MathConstants<float>::pi);   // hard left
    }
    EXPECT_GT (out.getSample (1, 64), 0.0f);
    EXPECT_GT (out.getSample (0, 64), 5.0f * out.getSample (1, 64));

    QLPannerProcessor bare;
    bare.prepareToPlay (48000.0, 128);
    auto in = stereo (0.5f, 0.25f, 128);
    juce::AudioBuffer<float> added (3, 128);
    added.clear();
    juce::FloatVectorOperations::fill (added.getWritePointer (1), 1.0f, 128);
    bare.process (in, added, 1.0f, 0.0f);
    // Without a model each input is added to the output of the same number: 1 + 0.25 = 1.25 on
    // channel 1. Output 2 has no input channel and stays silent.
    EXPECT_EQ (added.getSample (0, 5), 0.5f);
    EXPECT_EQ (added.getSample (1, 5), 1.25f);
    EXPECT_EQ (added.getMagnitude (2, 0, 128), 0.0f);
}

TEST (QLPannerProcessor, InputFilteringIsOffAndPassThroughUntilItsSectionsAreShaped)
{
    // Returns the last of 40 blocks, when the gain ramps and the filters' response to the onset
    // have died away.
    auto placed = [] (bool filtering, bool highPass)
    {
        QLPannerProcessor panner;
        EXPECT_FALSE (panner.inputFilteringOn);
        for (auto* section : { &panner.inputFilter1, &panner.inputFilter2 })
        {
            // With a0 at 1 and the other coefficients and the state at 0, a section's output
            // equals its input, which is why exact equality can be asked for below.
            EXPECT_EQ (section->a0, 1.0);
            EXPECT_EQ (section->a1 + section->a2 + section->b1 + section->b2 + section->w1 + section->w2, 0.0);
        }
        panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
        panner.modeSwitch = true;
        panner.inputFilteringOn = filtering;
        if (highPass)
        {
            panner.inputFilter1.setHighPass (200.0, 0.7, 48000.0);
            panner.inputFilter2.setHighPass (200.0, 0.7, 48000.0);
        }
        panner.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> out (8, 256);
        for (int block = 0; block < 40; ++block)
        {
            auto in = stereo (0.5f, 0.25f);
            out.clear();
            panner.process (in, out, 0.0f, 0.0f);
        }
        return out;
    };

    // Switched on with its sections as they start, the panner passes the block unchanged.
    const auto plain = placed (false, false), passed = placed (true, false);
    for (int ch = 0; ch < 8; ++ch)
        for (int s = 0; s < 256; s += 17)
            ASSERT_EQ (passed.getSample (ch, s), plain.getSample (ch, s)) << ch << " " << s;

    // Shaped as high-pass sections, they take the constant input out of the speakers and the LFE.
    const auto shaped = placed (true, true), ignored = placed (false, true);
    // Channel 3 is in the list because the input sections come before both the placement and the
    // mono sum.
    for (int ch : { 0, 1, 2, 3, 4, 5 })
        EXPECT_LT (shaped.getMagnitude (ch, 0, 256), 1.0e-3f) << ch;
    // Shaped sections have no effect while inputFilteringOn is false.
    EXPECT_NEAR (ignored.getSample (0, 100), 0.5f / std::sqrt (5.0f), 1.0e-5f);
}

TEST (QLPannerProcessor, HoldsTwoSetsOfEightGainsPreparedTogetherAndNoVirtualDestructor)
{
    // The slot owns its processor by value; nothing destroys one through a base.
    EXPECT_FALSE (std::has_virtual_destructor<QLPannerProcessor>::value);

    QLPannerProcessor panner;
    EXPECT_EQ (panner.getCurrentModel(), nullptr);
    EXPECT_EQ (panner.getPendingModel(), nullptr);
    ASSERT_EQ (std::size (panner.gains), (size_t) QLPannerProcessor::maxOutputs);
    ASSERT_EQ (std::size (panner.secondGains), (size_t) QLPannerProcessor::maxOutputs);

    // Left ramping towards stale targets, both sets start the next run at their values.
    for (int i = 0; i < QLPannerProcessor::maxOutputs; ++i)
        for (auto* g : { &panner.gains[i], &panner.secondGains[i] })
        {
            // A ramp length of 100 steps makes the new target take effect gradually, which leaves
            // each gain in mid-ramp before prepareToPlay.
            g->reset (100);
            g->setTargetValue (0.25f + 0.05f * (float) i);
            ASSERT_TRUE (g->isSmoothing());
        }
    panner.prepareToPlay (48000.0, 256);
    for (int i = 0; i < QLPannerProcessor::maxOutputs; ++i)
        for (auto* g : { &panner.gains[i], &panner.secondGains[i] })
        {
            EXPECT_FALSE (g->isSmoothing()) << i;
            // prepareToPlay jumps each gain to its target instead of back to 0; gain 7, for
            // example, must stand at 0.25 + 0.35 = 0.6.
            EXPECT_EQ (g->getCurrentValue(), 0.25f + 0.05f * (float) i) << i;
        }
}

TEST (QLPannerProcessor, AMovingSourceAllocatesNothing)
{
    QLPannerProcessor panner;
    panner.setPendingModel (boost::make_shared<QLSurroundPanner>());
    panner.prepareToPlay (48000.0, 512);
    auto in = stereo (0.5f, 0.5f, 512);
    juce::AudioBuffer<float> out (8, 512);
    long allocations = 0;
    {
        // The panner and both buffers are built before the scope opens, so only process() is
        // counted. The first call, which takes up the pending model, is included.
        qlsamplertest::AllocationScope scope;
        for (int i = 0; i < 100; ++i)
            panner.process (in, out, 0.8f, (float) i * 0.05f);
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST (QLPannerComponent, APuckOutsideTheCircleReturnsOntoItAtTheSameAngle)
{
    QLPannerComponent pad (boost::make_shared<QLSurroundPanner>());
    juce::Path symbol;
    symbol.addTriangle (0.0f, 0.0f, 10.0f, 5.0f, 0.0f, 10.0f);
    pad.setSpeakerSymbol (symbol);
    pad.setSize (200, 200);

    pad.X = 1.0;
    pad.Y = 1.0;
    const double onCircle = (std::cos (juce::MathConstants<double>::pi / 4) + 1.0) / 2.0;
    // The corner lies 0.707 from the centre, beyond the radius of 0.5, and returns along 45
    // degrees to (0.7071 + 1) / 2 = 0.8536. The test waits because changes to a juce::Value reach
    // its listeners asynchronously.
    ASSERT_TRUE (qltest::waitUntil ([&] { return std::abs ((double) pad.X.getValue() - onCircle) < 1.0e-9; }));
    EXPECT_NEAR ((double) pad.Y.getValue(), onCircle, 1.0e-9);

    // Upper right of the square, since y = 1 is the front (drawn at the top).
    const auto puck = pad.getPuckPosition();
    // The 200-pixel pad keeps 8 pixels free on each side, leaving 184: x is 0.8536 x 184 + 8,
    // rounded to 165, and y, which is flipped, is 0.1464 x 184 + 8, rounded to 35.
    EXPECT_EQ (puck.x, juce::roundToInt (onCircle * 184 + 8));
    EXPECT_EQ (puck.y, juce::roundToInt ((1.0 - onCircle) * 184 + 8));

    // The puck is drawn in orange where it stands.
    const auto image = pad.createComponentSnapshot (pad.getLocalBounds());
    const auto pixel = image.getPixelAt (puck.x, puck.y);
    EXPECT_GT (pixel.getRed(), 200);
    EXPECT_GT (pixel.getGreen(), 120);
    EXPECT_LT (pixel.getBlue(), 60);
}
