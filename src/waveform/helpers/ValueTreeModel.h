#pragma once

#include "QLJuce.h"

/**
    A list-box model over the properties of one ValueTree, one row per property drawn as
    "name : value". It shares the tree, so the list follows later changes of it. The controller
    shows the located DAW session's settings with it.
*/
class ValueTreeModel : public juce::ListBoxModel
{
public:
    explicit ValueTreeModel (const juce::ValueTree& tree);
    ~ValueTreeModel() override;

    int getNumRows() override;
    /** Selected rows are drawn like the others. */
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    /** The text of a row: the property's name, " : ", its value; empty for no such row. */
    juce::String getRowText (int row) const;

private:
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeModel)
};
