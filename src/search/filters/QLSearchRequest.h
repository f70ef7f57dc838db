#pragma once

#include "QLJuce.h"

/*  The search request: the one object that the filter row merges out of its filter values, and
    the text forms in which requests are logged and filter lists are saved. Filter values and
    requests are juce::var objects shared by reference count (see AmalgamFilterHolder). */
namespace QLSearchRequest
{
/** Merges a filter list into a request. A list that is no array, or an empty one, gives a void
    var (the end of the search), never an empty object. Each filter is read as the first kind
    key it has, in the order term, facet, field, list, listleg, excludeartwork, artwork, faves,
    tag, mb, advanced, dur, vector; a filter that is no object or of no known kind is skipped
    after an assertion. The single-valued members ("pl", "plleg", "faves", "cache",
    "cachestamp", "adv", "dur", "vec") come first, in the order of their first filter, the last
    filter of a kind winning; then "artwork", "excludeartwork", "facets", "terms", "mb" and
    "multitags" when not empty. "cachestamp" is the time of the merge in epoch milliseconds. */
juce::var build (const juce::var& filterList);

/** The kind key of a filter value in the merge's order; empty for no object or no known kind. */
juce::String kindOf (const juce::var& filter);

/** The log line of a request: "Search:" followed by its multi-line JSON. */
juce::String logLine (const juce::var& request);

/** A filter list as one-line JSON (what a saved search stores), and back; text that is not
    JSON gives a void var. */
juce::String filtersToText (const juce::var& filterList);
juce::var filtersFromText (const juce::String& text);

/** A fresh random (version 4) UUID as 32 lower-case hex digits without dashes: a vector
    filter's "umid", after which the database names the search's result table. */
juce::String newUmid();
}
