#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/SimpleFlanger.h"

/**
    The layer's stereo flanger: one SimpleFlanger voice per channel (channels 0 and 1), the right
    voice's LFO offset by the stereo phase. Parameter changes are applied before the next block.
    It switches itself: while off the block passes untouched.
    Parameters: 0 on, 1 minimum delay (ms), 2 depth (ms), 3 rate (Hz), 4 feedback, 5 stereo phase
    (degrees), 6 reset (restarts both LFOs at an update while at 0.5 or more), 7 wet, 8 dry,
    9 input gain, 10 output gain, 11 LFO running.
*/
class QLCFlanger : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, delayIndex, depthIndex, rateIndex, feedbackIndex, stereoIndex, resetIndex, wetIndex, dryIndex,
        levelInIndex, levelOutIndex, lfoIndex, numCFlangerParameters
    };

    QLCFlanger();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** The voices as a new unit's (empty lines, no glide under way, the LFOs from their start);
        the parameters reach them again at the next preparation or block. */
    void reset() override;
    void parametersChanged (int) override  { dirty = true; }

    const SimpleFlanger& getVoice (int channel) const noexcept  { return voices[channel & 1]; }

private:
    void updateParameters();

    SimpleFlanger voices[2];
    float lastDelay = -1.0f, lastDepth = -1.0f, lastRate = -1.0f, lastFeedback = -1.0f;
    float lastStereo = -1.0f;
    bool dirty = true;
};
