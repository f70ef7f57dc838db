/*
 * Keeps one owned button at a fixed size against the left edge of the cell.
 */
#include "app/results/CentralButtonHolder.h"

void CentralButtonHolder::setButton (std::unique_ptr<juce::Button> newButton, int width, int height)
{
    // Detached first, as the assignment below deletes the old button.
    if (button != nullptr)
        removeChildComponent (button.get());

    button = std::move (newButton);
    buttonWidth = width;
    buttonHeight = height;

    if (button != nullptr)
    {
        addAndMakeVisible (*button);
        resized();
    }
}

void CentralButtonHolder::setValue (int value)
{
    // A value set before there is a button is not kept.
    if (button != nullptr)
        button->getProperties().set ("qlint", value);
}

void CentralButtonHolder::resized()
{
    // A 20 pixel button in a 30 pixel cell sits at y = 5.
    if (button != nullptr)
        button->setBounds (0, (getHeight() - buttonHeight) / 2, buttonWidth, buttonHeight);
}
