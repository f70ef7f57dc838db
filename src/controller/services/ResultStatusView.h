#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLSQLite;

/**
    What the application controller shows of a result change in the main content: the status
    line above the results, the pre-filter items that line names, and the filter browser's data.
    The main content implements it beside its TrellisContent operations; the controller finds it
    on the content it was given and shows nothing where the content lacks it.
*/
class ResultStatusView
{
public:
    virtual ~ResultStatusView() = default;

    /** The display names of the pre-filter items, in their order; empty without any. */
    virtual juce::StringArray getPreFilterNames() = 0;
    /** Sets the status label's text, sending no change notification. */
    virtual void setResultStatusText (const juce::String& text) = 0;
    /** Gives the filter browser its browse data (built for the chosen columns) and the
        database's whole facet-field list, from which the user may pick other columns. */
    virtual void setFilterBrowserData (boost::shared_ptr<QLSQLite> browseData,
                                       const juce::StringArray& facetFields) = 0;
};
