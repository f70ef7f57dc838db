#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The monoizer: narrows the stereo pair towards its mid signal (width 0.5 unchanged, 0 mono) and
    places it with a constant-power pan (centre -3 dB on both channels). Pan and width glide over
    1 ms. Channels 0 and 1.
    Parameters: 0 on, 1 pan (0 left .. 1 right), 2 width (0 .. 0.5).
*/
class QLMonoizer : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, panIndex, widthIndex, numMonoizerParameters };
    static constexpr double centreLevel = 0.70794578;   // 10^-0.15, -3 dB

    QLMonoizer();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

private:
    float panValue() const noexcept;
    float widthValue() const noexcept;

    juce::LinearSmoothedValue<float> pan { 0.5f }, width { 0.5f };
    float lastPan = -1.0f;
    double leftGain = 0.0, rightGain = 0.0;
};
