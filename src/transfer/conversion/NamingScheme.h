#pragma once

#include "QLJuce.h"

/** The naming expression of a user's naming scheme: field tokens between angle brackets become
    fields and the text between them quoted literals, so "<Filename:1>_<Pitch:1>" gives
    "|Filename:1|'_'|Pitch:1|". A scheme without both brackets is taken as an expression already;
    an empty result becomes "Filename:1". */
juce::String namingSchemeToExpression (const juce::String& scheme);
