#pragma once

#include "QLJuce.h"

/** One advanced-search condition: a field, an operator type, the data type the operator works
    on and the value (or, for the two list operators, the values) to compare with. Built by the
    Advanced Find window, the controller's typed field search and the duration editor; shared by
    reference count between the arrays that carry it, and turned into SQL by the database
    controllers. Travels inside requests, saved searches and logs as its toVar form. */
class SearchCriterion : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SearchCriterion>;

    /** Data type codes, as stored in requests and saved searches. */
    enum DataType { boolean = 0, number = 1, text = 2, date = 3 };

    /** Operator types: the Advanced Find menu id minus 1. Types 6, 7, 16 and 17 are unused. */
    enum Type
    {
        equal = 0, greater = 1, less = 2, greaterOrEqual = 3, lessOrEqual = 4, notEqual = 5,
        contains = 8, notContains = 9, beginsWith = 10, endsWith = 11,
        yes = 12, no = 13, oneOf = 14, noneOf = 15,
        after = 18, before = 19, on = 20, notOn = 21, onOrBefore = 22, onOrAfter = 23,
        isEmpty = 24
    };

    /** A library column name (never its display name), or "search_index" for the full-text index. */
    juce::String field;
    int type = equal;
    int datatype = boolean;
    juce::String value;
    /** The values of the list operators (oneOf, noneOf). */
    juce::StringArray data;

    /** Whether the operator type compares with the list in data. */
    static bool usesData (int t) noexcept   { return t == oneOf || t == noneOf; }
    /** Whether the operator type compares with value ("is empty" and the lists do not). */
    static bool usesValue (int t) noexcept  { return ! usesData (t) && t != isEmpty; }

    /** The var form: "field", "type", "datatype", then "data" (lists) or "value" (every type
        but the lists and "is empty"), in that order. */
    juce::var toVar() const
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("field", field);
        object->setProperty ("type", type);
        object->setProperty ("datatype", datatype);

        if (usesData (type))
        {
            juce::Array<juce::var> items;
            for (const auto& item : data)
                items.add (item);
            object->setProperty ("data", items);
        }

        if (usesValue (type))
            object->setProperty ("value", value);

        return juce::var (object.get());
    }
};

using SearchCriteria = juce::ReferenceCountedArray<SearchCriterion>;
