#pragma once

#include "sampler/engine/voice/QLLinearRamp.h"
#include "sampler/engine/voice/QLTimedEnvelopeShape.h"

/**
    The timed low-pass of a voice: two channels filtered with a cutoff that follows the layer's
    "tselpf" envelope. A new cutoff glides over 1 ms, the coefficients remade on every sample
    while it moves; the first cutoff of a note applies at once. Audio thread.
*/
class QLTimedLowPass
{
public:
    static constexpr float rampSeconds = 0.001f;

    void setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float sampleRate, bool loop);
    /** Filters channels 0 and 1 (only those the block has), sample by sample. */
    void process (juce::AudioBuffer<float>& block);

    /** -1 at note start (set by the voice). */
    float appliedCutoff = -1.0f;
    QLLinearRamp cutoffRamp;
    /** How many coefficient sets the last process made (for the voice's meters and tests). */
    int coefficientChanges = 0;

private:
    juce::IIRFilter filters[2];
    juce::IIRCoefficients coefficients;
    float sampleRate = 44100.0f;
};
