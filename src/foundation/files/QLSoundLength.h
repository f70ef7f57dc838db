#pragma once

#include "QLJuce.h"

/** The frames of the file's sound by the first of the formats that opens it (opened says whether
    one did), as numbered siblings are compared; 0 when none does. */
juce::int64 lengthInSamples (juce::AudioFormatManager& formats, const juce::File& file, bool& opened);
