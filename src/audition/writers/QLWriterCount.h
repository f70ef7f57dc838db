#pragma once

#include "QLJuce.h"

/** How many frames a writer takes from a block: min(frames, buffer length - start), where frames
    0 means the whole buffer unless zeroMeansNothing. Zero or negative means nothing is taken; the
    writers return that value unchanged so callers see how far the start lay past the end. */
inline int qlWriterFrameCount (const juce::AudioBuffer<float>& buffer, int frames, int start, bool zeroMeansNothing = false)
{
    const int available = buffer.getNumSamples() - start;
    if (frames == 0 && ! zeroMeansNothing)
        return available;
    return juce::jmin (frames, available);
}
