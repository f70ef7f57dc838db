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

private:
    QLLocaleManager() = default;

    QLLocaleSorter& sorterFor (const juce::String& language);

    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<QLLocaleSorter>> sorters;

    JUCE_DECLARE_NON_COPYABLE (QLLocaleManager)
};
