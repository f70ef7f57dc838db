#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

/**
    The layer's pair of cut filters: a second-order low-pass and a second-order high-pass (Q 1/√2)
    on each of up to 8 channels (further channels pass unchanged). The low-pass is skipped while
    its cutoff, limited to 10 Hz .. half the sample rate, is 20 kHz or more; the high-pass while its
    cutoff is 0, keeping its last coefficients for when it is raised again.
    Parameters: 0 on, 1 low-pass cutoff (Hz), 2 high-pass cutoff (Hz).
*/
class QLLowHighPass : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, lowPassIndex, highPassIndex, numLowHighPassParameters };
    static constexpr int maxChannels = 8;

    QLLowHighPass();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** The filters' states emptied. */
    void reset() override;
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    float getLowPassCutoff() const noexcept   { return lastLowPass; }
    float getHighPassCutoff() const noexcept  { return lastHighPass; }
    juce::IIRCoefficients getLowPassCoefficients() const noexcept   { return lowPass[0].getCoefficients(); }
    juce::IIRCoefficients getHighPassCoefficients() const noexcept  { return highPass[0].getCoefficients(); }

private:
    void updateCoefficients();

    juce::IIRFilter lowPass[maxChannels], highPass[maxChannels];
    float lastLowPass = 0.0f, lastHighPass = 0.0f;
};
