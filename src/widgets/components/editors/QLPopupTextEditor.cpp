/*
 * Extends the standard text menu with matching suggestions and puts a chosen one into the editor.
 */
#include "widgets/components/editors/QLPopupTextEditor.h"

QLPopupTextEditor::QLPopupTextEditor (const juce::String& componentName)
    : juce::TextEditor (componentName, 0)
{
}

void QLPopupTextEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event)
{
    juce::TextEditor::addPopupMenuItems (menu, event);

    if (! hasSuggestions())
        return;

    menu.addSeparator();

    // Item ids are the suggestion's position plus one; the standard items use ids far above.
    const auto typed = getText();

    // Ids follow the full list, not the filtered one: typing "dr" with Drum, Bass and Drone offers
    // ids 1 and 3. An empty text matches every suggestion.
    for (int i = 0; i < suggestions->size(); ++i)
        if ((*suggestions)[i].startsWithIgnoreCase (typed))
            menu.addItem (i + 1, (*suggestions)[i]);
}

void QLPopupTextEditor::performPopupMenuAction (int menuItemID)
{
    juce::TextEditor::performPopupMenuAction (menuItemID);

    // Replaces the whole text without sending a change message.
    if (hasSuggestions() && menuItemID >= 1 && menuItemID <= suggestions->size())
        setText ((*suggestions)[menuItemID - 1], false);
}
