#pragma once

#include "search/query/SearchCriterion.h"

/** Turns the criterion values of a search request ("adv", "dur": objects with "field", "type",
    "datatype" and "value" or "data") back into criteria, in input order. A var that is no array
    gives none; an element that is no object is skipped after an assertion. */
SearchCriteria searchCriteriaFromVar (const juce::var& criteria);
