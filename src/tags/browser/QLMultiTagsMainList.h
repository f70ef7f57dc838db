#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    The tag browser's tag list: the tags of the selected family, one FacetListComponent row
    each, reporting a clicked tag (or chosen sub-tag) through the click callback.
*/
class QLMultiTagsMainList : public juce::Component,
                            public juce::ListBoxModel
{
public:
    QLMultiTagsMainList (const juce::var& tags, boost::function<void (const juce::var&)> clicked);
    ~QLMultiTagsMainList() override;

    /** Replaces the tags and scrolls back to the top. */
    void setItems (const juce::var& tags);
    const juce::var& getItems() const noexcept  { return tags; }

    juce::ListBox& getListBox() noexcept  { return listBox; }

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    juce::var tags;
    juce::ListBox listBox { "taglist", nullptr };
    boost::function<void (const juce::var&)> clicked;

    JUCE_DECLARE_NON_COPYABLE (QLMultiTagsMainList)
};
