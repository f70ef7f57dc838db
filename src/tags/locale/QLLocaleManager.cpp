#include "tags/locale/QLLocaleManager.h"

#include "platform/system/QLPreferredLanguages.h"
#include "platform/text/QLUTF8Text.h"

#include <unicode/uloc.h>

#include <vector>

QLLocaleManager* QLLocaleManager::getInstance()
{
    // Created once under the compiler's own lock and deliberately never destroyed, so that a
    // sort on a thread that outlives static destruction never meets a closed collator.
    static QLLocaleManager* instance = new QLLocaleManager();
    return instance;
}

QLLocaleManager::QLLocaleManager()
{
    sorters[juce::String()] = std::make_unique<QLLocaleSorter> (juce::String());
}

QLLocaleSorter& QLLocaleManager::sorterFor (const juce::String& localeName)
{
    // Sorters are never removed before the process ends, so the reference outlives the lock.
    const juce::ScopedLock sl (lock);
    auto& sorter = sorters[localeName];

    if (sorter == nullptr)
        sorter = std::make_unique<QLLocaleSorter> (localeName);

    return *sorter;
}

int QLLocaleManager::compare (const juce::String& a, const juce::String& b, const juce::String& localeName)
{
    return sorterFor (localeName).compare (a, b);
}

bool QLLocaleManager::lessThan (const juce::String& a, const juce::String& b, const juce::String& localeName)
{
    return compare (a, b, localeName) < 0;
}

void QLLocaleManager::sortStrings (juce::StringArray& values, const juce::String& localeName)
{
    sorterFor (localeName).sort (values);
}

juce::String QLLocaleManager::getPreferredLanguage (bool bareLanguage)
{
    juce::String language ("en");

    const auto preferred = qlPreferredLanguages();
    // An empty first entry is taken as it is: the empty-name sorter then has no collator.
    if (! preferred.empty())
        language = QLUTF8Text::toString (preferred.front().c_str());

    if (bareLanguage)
        language = language.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("_", false, false);

    return language;
}

juce::String QLLocaleManager::getDisplayLanguage (const juce::String& localeName)
{
    std::vector<UChar> buffer (157);
    UErrorCode status = U_ZERO_ERROR;
    auto length = uloc_getDisplayLanguage (localeName.toRawUTF8(), "en", buffer.data(), (int32_t) buffer.size(), &status);

    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        buffer.assign ((size_t) length + 1, 0);
        status = U_ZERO_ERROR;
        length = uloc_getDisplayLanguage (localeName.toRawUTF8(), "en", buffer.data(), (int32_t) buffer.size(), &status);
    }

    if (status != U_ZERO_ERROR || length <= 0)
        return {};

    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer.data())),
                         (size_t) length);
}
