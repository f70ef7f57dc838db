#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/ParametricBand.h"

/**
    The layer's five-band parametric equaliser: high-pass, low shelf, peak, high shelf and
    low-pass bands in series on channels 0 and 1, each with gain (dB), frequency (Hz), Q and its
    own switch. A band may be changed from any thread while the audio thread filters: each band
    guards itself with its spin lock. It switches itself: while off no band runs.
    Parameters: 0 on, then per band k (0..4) 4k + 1 gain, 4k + 2 frequency, 4k + 3 Q, 4k + 4 switch.
    The gain and Q of the high- and low-pass bands are kept but change nothing.
*/
class QLHParametric : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, numBands = 5, numHParametricParameters = 1 + 4 * numBands };

    QLHParametric();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}
    void parametersChanged (int index) override;

    int getNumBands() const noexcept               { return bands.size(); }
    ParametricBand& getBand (int index) noexcept   { return *bands.getUnchecked (index); }

    /** A gain in dB as a band's factor: 10^(dB / 20), and 0 at -100 dB and below. */
    static float gainFactorFor (float decibels) noexcept;

private:
    juce::ReferenceCountedArray<ParametricBand> bands;
};
