#include "widgets/buttons/QLRecallButtons.h"

QLRecallButtons::QLRecallButtons()
{

    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String (i + 1)));
        button->setWantsKeyboardFocus (false);
        button->setTooltip ("Click a button to recall a screenset, option click to save");
        button->onClick = [this, i] { buttonClicked (i, juce::ModifierKeys::getCurrentModifiers()); };
        addAndMakeVisible (button);
    }
}

void QLRecallButtons::buttonClicked (int index, const juce::ModifierKeys& modifiers)
{
    if (index < 0 || index >= numButtons)
        return;

    if (modifiers.isAltDown())
        save (index);
    else
        recall (index);
}

void QLRecallButtons::resized()
{
    const auto width = getWidth() / numButtons;

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (i * width, 0, width, getHeight());
}
