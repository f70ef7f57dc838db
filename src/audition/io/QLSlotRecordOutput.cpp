/*
 * Adapts the slot recorder's writer interface to QLWriteAudioOutput: install() sets the shared
 * factory, and each writer it makes forwards its blocks to an output of its own.
 */
#include "audition/io/QLSlotRecordOutput.h"

#include "audition/io/QLWriteAudioOutput.h"

QLSlotRecordOutput::QLSlotRecordOutput (const juce::File& file, double sampleRate, const juce::ValueTree& options,
                                        bool paused, int bitsPerSample, int extraChannels)
    : output (std::make_unique<QLWriteAudioOutput> (file, sampleRate, options, paused, bitsPerSample, extraChannels))
{
}

// Defaulted here, where QLWriteAudioOutput is a complete type; the header only forward-declares
// it, and unique_ptr could not delete it there.
QLSlotRecordOutput::~QLSlotRecordOutput() = default;

void QLSlotRecordOutput::write (const float* const* channels, int frames)
{
    // Two source channels are promised, so the caller must supply at least two channel pointers.
    output->writeOutput (channels, frames, 2);
}

juce::File QLSlotRecordOutput::getFile() const
{
    return output->getFile();
}

void QLSlotRecordOutput::install()
{
    QLSlotRecordWriter::factory() = [] (const juce::File& file, double sampleRate, const juce::ValueTree& options,
                                        bool paused, int bits, int extraChannels) -> std::unique_ptr<QLSlotRecordWriter>
    {
        return std::make_unique<QLSlotRecordOutput> (file, sampleRate, options, paused, bits, extraChannels);
    };
}
