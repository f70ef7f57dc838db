#pragma once

#include "QLJuce.h"

/** One advanced-find condition: a field, a comparison, the field's data type and the value (or
    the list of values of the list comparisons). Shared by the advanced-find view and the
    database controllers, which turn it into SQL. */
class SearchCriterion : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SearchCriterion>;

    enum DataType { number = 1, text = 2, date = 3 };

    juce::String field;
    int comparison = 0;        // the advanced-find item id minus 1
    int dataType = text;
    juce::String value;
    juce::StringArray values;  // for the "is one of" comparisons
};

using SearchCriteria = juce::ReferenceCountedArray<SearchCriterion>;
