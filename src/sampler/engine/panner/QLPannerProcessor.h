#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <cmath>

/** One second-order section in double precision (direct form II), pass-through until given
    coefficients. States that fall below 2^-24 are flushed to 0. */
struct QLPannerBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    float process (float in) noexcept
    {
        const double w = (double) in - a1 * z1 - a2 * z2;
        const double out = b0 * w + b1 * z1 + b2 * z2;
        z2 = std::abs (z1) < denormalLimit ? 0.0 : z1;
        z1 = std::abs (w) < denormalLimit ? 0.0 : w;
        return (float) out;
    }

    static constexpr double denormalLimit = 1.0 / 16777216.0;
};

/** The panning model a slot's surround panner applies (its gains per output channel); built by
    the panner component's side of the engine and handed over as pending. */
struct QLPanningModel;

/**
    The surround panner of one sampler slot: spreads the slot's stereo signal over up to eight
    outputs. Every slot synthesiser owns one from its construction. A new processor has no panning
    model and its filters pass the signal straight through.
*/
class QLPannerProcessor
{
public:
    QLPannerProcessor() = default;
    ~QLPannerProcessor() = default;

    static constexpr int maxOutputs = 8;

    /** Runs the block through the input filters (when input filtering is on); the panning stage
        applies once the engine supplies a model. */
    void processBlock (juce::AudioBuffer<float>& buffer);

    /** A new model is stored as pending and taken over at the start of the next block. */
    void setPendingModel (boost::shared_ptr<QLPanningModel> model)  { pendingModel = std::move (model); }
    const boost::shared_ptr<QLPanningModel>& getCurrentModel() const noexcept  { return currentModel; }
    const boost::shared_ptr<QLPanningModel>& getPendingModel() const noexcept  { return pendingModel; }

    bool methodSelector = false;
    bool lowFrequencySendOn = true;
    bool inputFilteringOn = false;
    QLPannerBiquad lowFrequencyFilters[2];
    QLPannerBiquad inputFilters[2];

    juce::SmoothedValue<float> outputGains[maxOutputs];
    juce::SmoothedValue<float> secondOutputGains[maxOutputs];
    juce::SmoothedValue<float> lowFrequencySendGain { 0.0f };

private:
    boost::shared_ptr<QLPanningModel> currentModel, pendingModel;
    juce::AudioBuffer<float> work;

    JUCE_DECLARE_NON_COPYABLE (QLPannerProcessor)
};
