#pragma once

#include "QLJuce.h"
#include "search/panelfields/QLPanelFieldSource.h"
#include "waveform/animation/QLAnimatable.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <map>
#include <memory>
#include <vector>

class QLFlexNode;
class QLHelpButton;
class QLInterfaceButton;
class QLRDBFiltering;
class QLYogaAnimator;

/**
    The facet panel, the "Linked Filter" tab of the left panel: a stack of facet columns, each
    listing the values its field takes among the records that the current search would find
    without that column's own choice, so that a choice in one column narrows all the others.
    A choice does not search by itself: the panel merges every column choice with the filters
    standing in the filter row into one new filter list and hands it to its owner through
    applyFilterList. The main content owns the panel and installs the callbacks right after
    construction; a callback left unset does nothing.
*/
class QLRDBFilterHolder : public juce::Component,
                          public juce::DragAndDropTarget,
                          public juce::DragAndDropContainer,
                          public QLPanelFieldSource,
                          private juce::Timer,
                          private juce::ValueTree::Listener
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    static constexpr int columnGap = 0;
    static constexpr int timeSearchRowHeight = 20;

    QLRDBFilterHolder();
    ~QLRDBFilterHolder() override;

    /** The filter row's filter list. */
    boost::function<juce::var()> currentFilters;
    /** The filter row's search request. */
    boost::function<juce::var()> currentRequest;
    /** The toolbar search field's text. */
    boost::function<juce::String()> searchText;
    /** The distinct values of a field under a request (void: the whole library); null when none. */
    boost::function<SharedStrings (const juce::String& field, const juce::var& request)> facetValues;
    /** Replaces the filter row by the list. */
    boost::function<void (const juce::var& filters)> applyFilterList;
    /** Takes a new duration filter from the time search. */
    boost::function<void (const juce::var& filter)> timeSearchDone;
    /** Emitted by the clear-all button before the panel clears itself. */
    boost::signals2::signal<void()> clearAllRequested;

    /** The facet choices made outside the panel ("suggest" of "item" children with "field" and
        "value"), which the owner shares with the filter row. */
    juce::ValueTree getSelectionTree() const  { return selectionTree; }

    void setAvailableFields (SharedStrings fields);
    SharedStrings getAvailableFields() const noexcept  { return availableFields; }
    void getColumnFields (juce::StringArray& fields) const;
    void setColumnFields (const juce::StringArray& fields);

    void clearAllFilters();
    void clearAndRefresh();
    /** While visible, a refresh in 300 ms; a burst of calls gives one refresh. */
    void scheduleRefresh();
    void clearSelections();
    void addSelection (const juce::String& field, const juce::String& value);
    /** The filter row's close request: true when the panel removed the filter itself. */
    bool offerFilterRemoval (const juce::var& filter);

    void setColumnValue (QLRDBFiltering* column, const juce::var& choice, bool notify);
    /** The choice of a column, void when none. */
    juce::var getColumnValue (QLRDBFiltering* column) const;
    void applyFilters();
    /** The request of the column choices and the row's filters, leaving out the choice and side
        filter of `except` (nullptr: none left out); void when it has no member. */
    juce::var buildLinkedRequest (QLRDBFiltering* except) const;
    SharedStrings fetchColumnValues (QLRDBFiltering* column) const;
    void animateColumn (QLRDBFiltering* column, bool expand);
    void collapseAll();
    /** The refresh: the first expanded column fetches and shows its values. */
    void refreshNow();
    /** The clear-all button's action. */
    void clearAll();
    /** The time-search button's action: the duration editor in a call-out box. */
    void showTimeSearch();
    /** An accepted duration filter of the time search goes to the owner; then a refresh. */
    void takeTimeSearch (const juce::var& filter);

    int getNumColumns() const noexcept;
    QLRDBFiltering* getColumn (int index) const noexcept;
    /** The height an expanded column takes in the panel's current size. */
    int getExpandedHeight() const;
    bool isAnimating() const;

    // QLPanelFieldSource: the screensets' view of the column fields.
    juce::StringArray getPanelFields() override;
    void setPanelFields (const juce::StringArray& fields) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void buildLayout();
    void layoutNodes();

    juce::OwnedArray<QLRDBFiltering> columns;
    std::vector<std::pair<QLRDBFiltering*, juce::var>> columnChoices;
    SharedStrings availableFields;
    juce::ValueTree selectionTree { "suggest" };

    std::unique_ptr<QLInterfaceButton> clearAllButton;
    std::unique_ptr<QLInterfaceButton> timeSearchButton;
    std::unique_ptr<QLHelpButton> helpButton;
    juce::Font titleFont;
    juce::Image logo;

    QLFlexNode* rootNode = nullptr;
    QLFlexNode* stackNode = nullptr;
    QLFlexNode* timeSearchNode = nullptr;
    std::vector<QLFlexNode*> columnNodes;
    juce::OwnedArray<QLYogaAnimator> animators;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr juggler;

    JUCE_DECLARE_NON_COPYABLE (QLRDBFilterHolder)
};
