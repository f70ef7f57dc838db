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

    /** The criterion value that travels in search requests: "field", "type", "datatype", then
        "data" for the two list comparisons (14, 15), no operand for 24 and 25, else "value". */
    juce::var toVar() const
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("field", field);
        object->setProperty ("type", comparison);
        object->setProperty ("datatype", dataType);
        if (comparison == 14 || comparison == 15)
        {
            juce::Array<juce::var> data;
            for (const auto& item : values)
                data.add (item);
            object->setProperty ("data", data);
        }
        else if (comparison != 24 && comparison != 25)
        {
            object->setProperty ("value", value);
        }
        return juce::var (object.get());
    }
};

using SearchCriteria = juce::ReferenceCountedArray<SearchCriterion>;
