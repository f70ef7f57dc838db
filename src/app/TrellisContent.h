#pragma once

#include "QLJuce.h"

/**
    The main window's content component, as the application controller sees it: the results
    table and its refresh, the filter row, the filter browser and the side tabs. The main-window
    issue builds the component; it creates the controller, initialises it, attaches itself with
    QLAppController::setContent and deletes the controller when it goes.
*/
class TrellisContent : public juce::Component
{
public:
    ~TrellisContent() override = default;

    /** The results table; never null once the content is built. */
    virtual juce::TableListBox* getResultsTable() = 0;
    /** Updates the results table's rows and repaints it. */
    virtual void refreshResults() = 0;

    /** Whether the filter row holds a playlist pill (one with the property "listleg"). */
    virtual bool hasPlaylistFilter() = 0;
    virtual bool isFilterBrowserShown() = 0;

    /** Hands a filter to the filter row: with replace, it replaces every pill and facet
        selection; the row then runs the merged search. */
    virtual void handOverFilter (const juce::var& filter, bool replace) = 0;

    /** Where the side tabs are on the screen (bubble messages point at them). */
    virtual juce::Rectangle<int> getSideTabsScreenBounds()  { return getScreenBounds(); }
    virtual void toggleMetadataTab() {}
};
