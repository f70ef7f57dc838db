#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/modulation/ZeroedSamples.h"

/**
    The layer's alternative flanger: per channel (0 and 1) a 16384-sample delay line read with
    four-point cubic interpolation at a delay that a triangle or a sine LFO sweeps around the centre
    delay, with feedback and a wet/dry mix. Any parameter change restarts the sweep at the centre.
    Parameters: 0 on, 1 centre delay (ms), 2 depth (triangle only), 3 feedback, 4 speed (Hz),
    5 mix (wet share), 6 sine phase offset (radians), 7 LFO (0 triangle, otherwise sine).
*/
class QLFlanger : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, delayIndex, depthIndex, feedbackIndex, speedIndex, mixIndex, offsetIndex, lfoIndex,
        numFlangerParameters
    };
    static constexpr int numLines = 8;
    static constexpr int lineLength = 16384;

    QLFlanger();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int) override  { updateParameters(); }
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    /** The current delay of a channel's line, in milliseconds. */
    float getDelay (int channel) const noexcept  { return lines[(size_t) (channel & 7)].delayMs; }

private:
    struct Line
    {
        float* buffer = nullptr;   // 16384 circular slots and 10 that stay 0, in the unit's storage
        float delayMs = 5.0f, delaySamples = 0.0f;
        bool rising = true;
    };

    void updateParameters();
    float processSample (Line& line, float x) noexcept;
    void setDelaySamples (Line& line) const noexcept;

    ZeroedSamples storage;   // the lines one after another
    Line lines[numLines];
    int writeIndex = 0;
    float centre = 5.0f, feedback = 0.0f, sweep = 0.0f, speed = 0.01f, mix = 0.5f, offset = 0.0f;
    bool sineMode = false;
    float angle = 0.0f, increment = 0.0f;
};
