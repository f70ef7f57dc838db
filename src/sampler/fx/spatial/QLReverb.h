#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's reverb: JUCE's stereo juce::Reverb on channels 0 and 1, fed the unit's parameters
    and run through the base's click-free switch. Switching it on empties the reverb first, so a
    tail left from before it was switched off is never heard, however soon it comes back.

    Parameters, in juce::Reverb::Parameters order after the switch: 0 on, 1 room size,
    2 damping, 3 wet level, 4 dry level (the reverb's dry gain is twice this), 5 width, 6 freeze.
*/
class QLReverb : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, sizeIndex, dampingIndex, wetIndex, dryIndex, widthIndex, freezeIndex, numReverbParameters };

    QLReverb();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override  { reverb.reset(); }
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    const juce::Reverb::Parameters& getReverbParameters() const noexcept  { return reverb.getParameters(); }

private:
    void passParameters();

    juce::Reverb reverb;
};
