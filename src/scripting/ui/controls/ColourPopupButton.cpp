/*
 * Offers a popup's colour options as a menu of painted swatches and passes the picked string to
 * choose(). The option strings double as the colours to draw and the value to store.
 */
#include "scripting/ui/controls/ColourPopupButton.h"

#include "scripting/ui/ScriptMenuRunner.h"

ColourPopupButton::ColourPopupButton (lua_State* L) : PopupButton (L)
{
    setRepaintsOnMouseActivity (true);
}

ColourPopupButton::ColourItem::ColourItem (juce::Colour c, bool current)
    : juce::PopupMenu::CustomComponent (true), colour (c), isCurrent (current)
{
    setRepaintsOnMouseActivity (true);
}

void ColourPopupButton::ColourItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 110;
    idealHeight = 20;
}

void ColourPopupButton::ColourItem::paint (juce::Graphics& g)
{
    g.fillAll (colour);

    if (isCurrent)
    {
        // The dark band keeps the white tick visible on light swatches.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (0, 0, 25, getHeight());
        auto tick = getLookAndFeel().getTickShape (15.0f);
        g.setColour (juce::Colours::white);
        g.fillPath (tick, juce::AffineTransform::translation (-2.0f, 2.0f));
    }

    // All four channels must be zero: "00000000" gets the label, while "00ffffff" does not.
    if (colour.getARGB() == 0)
    {
        g.setColour (juce::Colour (0xff555555));
        g.drawFittedText (TRANS ("REMOVE"), getLocalBounds().reduced (juce::jmin (5, getWidth() / 2), juce::jmin (5, getHeight() / 2)),
                          juce::Justification::centred, 1);
    }

    if (isMouseOver())
    {
        g.setColour (juce::Colour (0xffadd8e6));
        g.drawRect (getLocalBounds().reduced (juce::jmin (1, getWidth() / 2), juce::jmin (1, getHeight() / 2)), 2);
    }
}

void ColourPopupButton::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    const auto current = getValue();
    for (int i = 0; i < options.size(); ++i)
    {
        juce::PopupMenu::Item item;
        // Ids start at 1 because a popup menu returns 0 when dismissed; option 0 has id 1, hence
        // the result - 1 below.
        item.itemID = i + 1;
        item.text = options[i];
        // The current option is found by comparing strings, so "ffFF0000" and "ffff0000" count as
        // different.
        item.customComponent = new ColourItem (juce::Colour::fromString (options[i]), options[i] == current);
        menu.addItem (item);
    }

    const int result = ScriptMenuRunner::show (menu);
    // Dismissing the menu leaves the value as it was.
    if (result > 0 && result <= options.size())
        choose (options[result - 1]);
}
