#pragma once

#include "sampler/fx/chain/QLSlotRecordWriter.h"

class QLWriteAudioOutput;

/** The sampler's slot recordings written through the audition writer (QLWriteAudioOutput):
    install() makes it the slot recorder's writer factory (start-up, and the suites' services). */
class QLSlotRecordOutput final : public QLSlotRecordWriter
{
public:
    QLSlotRecordOutput (const juce::File& file, double sampleRate, const juce::ValueTree& options, bool paused,
                        int bitsPerSample, int extraChannels);
    ~QLSlotRecordOutput() override;

    void write (const float* const* channels, int frames) override;
    juce::File getFile() const override;

    static void install();

private:
    std::unique_ptr<QLWriteAudioOutput> output;
};
