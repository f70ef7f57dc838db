#include "scripting/ui/controls/QLTextEditor.h"

QLTextEditor::QLTextEditor (lua_State* L) : juce::TextEditor (juce::String()), luaState (L)
{
    setSelectAllWhenFocused (true);
}

void QLTextEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event)
{
    juce::TextEditor::addPopupMenuItems (menu, event);
    if (options.isEmpty())
        return;

    menu.addSeparator();
    for (int i = 0; i < options.size(); ++i)
        menu.addItem (firstOptionId + i, options[i], true, false);
}

void QLTextEditor::performPopupMenuAction (int menuItemId)
{
    // The script's items have no action of their own; the editor ignores their ids.
    juce::TextEditor::performPopupMenuAction (menuItemId);
}
