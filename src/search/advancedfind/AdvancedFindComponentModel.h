#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/** What the Advanced Find rows ask about the fields they offer: their names, data types (the
    codes of SearchCriterion) and known values. Shared by the Advanced Find component and its
    creator; message thread only. */
class AdvancedFindComponentModel
{
public:
    virtual ~AdvancedFindComponentModel() = default;

    /** The fields that have a list of known values. */
    virtual juce::StringArray& getValueListFields() = 0;
    /** The field names (never display names) offered by the field menus, in menu order. */
    virtual juce::StringArray getFieldNames() = 0;
    /** The data type code of a field: 0 bool, 1 number, 2 text, 3 date. */
    virtual int getDataType (const juce::String& field) = 0;
    /** The known values of a field; null when there are none. */
    virtual boost::shared_ptr<juce::StringArray> getValueList (const juce::String& field) = 0;
    /** Whether the model can answer at all. */
    virtual bool isAvailable()  { return true; }
};
