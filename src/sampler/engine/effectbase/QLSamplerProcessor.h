#pragma once

#include "QLJuce.h"

#include <memory>

/**
    The base of every effect unit of a sampler layer's effect chain: a flat array of parameter
    values in the parameter's own units, the unit's meter outputs, a name, and the click-free on
    switch (processIfEnabled) that crossfades between the dry and the processed block and then
    keeps feeding the unit silence for 100 blocks so that its state drains.

    Parameters and switch state belong to the audio thread; the base takes no lock, so a caller
    elsewhere must not change parameters while the unit processes a block.
*/
class QLSamplerProcessor
{
public:
    explicit QLSamplerProcessor (int numParameters);
    virtual ~QLSamplerProcessor();

    virtual void prepare (double sampleRate, int blockSize) = 0;
    /** playContext is the chain's opaque pointer, handed on unchanged (plug-in units use it). */
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) = 0;
    virtual void reset() = 0;
    virtual void closeEditor (bool forgetVisibility)  { juce::ignoreUnused (forgetVisibility); }
    virtual void parametersChanged (int index)        { juce::ignoreUnused (index); }
    /** What processIfEnabled runs; a unit that relies on it must override this. */
    virtual void processUnit (juce::AudioBuffer<float>& buffer);

    /** Stores the value and calls parametersChanged when it differs (a NaN always differs). */
    void setParameter (int index, float value);
    float getParameter (int index) const noexcept  { return parameters[(size_t) index]; }
    int getNumParameters() const noexcept          { return numParameters; }

    void setName (const juce::String& newName)     { name = newName; }
    const juce::String& getName() const noexcept   { return name; }

    float getMeterOutput (int index) const noexcept  { return *meterOutputs[(size_t) index]; }
    int getNumMeterOutputs() const noexcept          { return numMeterOutputs; }
    void allocateMeterOutputs (int n);
    float* getMeterValues() noexcept                 { return meterValues.get(); }

    void prepareToPlay (double sampleRate, int blockSize);
    void processIfEnabled (juce::AudioBuffer<float>& buffer, bool off);

    double getSampleRate() const noexcept  { return sampleRate; }
    int getBlockSize() const noexcept      { return blockSize; }
    bool isSwitchedOff() const noexcept    { return wasOff; }
    int getTailBlocksLeft() const noexcept { return tailBlocksLeft; }

protected:
    double sampleRate = 0.0;
    int blockSize = 0;
    std::unique_ptr<float[]> parameters;
    int numParameters = 0;
    std::unique_ptr<float*[]> meterOutputs;
    std::unique_ptr<float[]> meterValues;
    int numMeterOutputs = 0;

private:
    juce::AudioBuffer<float> tailBuffer;
    bool wasOff = true;
    int tailBlocksLeft = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerProcessor)
};
