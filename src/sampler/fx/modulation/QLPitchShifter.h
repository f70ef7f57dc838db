#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/modulation/ZeroedSamples.h"

/**
    The layer's pitch shifter: a two-channel delay-line shifter. A read head moves through a
    circular window at the pitch ratio while the write head moves at 1; where the two heads are
    about to cross, the output crossfades to a second head half a crossfade further on and the
    read head jumps there. A second-order low-pass keeps the shifted signal free of aliasing
    (on the input when shifting up, on the shifted output when shifting down). Runs through the
    base's click-free switch; needs two channels.

    Parameters: 0 on, 1 pitch (cents), 2 window (ms, used up to 1000), 3 crossfade (ms),
    4 anti-aliasing filter, 5 wet and 6 dry level (2^(x/6)).

    The delay buffer holds one second and 1000 samples per channel at the unit's rate; it is made
    when the unit is prepared or switched on, and only then.
*/
class QLPitchShifter : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, pitchIndex, windowIndex, overlapIndex, filterIndex, wetIndex, dryIndex, numPitchParameters };

    QLPitchShifter();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    // What the tests look at.
    int getWindowLength() const noexcept      { return (int) window; }
    int getCrossfadeLength() const noexcept   { return (int) crossfade; }
    int getWriteIndex() const noexcept        { return writeIndex; }
    float getReadPosition() const noexcept    { return readPosition; }
    int getJumpCount() const noexcept         { return jumps; }
    const float* getBufferData() const noexcept  { return delay.data(); }
    size_t getBufferSize() const noexcept     { return delay.size(); }

private:
    struct FilterState
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    void initialise();
    float lowPass (FilterState& s, float x) noexcept;

    ZeroedSamples delay;   // left at 0 .. length-1, right at length .. 2 length-1
    int length = 0;
    float window = 0.0f, crossfade = 100.0f;
    int writeIndex = 0;
    float readPosition = 0.0f;
    float ratio = 1.0f;
    bool placeReadHead = true;   // the next block puts the read head half a window behind the write head
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    FilterState filters[2];
    int jumps = 0;
};
