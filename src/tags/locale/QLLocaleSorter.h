#pragma once

#include "QLJuce.h"

struct UCollator;

/** Compares and sorts texts by the collation rules of one locale (ICU). ICU answers a locale it
    does not know with its root rules. A sorter without a collator (no locale name and no
    preferred language) calls every pair equal and leaves arrays as they are. Using one sorter
    from several threads at once is safe: ICU's comparison does not change the collator. */
class QLLocaleSorter
{
public:
    /** An empty name stands for the user's preferred language, region included. */
    explicit QLLocaleSorter (const juce::String& localeName);
    ~QLLocaleSorter();

    /** -1, 0 or 1; both texts are compared whole, characters beyond U+FFFF included. */
    int compare (const juce::String& a, const juce::String& b) const;
    bool lessThan (const juce::String& a, const juce::String& b) const  { return compare (a, b) < 0; }
    /** In place, ascending; unstable: texts that collate equal may end in any order. */
    void sort (juce::StringArray& values) const;

    bool hasCollator() const noexcept  { return collator != nullptr; }

private:
    UCollator* collator = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLLocaleSorter)
};
