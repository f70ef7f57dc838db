#pragma once

#include "QLJuce.h"

struct UCollator;

/** Sorts texts by the collation rules of one language (ICU). Falls back to ICU's root rules when
    the language is unknown to ICU; sorting is safe from several threads at once. */
class QLLocaleSorter
{
public:
    explicit QLLocaleSorter (const juce::String& language);
    ~QLLocaleSorter();

    /** Stable, so values that collate equal keep their order. */
    void sort (juce::StringArray& values) const;
    int compare (const juce::String& a, const juce::String& b) const;

private:
    UCollator* collator = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLLocaleSorter)
};
