#pragma once

#include "QLJuce.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

/**
    Loudness of a sampler slot, in two forms.

    The whole-sound contour (`extractAmplitudeEnvelope`, message thread, no state kept between
    calls): the sound resampled to 15 kHz, a peak follower run over its first channel and its
    level taken every 512 samples, about 30 values a second.

    The real-time follower (an object each slot owns, audio thread): a stereo peak follower over
    the slot's rendered block, giving a per-sample level in 0..1, the level after the block and a
    smoothed level ramping over one block.
*/
class QLEnvelopeExtractor
{
public:
    static constexpr double analysisRate = 15000.0;
    static constexpr int analysisBlock = 512;

    static juce::var extractAmplitudeEnvelope (boost::shared_ptr<juce::AudioBuffer<float>> buffer, double sampleRate);

    /** The whole sound resampled; its length is L + (L mod 512) for L = samples x target / source. */
    static boost::shared_ptr<juce::AudioBuffer<float>> resampleBuffer (boost::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                       double sourceRate, double targetRate);

    QLEnvelopeExtractor() = default;

    /** Allocates room for 2 x blockSize levels and sets the coefficients for the rate. */
    void prepare (double sampleRate, int blockSize);
    /** Follows the larger magnitude of channels 0 and 1 over every sample of the block. The
        output holds the first 2 x blockSize levels of a longer block. */
    void process (const juce::AudioBuffer<float>& buffer);
    /** What the slot does when it holds no sound. */
    void setLevel (float newLevel) noexcept  { level = newLevel; }

    float getLevel() const noexcept  { return level; }
    const float* getOutput() const noexcept  { return output.get(); }
    int getOutputSize() const noexcept  { return outputSize; }
    juce::SmoothedValue<float>& getSmoothedLevel() noexcept  { return smoothedLevel; }

    float getAttackCoefficient() const noexcept   { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept  { return releaseCoefficient; }

    /** exp(ln 0.01 / (ms x rate / 1000)): covers 99 % of a step in that time. */
    static float coefficientFor (float milliseconds, double sampleRate);

private:
    std::unique_ptr<float[]> output;
    int outputSize = 0;
    float level = 0.0f;
    float attackCoefficient = 0.0f;
    float attackTime = 20.0f;
    float releaseCoefficient = 0.0f;
    float releaseTime = 200.0f;
    double sampleRate = 44100.0;
    juce::SmoothedValue<float> smoothedLevel { 0.0f };
};
