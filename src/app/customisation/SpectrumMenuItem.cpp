/*
 * Draws one colour entry of a popup menu and triggers it when the mouse is released.
 */
#include "app/customisation/SpectrumMenuItem.h"

// False turns off JUCE's automatic triggering, so mouseUp() must trigger the item.
SpectrumMenuItem::SpectrumMenuItem (int id, juce::Colour c)
    : juce::PopupMenu::CustomComponent (false), itemId (id), colour (c)
{
}

void SpectrumMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 110;
    idealHeight = 20;
}

void SpectrumMenuItem::paint (juce::Graphics& g)
{
    g.fillAll (colour);
    if (isMouseOver())
    {
        g.setColour (juce::Colour (0xFFADD8E6));
        g.drawRect (getLocalBounds().reduced (1), 2);
    }
}

void SpectrumMenuItem::mouseUp (const juce::MouseEvent&)
{
    triggerMenuItem();
}
