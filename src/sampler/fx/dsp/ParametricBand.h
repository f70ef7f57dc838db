#pragma once

#include "QLJuce.h"

/**
    One band of the parametric equaliser: a JUCE IIR filter per channel (channels 0 and 1) with the
    band's type, frequency, gain factor and Q. The band's spin lock guards its settings and both
    filters, so that a setter on any thread waits for a block in progress and a block always runs
    with one whole coefficient set. The equaliser owns its bands through reference-counted pointers.
*/
class ParametricBand : public juce::ReferenceCountedObject
{
public:
    enum Type { lowPass = 0, highPass, lowShelf, highShelf, peak };

    using Ptr = juce::ReferenceCountedObjectPtr<ParametricBand>;

    ParametricBand() = default;

    void setGain (float gainFactor);
    void setFrequency (double frequency);
    void setQ (double q);
    void setType (int type);
    void setSampleRate (double sampleRate);
    /** Stores the switch only: the coefficients and the filters' state stay as they are. */
    void setEnabled (bool shouldBeEnabled);

    void prepare (double sampleRate);
    /** Filters channels 0 and 1 in place over the whole block, unless the band is switched off. */
    void process (juce::AudioBuffer<float>& buffer);

    float getGain() const noexcept        { return gain; }
    double getFrequency() const noexcept  { return frequency; }
    double getQ() const noexcept          { return q; }
    int getType() const noexcept          { return type; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isEnabled() const noexcept       { return enabled; }
    juce::IIRCoefficients getCoefficients() const noexcept  { return coefficients; }
    juce::IIRCoefficients getFilterCoefficients (int channel) const noexcept  { return filters[channel & 1].getCoefficients(); }

    /** The coefficients this band's type gives for these settings (the low-pass and high-shelf
        corners limited to half the sample rate; the high- and low-pass take neither gain nor Q). */
    static juce::IIRCoefficients design (int type, double sampleRate, double frequency, double q, float gainFactor);

    /** Called at the end of every block the band filters, still inside its lock (for checks). */
    using BlockObserver = void (*) (const ParametricBand&, void* context);
    void setBlockObserver (BlockObserver observer, void* context) noexcept;

private:
    void updateCoefficients();

    juce::SpinLock lock;
    juce::IIRCoefficients coefficients;
    double sampleRate = 48000.0, frequency = 1000.0, q = 1.0;
    float gain = 1.0f;
    bool enabled = true;
    int type = peak;
    juce::IIRFilter filters[2];
    BlockObserver observer = nullptr;
    void* observerContext = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParametricBand)
};
