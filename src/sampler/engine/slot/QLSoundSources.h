#pragma once

#include "sampler/engine/services/QLSynthLoaderThread.h"

#include <functional>

/** Where a slot restore gets the audio of each sound it rebuilds. A function may stay empty when
    the restore will not need it. */
struct QLSoundSources
{
    /** Sounds stored by reference. */
    std::function<QLSharedAudio (const juce::String& reference)> byReference;
    /** Sounds whose audio travels with the preset (a file that carries its own preset). */
    std::function<QLSharedAudio()> embeddedAudio;
    /** Sounds read from their source file. */
    std::function<QLSharedAudio (QLSharedAttributes)> fromAttributes;
    /** Used in place of each sound's own attributes when set. */
    QLSharedAttributes attributesOverride;
    /** Filled by the restore: the sources that were not found. */
    juce::StringArray missingSources;
};
