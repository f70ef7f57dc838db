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
