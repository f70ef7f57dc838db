#pragma once

#include "QLJuce.h"

/**
    What the plug-in hosting needs of a VST 2 instance beyond juce::AudioPluginInstance. JUCE's
    VST 2 host is compiled into this library only (over the fst headers), so these calls are the
    one way in; each returns false for an instance that is not a VST 2 plug-in.
*/
namespace qlvst2
{
/** The plug-in's bank chunk (not a preset chunk); false when it gives none. */
bool getBankChunk (juce::AudioPluginInstance& instance, juce::MemoryBlock& chunk);
/** Hands the plug-in a bank chunk. */
bool setBankChunk (juce::AudioPluginInstance& instance, const void* data, int sizeInBytes);

enum class ArrangementResult { noHandle, refused, reported };

/** Asks the plug-in for its speaker arrangements (dispatcher call 69, effGetSpeakerArrangement):
    the speaker type codes of its input and output. */
ArrangementResult getSpeakerArrangements (juce::AudioPluginInstance& instance, juce::Array<int>& inputTypes,
                                          juce::Array<int>& outputTypes);
}
