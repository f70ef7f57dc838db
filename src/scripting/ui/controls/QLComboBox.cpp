/*
 * Listens to itself and passes Lua a boolean after a change, false when the selected id is 0,
 * JUCE's value for no selection.
 */
#include "scripting/ui/controls/QLComboBox.h"

QLComboBox::QLComboBox (lua_State* L) : juce::ComboBox ("cbox"), changeListener (L)
{
    addListener (this);
}

QLComboBox::~QLComboBox()
{
    removeListener (this);
}

void QLComboBox::comboBoxChanged (juce::ComboBox*)
{
    const bool selected = getSelectedId() != 0;
    changeListener.call ([selected] (lua_State* S) { lua_pushboolean (S, selected); return 1; });
}
