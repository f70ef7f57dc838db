#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <vector>

/**
    The layer's vibrato: channels 0 and 1 each pass through a short delay line (14 ms) whose
    length a sine oscillator swings between 3 samples and 3 samples plus up to 7 ms, read with
    four-point cubic interpolation. The output is the delayed signal only.
    Parameters: 0 on, 1 frequency (Hz), 2 depth (0..1).
*/
class QLVibrato : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, frequencyIndex, depthIndex, numVibratoParameters };

    QLVibrato();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** The oscillators back to phase 0 and the delay lines emptied. */
    void reset() override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    int getLineLength() const noexcept            { return lineLength; }
    int getWriteIndex (int channel) const noexcept { return channels[channel & 1].writeIndex; }

private:
    struct Channel
    {
        float phase = 0.0f;
        std::vector<float> line;   // lineLength samples and three guard copies of the first three
        int writeIndex = 0;
    };

    float frequency() const noexcept;
    float processSample (Channel&, float x, float step, float depthSamples) noexcept;

    Channel channels[2];
    int lineLength = 0;
};
