#include "spotting/tagtodatabase/ToggleLookAndFeel.h"

void ToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    if (button.getHeight() < 9)
        return;

    const auto box = button.getLocalBounds().reduced (4);
    g.setColour (juce::Colour (button.getToggleState() ? 0xffd99634 : 0xff313131));
    g.fillRect (box);

    g.setColour (juce::Colours::white);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);

    g.setColour (juce::Colour (0xff565656));
    g.drawRect (box, 1);

    if (isButtonDown)
    {
        g.setColour (juce::Colour (0x11000000));
        g.fillRect (box);
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colour (0x11ffffff));
        g.fillRect (box);
    }
}
