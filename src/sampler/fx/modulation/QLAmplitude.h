#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/SamplerLfo.h"

/**
    The chopper: every channel times a gain that an LFO swings between 1 - depth and 1 + depth
    (tremolo, or hard chopping with the square and random-gate shapes), optionally smoothed by a
    linear ramp. Parameters: 0 on, 1 rate (Hz), 2 shape (0..8), 3 depth (%), 4 smoothing (s).
*/
class QLAmplitude : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, rateIndex, shapeIndex, depthIndex, smoothIndex, numAmplitudeParameters };

    QLAmplitude();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    const SamplerLfo& getLfo() const noexcept  { return lfo; }

private:
    double smoothingTime() const noexcept;

    SamplerLfo lfo;
    float reciprocalRate = 0.0f;
    juce::LinearSmoothedValue<float> gain { 1.0f };
};
