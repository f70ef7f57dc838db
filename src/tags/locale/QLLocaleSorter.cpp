#include "tags/locale/QLLocaleSorter.h"

#include "tags/locale/QLLocaleManager.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <vector>

QLLocaleSorter::QLLocaleSorter (const juce::String& localeName)
{
    const auto name = localeName.isNotEmpty() ? localeName : QLLocaleManager::getPreferredLanguage (false);

    if (name.isEmpty())
        return;

    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open (name.toRawUTF8(), &status);

    // A collator ICU hands back with a failure is still used: it is the best ICU has.
    jassert (U_SUCCESS (status));
}

QLLocaleSorter::~QLLocaleSorter()
{
    if (collator != nullptr)
        ucol_close (collator);
}

int QLLocaleSorter::compare (const juce::String& a, const juce::String& b) const
{
    if (collator == nullptr)
        return 0;

    // UTF-16 with surrogate pairs, so that characters outside the BMP take part whole.
    const auto first = a.toUTF16(), second = b.toUTF16();
    const auto result = ucol_strcoll (collator,
                                      reinterpret_cast<const UChar*> (first.getAddress()), -1,
                                      reinterpret_cast<const UChar*> (second.getAddress()), -1);

    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

void QLLocaleSorter::sort (juce::StringArray& values) const
{
    if (collator == nullptr || values.size() < 2)
        return;

    std::sort (values.begin(), values.end(),
               [this] (const juce::String& a, const juce::String& b) { return compare (a, b) < 0; });
}
