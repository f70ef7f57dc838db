#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    What the slot recorder writes a recording through: a WAV writer with a thread of its own
    that opens its file when made and finishes and closes it when deleted. `write` runs on the
    audio thread and only queues the frames. The audition engine's writer stands behind it; the
    program installs the factory at start-up (QLSlotRecordOutput::install), and until then no
    recording can start.
*/
class QLSlotRecordWriter
{
public:
    virtual ~QLSlotRecordWriter() = default;

    /** Queues frames of two channels without waiting. */
    virtual void write (const float* const* channels, int frames) = 0;
    virtual juce::File getFile() const = 0;

    /** Makes a writer for file at the rate and bit depth, with the options tree (the sampler's
        preferences), paused or not, and extra channels; null when none can be made. */
    using Factory = std::function<std::unique_ptr<QLSlotRecordWriter> (const juce::File& file, double sampleRate,
                                                                      const juce::ValueTree& options, bool paused,
                                                                      int bitsPerSample, int extraChannels)>;
    static Factory& factory();
};
