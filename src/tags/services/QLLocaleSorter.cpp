/*
 * Compares and sorts strings through one ICU collator that the constructor opens and the
 * destructor closes. Sorting orders a copy with the same comparison and then refills the caller's
 * array, so both follow one order.
 */
#include "tags/services/QLLocaleSorter.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <vector>

QLLocaleSorter::QLLocaleSorter (const juce::String& language)
{
    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open (language.toRawUTF8(), &status);

    if (U_FAILURE (status))
        collator = nullptr;
}

QLLocaleSorter::~QLLocaleSorter()
{
    if (collator != nullptr)
        ucol_close (collator);
}

int QLLocaleSorter::compare (const juce::String& a, const juce::String& b) const
{
    // Without a collator the order is JUCE's natural one, where "a2" comes before "a10".
    if (collator == nullptr)
        return a.compareNatural (b);

    UErrorCode status = U_ZERO_ERROR;
    const auto result = ucol_strcollUTF8 (collator, a.toRawUTF8(), -1, b.toRawUTF8(), -1, &status);

    if (U_FAILURE (status))
        return a.compare (b);

    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

void QLLocaleSorter::sort (juce::StringArray& values) const
{
    // std::stable_sort works on this copy, so the array is changed only once the order is
    // complete.
    std::vector<juce::String> sorted (values.begin(), values.end());
    std::stable_sort (sorted.begin(), sorted.end(),
                      [this] (const juce::String& a, const juce::String& b) { return compare (a, b) < 0; });

    values.clearQuick();

    for (auto& value : sorted)
        values.add (std::move (value));
}
