#pragma once

#include "QLJuce.h"

/** The naming counter: the preference "counter" (int) formatted with "counterFmt" (a printf
    form, default "%.3i"), both in the application model's valuePrefs tree. Read under a
    process-wide lock, because transfers name files from several threads. */
juce::String formattedCounterPreference();

/** printf of one int with a user-supplied form. Only a form with at most one integer conversion
    (flags, width and precision allowed, "%%" as literal) is used; any other form would read
    arguments that were never passed, so the default "%.3i" is used instead. */
juce::String formatCounter (const juce::String& format, int value);
