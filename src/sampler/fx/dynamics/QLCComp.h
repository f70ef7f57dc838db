#pragma once

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/CompressorCore.h"
#include "sampler/fx/dsp/VUMeterBank.h"

/**
    The layer's stereo compressor over CompressorCore, publishing its gain reduction on meter
    output 12 (a reversed meter; outputs 0 to 3 stay 0). It switches itself, at once: while off the
    block is untouched. Needs two channels.
    Parameters: 0 on, 1 attack (ms), 2 release (ms), 3 threshold, 4 ratio, 5 knee, 6 make-up,
    7 detection, 8 link, 9 and 10 spare.
*/
class QLCComp : public QLSamplerProcessor
{
public:
    enum
    {
        onIndex = 0, attackIndex, releaseIndex, thresholdIndex, ratioIndex, kneeIndex, makeupIndex, detectionIndex,
        linkIndex, numCompParameters = 11
    };
    static constexpr int reductionOutput = 12;

    QLCComp();

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    /** No gain reduction carried over. */
    void reset() override  { core.reset(); }
    void parametersChanged (int) override  { dirty = true; }

    const CompressorCore& getCore() const noexcept  { return core; }

private:
    void updateParameters() noexcept;

    CompressorCore core;
    VUMeterBank meters;
    bool dirty = true;
};
