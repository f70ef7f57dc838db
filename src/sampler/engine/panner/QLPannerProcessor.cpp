/*
 * Renders each block through a three-channel work copy: channels 0 and 1 take the input, channel 2
 * their mono sum. prepareToPlay has to run first, because it sets the ramp lengths and the
 * low-pass coefficients. process then adopts a pending model, turns radius and angle into a point
 * of the unit square, asks the model for gains there, and mixes channel 0 into the speaker outputs
 * and channel 2 into the LFE. Smoothed gains and filter states carry over from one block to the
 * next.
 */
#include "sampler/engine/panner/QLPannerProcessor.h"

#include "sampler/engine/panner/QLSurroundPanner.h"

#include <cmath>

namespace
{
constexpr float qlMonoSumGain = 0.70710677f;
}

QLPannerProcessor::QLPannerProcessor()
{
    scratch.setSize (3, 0);
}

QLPannerProcessor::~QLPannerProcessor() = default;

void QLPannerProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    scratch.setSize (3, juce::jmax (0, blockSize), false, false, true);

    // With one step, the first getNextValue after a new target already returns that target;
    // process relies on this to read a ramp's start and end.
    for (auto& g : gains)
        g.reset (1);   // current value = target, one step
    for (auto& g : secondGains)
        g.reset (1);

    jassert (sampleRate > 0.0);
    // reset jumps to the target, so the target is set first and the LFE starts at full gain. The
    // 0.03 s length, 1440 steps at 48 kHz, applies to later target changes.
    lfeGain.setTargetValue (1.0f);
    lfeGain.reset ((int) std::floor (juce::jmax (0.0, sampleRate) * 0.03));

    if (sampleRate > 0.0)
    {
        lfeFilter1.setLowPass (120.0, 0.7, sampleRate);
        lfeFilter2.setLowPass (120.0, 0.7, sampleRate);
    }
    lfeFilter1.reset();
    lfeFilter2.reset();
    inputFilter1.reset();
    inputFilter2.reset();
}

void QLPannerProcessor::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float radius,
                                 float angle)
{
    if (pendingModel != nullptr)
    {
        model = std::move (pendingModel);
        pendingModel.reset();
    }

    const int n = input.getNumSamples();
    if (model == nullptr)
    {
        const int channels = juce::jmin (input.getNumChannels(), output.getNumChannels());
        const int length = juce::jmin (n, output.getNumSamples());
        for (int c = 0; c < channels; ++c)
            output.addFrom (c, 0, input, c, 0, length);
        return;
    }

    jassert (input.getNumChannels() >= 2);   // the slot renders stereo
    if (input.getNumChannels() < 1 || n <= 0)
        return;

    // Grows only for a block longer than any before.
    scratch.setSize (3, n, false, false, true);
    // A reused buffer still holds the last block. Channel 2 is only added to below, and channel 1
    // has to be silent for a one-channel input.
    scratch.clear();
    scratch.copyFrom (0, 0, input, 0, 0, n);
    if (input.getNumChannels() > 1)
        scratch.copyFrom (1, 0, input, 1, 0, n);
    if (inputFilteringOn)
    {
        inputFilter1.processBlock (scratch.getWritePointer (0), n);
        inputFilter2.processBlock (scratch.getWritePointer (1), n);
    }
    scratch.addFrom (2, 0, scratch, 0, 0, n, qlMonoSumGain);
    scratch.addFrom (2, 0, scratch, 1, 0, n, qlMonoSumGain);

    const float r = juce::jlimit (0.0f, 1.0f, radius);
    float x = 0.5f, y = 0.5f;
    if (r > 0.0f)
    {
        x = (r * std::cos (angle) + 1.0f) * 0.5f;
        y = (r * std::sin (angle) + 1.0f) * 0.5f;
    }

    const auto& g = model->getGains (x, y);
    const auto& map = model->getChannelMap();
    const int outputs = output.getNumChannels();
    const int length = juce::jmin (n, output.getNumSamples());

    for (int i = 0; i < model->getNumSpeakers(); ++i)
    {
        const int ch = (int) map.at ((arma::uword) i);
        // With a stereo output only the left and right speakers sound; the share of the others is
        // dropped, not folded in.
        if (ch >= outputs || ch >= maxOutputs)
            continue;

        auto& smoothed = gains[ch];
        // The first read gives the gain the last block ended on, the second the new one, so the
        // ramp joins without a step.
        const float start = smoothed.getNextValue();
        smoothed.setTargetValue ((float) g.at ((arma::uword) i));
        const float end = smoothed.getNextValue();
        output.addFromWithRamp (ch, 0, scratch.getReadPointer (0), length, start, end);
    }

    if (lfeOn && outputs > lfeChannel)
    {
        const float* mono = scratch.getReadPointer (2);
        float* lfe = output.getWritePointer (lfeChannel);
        for (int s = 0; s < length; ++s)
            lfe[s] += lfeFilter2.process (lfeFilter1.process (mono[s])) * lfeGain.getNextValue();
    }
}
