/*
 * Wraps a combo box as a toolbar item: setItems replaces the whole list, and the toolbar picks a
 * width within the range given here, then passes the area to centre the box in.
 */
#include "scripting/editor/CustomToolbarComboBox.h"

CustomToolbarComboBox::CustomToolbarComboBox()
    : juce::ToolbarItemComponent (itemId, TRANS ("Presets"), false)
{
    comboBox.setTextWhenNothingSelected (TRANS ("No Preset Selected"));
    // Opened before any workflow was saved as a preset, the list says how one is made.
    comboBox.setTextWhenNoChoicesAvailable (TRANS ("No presets saved: File > Save As stores the workflow"));
    comboBox.setEditableText (false);
    addAndMakeVisible (comboBox);
}

void CustomToolbarComboBox::setItems (boost::shared_ptr<juce::StringArray> names, const juce::String& current)
{
    // Clearing and selecting stay silent, since a notification would make the listener load a
    // preset during a mere refill.
    comboBox.clear (juce::dontSendNotification);
    if (names == nullptr)
        return;

    // Ids start at 1 because a combo box keeps 0 for "nothing selected".
    comboBox.addItemList (*names, 1);
    const int index = names->indexOf (current);
    if (index >= 0)
        comboBox.setSelectedItemIndex (index, juce::dontSendNotification);
}

bool CustomToolbarComboBox::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // False leaves the item out of a vertical toolbar.
    if (isVertical)
        return false;
    preferredSize = 250;
    minSize = 80;
    maxSize = 300;
    return true;
}

void CustomToolbarComboBox::contentAreaChanged (const juce::Rectangle<int>& newArea)
{
    comboBox.setSize (newArea.getWidth() - 2, juce::jmin (newArea.getHeight() - 2, 22));
    comboBox.setCentrePosition (newArea.getCentre());
}
