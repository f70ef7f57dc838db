/*
 * Places, paints, launches and closes a name prompt inside a call-out box.
 */
#include "search/SavedSearchPromptParts.h"

void dismissEnclosingCallOut (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (auto* box = component->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void launchSavedSearchPrompt (juce::Component& panel, std::unique_ptr<juce::Component> prompt)
{
    auto* top = panel.getTopLevelComponent();
    // The prompt's height must be read before the move below empties the pointer. The area is
    // converted because the box is positioned in the top-level component's coordinates.
    const auto area = top->getLocalArea (&panel, juce::Rectangle<int> (0, 30, panel.getWidth(), prompt->getHeight()));
    juce::CallOutBox::launchAsynchronously (std::move (prompt), area, top);
}

void layOutSavedSearchPrompt (int w, juce::Label& nameLabel, juce::Label& warningLabel, juce::TextEditor& editor,
                              juce::TextButton& cancelButton, juce::TextButton& okButton)
{
    nameLabel.setBounds (5, 15, 60, 30);
    editor.setBounds (65, 15, w - 80, 30);

    // OK is sized first, since the others are placed leftwards from it. With w = 300 and OK 50
    // wide, OK starts at 230, Cancel at 130 and the warning at 20.
    okButton.changeWidthToFitText (25);
    okButton.setTopLeftPosition (w - okButton.getWidth() - 20, 55);
    cancelButton.setBounds (okButton.getX() - 90 - 10, 55, 90, 25);
    warningLabel.setBounds (cancelButton.getX() - 110, 52, 100, 30);
}

void paintSavedSearchPrompt (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);
}
