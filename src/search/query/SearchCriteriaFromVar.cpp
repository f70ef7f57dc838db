/*
 * Copies the properties of each object element into a new criterion, which the result array keeps
 * alive by reference count.
 */
#include "search/query/SearchCriteriaFromVar.h"

SearchCriteria searchCriteriaFromVar (const juce::var& criteria)
{
    SearchCriteria result;

    if (const auto* elements = criteria.getArray())
    {
        for (const auto& element : *elements)
        {
            if (! element.isObject())
            {
                jassertfalse;
                continue;
            }

            SearchCriterion::Ptr criterion (new SearchCriterion());
            criterion->field = element.getProperty ("field", {}).toString();
            // A missing property is a void var and converts to 0, so an absent type reads as equal
            // and an absent datatype as boolean.
            criterion->type = (int) element.getProperty ("type", {});
            criterion->datatype = (int) element.getProperty ("datatype", {});

            // The property present decides, not the type: "value" wins over "data", and with
            // neither both stay empty.
            if (element.hasProperty ("value"))
                criterion->value = element.getProperty ("value", {}).toString();
            else if (const auto* data = element.getProperty ("data", {}).getArray())
                for (const auto& item : *data)
                    criterion->data.add (item.toString());

            result.add (criterion);
        }
    }

    return result;
}
