#pragma once

#include "sampler/engine/voice/QLLinearRamp.h"
#include "sampler/engine/voice/QLTimedEnvelopeShape.h"

/**
    The timed doppler of a voice: the "tsedoppler" envelope at 0.5 leaves the sound as it is;
    towards either end the voice gets darker (a low-pass down to 1000 Hz), quieter (through the
    sampler's gain curve) and detuned by up to the range in semitones (0.32 when unset). The voice
    takes the gain ramp's next value for every sample and the pitch ratio's for every block.
    Audio thread.
*/
class QLTimedDoppler
{
public:
    static constexpr float cutoffFloor = 1000.0f;
    static constexpr float defaultRangeSemitones = 0.32f;
    static constexpr float gainRampSeconds = 0.003f;
    static constexpr float pitchRampSeconds = 5.859375e-6f;

    QLTimedDoppler()  { reset(); }

    /** range: the semitones of "tsedoppler" range, -1 when unset. */
    void setPosition (float position, const std::shared_ptr<QLEnvelope>& envelope, float sampleRate, bool loop, int range);
    /** Low-passes channels 0 and 1 (only those the block has). */
    void process (juce::AudioBuffer<float>& block);
    /** At construction and note start: unity gain, no detune, no cutoff applied. */
    void reset();

    QLLinearRamp gain;
    QLLinearRamp pitchOffset;
    QLLinearRamp pitchRatio;
    float appliedCutoff = -1.0f;

private:
    juce::IIRFilter filters[2];
    juce::IIRCoefficients coefficients;
};
