#pragma once

#include "tags/locale/QLLocaleSorter.h"

#include "QLJuce.h"

#include <map>
#include <memory>

/** The process-wide keeper of locale collators: one QLLocaleSorter per locale name (compared
    exactly, so "de-AT" and "de_AT" are two), made on first use and kept for the life of the
    process; the empty name is the user's preferred language. Database-controller threads and Lua
    work queues use it as well as the message thread, so every operation takes the manager's lock
    while it finds or makes a sorter. */
class QLLocaleManager
{
public:
    /** Never null; created on first use. */
    static QLLocaleManager* getInstance();

    /** -1 when a sorts before b by the rules of the locale, 0 when the collator calls them equal
        (or there is no collator), 1 when a sorts after b. */
    int compare (const juce::String& a, const juce::String& b, const juce::String& localeName);

    /** True when compare gives -1; equal texts give false. */
    bool lessThan (const juce::String& a, const juce::String& b, const juce::String& localeName);
    /** The same as lessThan. */
    bool collatesBefore (const juce::String& a, const juce::String& b, const juce::String& localeName)
    {
        return lessThan (a, b, localeName);
    }

    /** Sorts the values in place in ascending collation order of the locale. */
    void sortStrings (juce::StringArray& values, const juce::String& localeName);
    /** The same as sortStrings. */
    void getCollator (juce::StringArray& values, const juce::String& localeName)  { sortStrings (values, localeName); }

    /** The first of the user's preferred languages, such as "de_AT" ("en" when the runtime names
        none); with bareLanguage, cut before its first "-" and then its first "_". */
    static juce::String getPreferredLanguage (bool bareLanguage);

    /** The English name of the locale's language ("German" for "de"); empty whenever ICU answers
        with anything but plain success, as it does (with a warning) for an unknown code. */
    static juce::String getDisplayLanguage (const juce::String& localeName);

private:
    QLLocaleManager();

    QLLocaleSorter& sorterFor (const juce::String& localeName);

    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<QLLocaleSorter>> sorters;

    JUCE_DECLARE_NON_COPYABLE (QLLocaleManager)
};
