#pragma once

#include "QLJuce.h"

/**
    The main window's content component: the toolbar, the filter row, the side panels with the
    filter browser, the results table, the overview area, the audition strip and the transfer
    row, laid out by one flexbox tree. The main window makes it with no arguments and owns it;
    the application controller sees it through the virtual operations below (the results table
    and its refresh, the filter row, the filter browser and the side tabs), which the
    controller's tests override with a plain stand-in.
*/
class TrellisContent : public juce::Component
{
public:
    TrellisContent();
    ~TrellisContent() override;

    /** The results table; never null once the content is built. */
    virtual juce::TableListBox* getResultsTable();
    /** Updates the results table's rows and repaints it. */
    virtual void refreshResults();

    /** Whether the filter row holds a playlist pill (one with the property "listleg"). */
    virtual bool hasPlaylistFilter();
    virtual bool isFilterBrowserShown();

    /** Hands a filter to the filter row: with replace, it replaces every pill and facet
        selection; the row then runs the merged search. */
    virtual void handOverFilter (const juce::var& filter, bool replace);

    /** Where the side tabs are on the screen (bubble messages point at them). */
    virtual juce::Rectangle<int> getSideTabsScreenBounds()  { return getScreenBounds(); }
    virtual void toggleMetadataTab() {}

    void resized() override;

private:
    juce::TableListBox resultsTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrellisContent)
};
