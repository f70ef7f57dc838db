#pragma once

#include "metadata/writerbase/AudioWriter.h"

#include <forward_list>
#include <memory>

/**
    Keeps every written block as its own buffer and joins them into one at the end, for renders
    whose length is not known beforehand (the sampler's offline renders own one). Unlike the other
    writers, frames 0 takes nothing. One thread only.
*/
class LinkedMemoryWriter : public AudioWriter
{
public:
    int write (const juce::AudioBuffer<float>& buffer, int frames, int start) override;

    /** Null when nothing was written; otherwise the blocks one after the other, with the first
        block's channel count (channels a block lacks stay silent in its stretch). */
    std::shared_ptr<juce::AudioBuffer<float>> getJoinedBuffer() const;

private:
    std::forward_list<std::shared_ptr<juce::AudioBuffer<float>>> blocks;
    std::forward_list<std::shared_ptr<juce::AudioBuffer<float>>>::iterator tail = blocks.before_begin();
};
