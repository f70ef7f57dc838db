#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    The "Presets" item of the workflow toolbar (id 4): a combo box named "presets" listing the
    stored workflows, "No Preset Selected" while nothing is chosen. The list is refilled from
    the lane's preset signal without a change notification; only a user's choice notifies the
    listener (the toolbar's factory), which loads that preset. Made and owned by the toolbar.
*/
class CustomToolbarComboBox : public juce::ToolbarItemComponent
{
public:
    static constexpr int itemId = 4;

    CustomToolbarComboBox();

    /** Ids 1..n for the names (none for null), the current name selected when listed. */
    void setItems (boost::shared_ptr<juce::StringArray> names, const juce::String& current);

    juce::ComboBox& getComboBox() noexcept  { return comboBox; }

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& newArea) override;

private:
    juce::ComboBox comboBox { "presets" };

    JUCE_DECLARE_NON_COPYABLE (CustomToolbarComboBox)
};
