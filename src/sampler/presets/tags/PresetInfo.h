#pragma once

#include "QLJuce.h"

/** What the tag scanner records of one preset file: the tags and uuid stored in it, and its id
    in the tag index (-1 until the index hands one out; 0 in the record of an unknown path). */
struct PresetInfo
{
    int id = -1;
    juce::var tags;
    juce::String uuid;
};

/** The scanner's records by the preset files' full paths, guarded by their own lock. */
using PresetInfoMap = juce::HashMap<juce::String, PresetInfo, juce::DefaultHashFunctions, juce::CriticalSection>;
