/*
 * Builds a strip of numbered buttons and turns each press into a save or recall signal, reading
 * the slot back from the button's own caption, so captions must stay numeric.
 */
#include "widgets/buttons/QLRecallButtons.h"

QLRecallButtons::QLRecallButtons()
{
    setTooltip ("Click a button to recall a screenset, option click to save");

    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String (i + 1)));
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
        button->setTriggeredOnMouseDown (true);

        // Joined edges make one strip: the first button connects only on its right, the last only
        // on its left, the others on both.
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < numButtons - 1)
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);

        addAndMakeVisible (button);
    }
}

QLRecallButtons::~QLRecallButtons()
{
    for (auto* button : buttons)
        button->removeListener (this);
}

void QLRecallButtons::buttonClicked (juce::Button* button)
{
    // The slot is the button's number: only Alt saves, Shift and Ctrl recall like a plain click.
    const int slot = button->getButtonText().getIntValue() - 1;

    if (juce::ModifierKeys::getCurrentModifiers().isAltDown())
        saveClicked (slot);
    else
        recallClicked (slot);
}

void QLRecallButtons::resized()
{
    const int n = getNumChildComponents();
    if (n <= 0)
        return;

    // A width of 203 gives five buttons 40 wide and leaves 3 pixels free at the right.
    const int width = getWidth() / n;
    for (int i = 0; i < n; ++i)
        getChildComponent (i)->setBounds (i * width, 4, juce::jmax (width, 0), juce::jmax (getHeight() - 8, 0));
}
