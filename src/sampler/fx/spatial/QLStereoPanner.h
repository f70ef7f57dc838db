#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The stereo panner: a volume in dB and a balance between the channels under a pan law (positive:
    the centre keeps the volume and the sides gain the law; negative: the centre loses it). Volume
    glides over 10 ms, balance over 1 ms; the law is read at the start of each block. Channels 0
    and 1.
    Parameters: 0 on, 1 volume (dB), 2 balance (-100 left .. 100 right), 3 pan law (dB).
*/
class QLStereoPanner : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, volumeIndex, panIndex, panLawIndex, numStereoPannerParameters };

    QLStereoPanner();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

private:
    juce::LinearSmoothedValue<float> volume { 0.0f }, pan { 0.0f };
};
