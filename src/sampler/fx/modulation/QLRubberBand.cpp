/*
 * Runs each block through a live stretcher in place, keeping the last applied pitch so that an
 * unchanged value is not set again.
 */
#include "sampler/fx/modulation/QLRubberBand.h"

QLRubberBand::QLRubberBand()
    : QLSamplerProcessor (numStretchParameters), stretcher (std::make_unique<QLRubberBandLiveTimeStretch> (true))
{
    parameters[onIndex] = 0.0f;
    parameters[pitchIndex] = 1.0f;
}

QLRubberBand::~QLRubberBand() = default;

void QLRubberBand::prepare (double sampleRate, int blockSize)
{
    stretcher->prepare (blockSize, sampleRate);
    stretcher->setPitchScale (parameters[pitchIndex]);
    appliedPitch = parameters[pitchIndex];
}

void QLRubberBand::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*)
{
    // Off leaves the buffer untouched; a pitch changed meanwhile is applied at the first block
    // after switching on.
    if (parameters[onIndex] < 0.5f)
        return;

    if (parameters[pitchIndex] != appliedPitch)
    {
        appliedPitch = parameters[pitchIndex];
        stretcher->setPitchScale (appliedPitch);
    }

    int writePosition = 0;
    stretcher->process (buffer, buffer.getNumSamples(), writePosition);
}
