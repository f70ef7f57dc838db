#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <memory>
#include <vector>

/**
    The layer's ring modulator: both channels multiplied by 1 - v + m v, where m mixes four
    one-second wavetables (sine, triangle, saw, square) by their weights and v is half the depth
    (depth 2 is full ring modulation, 0 leaves the signal as it is). The table position moves by
    the integer part of the frequency each sample, so the oscillator runs at whole hertz. Runs
    through the base's click-free switch; needs two channels.

    Parameters (read at the start of every block): 0 on, 1 depth, 2 frequency (Hz), 3 to 6 the
    sine, triangle, saw and square weights.

    The tables are built when the unit is prepared at a new sample rate, and only then; every
    unit prepared at one rate shares them.
*/
class QLStereoRingMod : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, depthIndex, frequencyIndex, sineIndex, triangleIndex, sawIndex, squareIndex, numRingModParameters };

    QLStereoRingMod();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** The oscillator back to the start of its tables. */
    void reset() override  { position = 0; }
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    int getTablePosition() const noexcept  { return position; }
    int getTableSize() const noexcept      { return tableSize; }
    float getTableRate() const noexcept    { return tableRate; }

private:
    struct Tables
    {
        std::vector<float> sine, triangle, saw, square;
    };
    /** The tables of one second at that many samples. */
    static std::shared_ptr<const Tables> tablesOfSize (int size);

    std::shared_ptr<const Tables> tables;
    float tableRate = 0.0f;
    int tableSize = 0;
    int position = 0;
};
