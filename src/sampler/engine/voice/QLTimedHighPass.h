#pragma once

#include "sampler/engine/voice/QLTimedEnvelopeShape.h"

/**
    The timed high-pass of a voice: two channels filtered with a cutoff that follows the layer's
    "tsehpf" envelope. Coefficients are remade only when the cutoff changes. Audio thread.
*/
class QLTimedHighPass
{
public:
    void setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float sampleRate, bool loop);
    /** Filters channels 0 and 1 (only those the block has). */
    void process (juce::AudioBuffer<float>& block);

    /** The voice sets -1 at note start so that the first position applies its cutoff. */
    float appliedCutoff = -1.0f;

private:
    juce::IIRFilter filters[2];
    juce::IIRCoefficients coefficients;
};
