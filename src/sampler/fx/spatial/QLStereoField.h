#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The stereo field: rotates the stereo pair (as a point (R, L) in polar form), then rescales its
    mid and side signals for centre emphasis and width and moves the image towards either channel.
    The rotation glides over 10 ms; the other parameters are read at the start of each block.
    Channels 0 and 1.
    Parameters: 0 on, 1 rotation (degrees), 2 width (%, 100 unchanged), 3 centre (-100..100),
    4 left-right position (-100 the left image on both channels, +100 the right).
*/
class QLStereoField : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, rotateIndex, widthIndex, centreIndex, leftRightIndex, numStereoFieldParameters };

    QLStereoField();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    /** The angle of the point (x = right, y = left) on the full circle, 0 .. 2π; π for L = R = 0. */
    static double angleOf (double left, double right) noexcept;

private:
    float rotationValue() const noexcept;

    juce::LinearSmoothedValue<float> rotation { 0.0f };
};
