/*
 * Turns the tree's properties into list rows by index and reads the tree anew on each call, so no
 * row text is cached.
 */
#include "waveform/helpers/ValueTreeModel.h"

ValueTreeModel::ValueTreeModel (const juce::ValueTree& t)
    : tree (t)
{
}

ValueTreeModel::~ValueTreeModel() = default;

int ValueTreeModel::getNumRows()
{
    return tree.getNumProperties();
}

juce::String ValueTreeModel::getRowText (int row) const
{
    // A row can outlast its property, since the shared tree may shrink after the list has counted
    // it.
    if (! juce::isPositiveAndBelow (row, tree.getNumProperties()))
        return {};
    const auto name = tree.getPropertyName (row);
    return name.toString() + " : " + tree[name].toString();
}

void ValueTreeModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (getRowText (row), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}
