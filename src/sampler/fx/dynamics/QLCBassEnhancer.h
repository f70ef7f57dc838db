#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/AsymmetricSaturator.h"
#include "sampler/fx/dsp/BiquadSection.h"

/**
    The bass enhancer: the lows of each channel (two low-pass sections) driven through an
    oversampled asymmetric saturator, low-passed twice again, optionally cut below a floor (two
    high-pass sections), scaled by the amount and added to the dry signal (or alone, to listen).
    Needs two channels. Parameters: 0 on, 1 frequency (Hz), 2 floor (Hz), 3 floor on, 4 listen,
    5 blend, 6 drive, 7 amount, 8 output gain.
*/
class QLCBassEnhancer : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, freqIndex, floorIndex, floorActiveIndex, listenIndex, blendIndex, driveIndex, amountIndex,
        outIndex, numBassParameters
    };

    QLCBassEnhancer();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** The filters' and saturators' states emptied. */
    void reset() override;
    void parametersChanged (int index) override;
    void processUnit (juce::AudioBuffer<float>& buffer) override;

    const AsymmetricSaturator& getSaturator (int channel) const noexcept  { return saturators[channel]; }
    const BiquadSection& getLowPass (int channel, int section) const noexcept  { return lowPass[channel][section]; }
    const BiquadSection& getFloor (int channel, int section) const noexcept  { return floorPass[channel][section]; }
    /** How many times the floor sections have been designed (a redesign counts once). */
    int getFloorDesigns() const noexcept  { return floorDesigns; }

private:
    void updateParameters() noexcept;

    BiquadSection lowPass[2][4], floorPass[2][2];
    AsymmetricSaturator saturators[2];
    juce::LinearSmoothedValue<float> amount { 1.0f };
    float lastFrequency = 0.0f, lastFloor = 0.0f, lastFloorActive = 0.0f;
    double designedRate = 0.0;
    int floorDesigns = 0;
    bool dirty = true;
};
