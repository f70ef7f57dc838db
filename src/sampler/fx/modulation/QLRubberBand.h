#pragma once

#include "sampler/engine/stretch/QLRubberBandLiveTimeStretch.h"
#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <memory>

/**
    The time-stretch effect unit: pitch-shifts the block in place through a live RubberBand
    stretcher (direct mode). Parameter 0 is its switch (it runs only at 0.5 and above), parameter
    1 the pitch scale, handed on when it changed.
*/
class QLRubberBand : public QLSamplerProcessor
{
public:
    enum { onIndex = 0, pitchIndex = 1, numStretchParameters = 2 };

    QLRubberBand();
    ~QLRubberBand() override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, void* playContext) override;
    void reset() override {}

    QLRubberBandLiveTimeStretch& getStretcher() noexcept  { return *stretcher; }

private:
    std::unique_ptr<QLRubberBandLiveTimeStretch> stretcher;
    float appliedPitch = 1.0f;
};
