#include "tags/services/QLLocaleManager.h"

QLLocaleManager* QLLocaleManager::getInstance()
{
    // Created once under the compiler's own lock and deliberately never destroyed, so that a
    // sort on a thread that outlives static destruction never meets a closed collator.
    static QLLocaleManager* instance = new QLLocaleManager();
    return instance;
}

QLLocaleSorter& QLLocaleManager::sorterFor (const juce::String& language)
{
    const juce::ScopedLock sl (lock);
    auto& sorter = sorters[language];

    if (sorter == nullptr)
        sorter = std::make_unique<QLLocaleSorter> (language);

    return *sorter;
}

void QLLocaleManager::getCollator (juce::StringArray& values, const juce::String& language)
{
    sorterFor (language).sort (values);
}

bool QLLocaleManager::collatesBefore (const juce::String& a, const juce::String& b, const juce::String& locale)
{
    return sorterFor (locale).compare (a, b) < 0;
}

juce::String QLLocaleManager::getPreferredLanguage (bool bareLanguage)
{
    auto language = juce::SystemStats::getDisplayLanguage().trim();
    if (language.isEmpty() || language == "C" || language == "POSIX")
        language = "en";
    // A POSIX locale name may carry an encoding or a variant ("en_GB.UTF-8", "de_DE@euro").
    language = language.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
    if (bareLanguage)
        language = language.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("_", false, false);
    return language;
}
