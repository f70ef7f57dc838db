/*
 * Each press builds a fresh menu from the options, ticks the one equal to the stored value, and
 * sends a valid pick on to be stored and reported to Lua.
 */
#include "scripting/ui/controls/PopupButton.h"

#include "scripting/ui/ScriptMenuRunner.h"

PopupButton::PopupButton (lua_State* L) : changeListener (L)
{
    setTriggeredOnMouseDown (true);
    addListener (this);
}

PopupButton::~PopupButton()
{
    removeListener (this);
}

void PopupButton::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    const auto current = getValue();
    // JUCE keeps id 0 for a dismissed menu, so ids are index + 1: the third option gets id 3, and
    // result 3 reads options[2].
    for (int i = 0; i < options.size(); ++i)
        menu.addItem (i + 1, options[i], true, options[i] == current);

    const int result = ScriptMenuRunner::show (menu);
    if (result > 0 && result <= options.size())
        choose (options[result - 1]);
}

void PopupButton::choose (const juce::String& option)
{
    getProperties().set ("uservalue", option);
    changeListener.call ([option] (lua_State* S) { lua_pushstring (S, option.toRawUTF8()); return 1; });
}
