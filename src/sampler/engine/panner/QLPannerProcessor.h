#pragma once

#include "QLJuce.h"
#include "sampler/fx/dsp/QLBiquad.h"

#include <boost/shared_ptr.hpp>

class QLSurroundPanner;

/**
    The surround panner of one sampler slot: places input channel 0 of the slot's stereo block in
    the five-speaker field of its model (DBAP gains, each speaker's gain ramping across the block
    from its previous value) and adds the low-passed mono sum of both input channels to the LFE
    output (channel 3). Input channel 1 reaches the output only through that sum. Without a
    model the input is added channel by channel.

    The slot creates it with its model (handed in as pending, taken over at the next block) and
    turns the mode switch on. prepareToPlay and process run on the rendering thread; a block no
    longer than any before allocates nothing.
*/
class QLPannerProcessor
{
public:
    static constexpr int maxOutputs = 8;
    static constexpr int lfeChannel = 3;

    QLPannerProcessor();
    /** Not virtual: the slot owns the processor by value and destroys it through this type. */
    ~QLPannerProcessor();

    void prepareToPlay (double sampleRate, int blockSize);

    /** Adds the panned input to output (never clears it). radius 0..1 from the centre; angle in
        radians, counter-clockwise from the right (the slot passes pi/2 - "layer_spantheta"). */
    virtual void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float radius, float angle);
    virtual void idle() {}

    /** Taken over at the start of the next block. */
    void setPendingModel (boost::shared_ptr<QLSurroundPanner> model)  { pendingModel = std::move (model); }
    const boost::shared_ptr<QLSurroundPanner>& getCurrentModel() const noexcept  { return model; }
    const boost::shared_ptr<QLSurroundPanner>& getPendingModel() const noexcept  { return pendingModel; }

    bool modeSwitch = false;
    bool lfeOn = true;
    /** Runs the two work channels through inputFilter1 and inputFilter2 before they are panned
        and summed; off unless an owner shapes the input (the sections start as pass-through). */
    bool inputFilteringOn = false;
    QLBiquad lfeFilter1, lfeFilter2;
    QLBiquad inputFilter1, inputFilter2;

private:
    boost::shared_ptr<QLSurroundPanner> model, pendingModel;
    juce::AudioBuffer<float> scratch;

public:
    juce::SmoothedValue<float> gains[maxOutputs];
    /** The per-output gains of the second gain computation (the mode switch off); prepared with
        gains, so that they never start from stale values. */
    juce::SmoothedValue<float> secondGains[maxOutputs];
    juce::SmoothedValue<float> lfeGain { 0.0f };

private:
    JUCE_DECLARE_NON_COPYABLE (QLPannerProcessor)
};
