#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The spot-list tree view of the main content, as the application controller holds it (not
    owned). The spot-list issue fills it; this base answers that it shows nothing.
*/
class QLTreeView : public juce::TreeView
{
public:
    QLTreeView() = default;
    ~QLTreeView() override = default;

    /** The spot item that came from the library record, an invalid tree when none does. */
    virtual juce::ValueTree findItemByRecId (int /*recordId*/)  { return {}; }
    /** The folder new spot items go into; invalid when none is selected. */
    virtual juce::ValueTree getTargetFolder()  { return {}; }
    virtual void refreshSelectedFolder()  {}
    /** Adds the sounds selected in the results table to the current folder. */
    virtual void addSpotItemsFromMetadata (juce::TableListBox& results)  { juce::ignoreUnused (results); }
    /** The title of the current folder; empty when none is selected. */
    virtual juce::String getSelectedTitle()  { return {}; }

    /** Set by the main content: loads the player's sound afresh (the content binds it to the
        controller's loader with an empty sound). */
    std::function<void()> loadSound;

private:
    JUCE_DECLARE_NON_COPYABLE (QLTreeView)
};
