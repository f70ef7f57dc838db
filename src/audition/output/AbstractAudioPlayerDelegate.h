#pragma once

#include "QLJuce.h"

/** An output of the audition player: runs the juce::AudioProcessor it is given (the audition
    chain or the sampler) on some audio clock and reports the output rate. The sound card
    (AudioCardOutput) and the ReWire link are the two; the player owns one at a time, calls start
    after constructing it (deleting it when start returns an error text) and close before
    deleting it. */
class AbstractAudioPlayerDelegate
{
public:
    virtual ~AbstractAudioPlayerDelegate() = default;

    /** Empty on success, else an error text. */
    virtual juce::String start() = 0;
    virtual void close() = 0;
    /** Attaches the processor: it is prepared and starts rendering at once. */
    virtual void setSource (juce::AudioProcessor* processor) = 0;
    virtual void removeSource() = 0;
    virtual bool hasSource() = 0;
    virtual bool isAttached() = 0;
    /** 0 when there is no device. */
    virtual double getOutputSampleRate() = 0;
    virtual juce::String getOutputName() = 0;
    virtual juce::AudioProcessorPlayer* getProcessorPlayer()  { return nullptr; }
};
