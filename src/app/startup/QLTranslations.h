#pragma once

#include "QLJuce.h"

/** The text of the program's translations: "engstrings.txt" of the Resources folder followed by
    "\r" (nothing when it is missing), then "jp.txt" of the Resources folder, or, when Resources
    has none, the support folder's "jp.txt". The result is JUCE's localised-strings format. */
juce::String buildTranslationText (const juce::File& resources, const juce::File& supportFolder);
