#pragma once

#include "QLJuce.h"

#include <memory>

/*
    Orders name lists by the orders the user saved with the reorderable list rows: v5Prefs
    "dbOrder" for database names and "fieldOrder" for field names, one child per name with the
    name in "source". Names with a saved place come first, in that place's order; the others
    follow in string order; "RAM DB" without a saved place goes before every other name. Free
    functions that the controller, the content and the filter row call on the message thread.
*/
using SharedNameList = std::shared_ptr<juce::StringArray>;

/** A new ordered list when "dbOrder" exists and names is set; otherwise names itself. */
SharedNameList sortByDatabaseOrder (SharedNameList names);

/** A new list, ordered when "fieldOrder" exists, else a copy in the given order. */
SharedNameList sortByFieldOrder (const juce::StringArray& names);
