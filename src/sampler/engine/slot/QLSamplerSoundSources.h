#pragma once

#include "sampler/engine/loading/QLSynthLoaderThread.h"

#include <functional>

/** Where a slot restore gets the audio of each sound it rebuilds. A provider may stay empty when
    the restore cannot need it; a provider that finds nothing returns null. */
struct QLSamplerSoundSources
{
    /** Audio stored by reference (the sound's checksum text). */
    std::function<QLSharedAudio (const juce::String& reference)> referenceProvider;
    /** The audio of the file that carries the preset (a container whose audio travels with it);
        called with 0. */
    std::function<QLSharedAudio (int)> embeddedProvider;
    /** Decodes the source file a source record names. */
    std::function<QLSharedAudio (QLSharedAttributes)> sourceProvider;
    /** Used in place of each sound's own source record when set. */
    QLSharedAttributes attributesOverride;
    /** Filled by the restore: the url (or, without one, the path) of each source not found. */
    juce::var missingSources { juce::Array<juce::var>() };
};
