#pragma once

#include "QLJuce.h"

/** The text of the program's translations: "engstrings.txt" of the Resources folder followed by
    "\r" (nothing when it is missing), then "jp.txt" of the Resources folder, or, when Resources
    has none, the support folder's "jp.txt". The result is JUCE's localised-strings format. Each
    file is read as a regular file within a bound, its bytes as UTF-8 (malformed ones as U+FFFD),
    and only its lines that checkedTranslationLines keeps; what is left out is logged. */
juce::String buildTranslationText (const juce::File& resources, const juce::File& supportFolder);

/** The lines of a translation text that the framework's reader (juce::LocalisedStrings) reads
    within the line, joined by "\n"; dropped counts those left out. A line that opens a quoted
    text it closes must also open the quoted translation: the reader looks for the translation's
    quotes from one character past the end of the line's first text without checking that the
    line goes on (a line of "Search" alone, or of a text whose closing quote is escaped), and so
    reads past the end of the line's string. */
juce::String checkedTranslationLines (const juce::String& text, int& dropped);
