#pragma once

#include "QLJuce.h"

/** The base of every object the program streams audio samples into (file writers for recording
    and conversion, memory writers, the AAF export): prepared once with the largest block size,
    handed blocks of float samples, finished at the end, then deleted through this base. */
class AudioWriter
{
public:
    virtual ~AudioWriter() = default;

    virtual void prepareToWrite (int /*maximumBlockSize*/) {}
    virtual void finishWriting() {}
    /** Takes min(numSamples, buffer length - startSample) samples from startSample (0 samples:
        the whole buffer) and returns how many it took. The base takes none and logs it: every
        concrete writer overrides this. */
    virtual int write (const juce::AudioBuffer<float>& buffer, int numSamples, int startSample);
    /** Completes and closes what the writer writes into (after finishWriting) and returns the
        first failure of any write, flush or close so far, or an empty text when everything
        reached its file. Only destruction follows it. */
    virtual juce::String close()  { return {}; }

    /** The same for samples as integer formats hold them (left-justified in 32 bits), one
        pointer per channel, for sources whose samples floats cannot hold exactly. The base turns
        them into floats (x / 2^31) and writes those; a writer that stores integers overrides it. */
    virtual int writeIntegers (const int* const* channels, int numChannels, int numSamples, int startSample);
};
