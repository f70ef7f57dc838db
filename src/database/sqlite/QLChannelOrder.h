#pragma once

#include "QLJuce.h"

/** The names of the fixed canonical channel order (L, R, C, LFE, ... 35 names) that occur in
    `names`, compared without regard to case, in canonical order and spelt as that order spells
    them, each once. Names outside the order are dropped. */
juce::StringArray orderChannelNames (const juce::StringArray& names);
