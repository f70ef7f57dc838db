#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's crusher: each sample pair is held for a number of samples (sample-rate reduction),
    quantised by truncation to a bit depth, softened by averaging successive held values, low-passed
    by a two-pole filter and clipped just below full scale. Channels 0 and 1 only.

    Of the 28 parameter slots, 0 (on), 24 (amount: the hold length), 25 (bit depth) and 27 (post
    filter, 20 Hz .. 20 kHz) shape the sound, with slot 26 (step averaging, 1 from the constructor);
    the crusher's other ids are stored and do nothing. The quantiser's make-up gain (1) and the
    clip ceiling (2^(-0.1 / 6) = 0.98851) are fixed.
*/
class QLDegrade : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, amountIndex = 24, depthIndex = 25, averagingIndex = 26, postFilterIndex = 27,
        numDegradeParameters = 28
    };

    QLDegrade();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int) override  { dirty = true; }
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    int getHoldLength() const noexcept        { return holdLength; }
    float getClipCeiling() const noexcept     { return ceiling; }
    float getCutoff() const noexcept          { return cutoff; }

    /** The hold length an amount (0..100) gives: e^(amount x 0.0486) - 1 samples, truncated. */
    static int holdLengthFor (float amount) noexcept;

private:
    void updateParameters() noexcept;

    struct Channel
    {
        float held = 0.0f, target = 0.0f;
        float w1 = 0.0f, w2 = 0.0f;
    };

    Channel channels[2];
    int holdCounter = 0, holdLength = 1;
    float scale = 256.0f, reciprocalScale = 1.0f / 256.0f, makeUp = 1.0f, ceiling = 1.0f;
    float g = 1.0f, c1 = 0.0f, c2 = 0.0f, cutoff = 0.0f;
    float piOverRate = 0.0f;
    bool dirty = true;
};
