#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

class QLCFDictionary;

/** The float buffer a sound is loaded into, at the rate it was asked for. */
using QLSoundBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

/** What loads a sound into memory: (path or http address, its metadata, a second metadata
    output, options with "sampleRate" and "bitDepth", an optional progress function). */
using QLSoundMemoryLoader = std::function<QLSoundBuffer (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata,
                                                         boost::shared_ptr<QLCFDictionary>& extra, const juce::ValueTree& options,
                                                         std::function<void (float)> progress)>;

/** The conversion engine stands above the sampler, so it installs the loading at start-up. */
void setSoundMemoryLoader (QLSoundMemoryLoader loader);

/** Converts the sound into memory at the options' "sampleRate" (and "bitDepth"), through the
    installed loader. Empty when the set-up fails, nothing was converted or no loader is
    installed; the failure is logged. Any thread but the message thread. */
QLSoundBuffer loadSoundIntoMemory (const juce::String& source, boost::shared_ptr<QLCFDictionary> metadata,
                                   boost::shared_ptr<QLCFDictionary>& extra, const juce::ValueTree& options,
                                   std::function<void (float)> progress = {});
