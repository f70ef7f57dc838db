#pragma once

#include "tags/services/QLLocaleSorter.h"

#include "QLJuce.h"

#include <map>
#include <memory>

/** The process-wide keeper of locale collators: one QLLocaleSorter per language, made on first
    use and kept for the life of the process. Safe to use from any thread. */
class QLLocaleManager
{
public:
    /** Never null; created on first use. */
    static QLLocaleManager* getInstance();

    /** Sorts the values in place by the rules of the language (a code such as "de"). */
    void getCollator (juce::StringArray& values, const juce::String& language);

    /** True when a sorts before b by the rules of the locale (a name such as "de" or "sv_SE"),
        comparing both texts in full; equal texts give false. */
    bool collatesBefore (const juce::String& a, const juce::String& b, const juce::String& locale);

    /** The first of the user's preferred languages, such as "en-GB" ("en" when the system names
        none); with bareLanguage, cut at "-" or "_" to the language alone. */
    static juce::String getPreferredLanguage (bool bareLanguage);

private:
    QLLocaleManager() = default;

    QLLocaleSorter& sorterFor (const juce::String& language);

    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<QLLocaleSorter>> sorters;

    JUCE_DECLARE_NON_COPYABLE (QLLocaleManager)
};
