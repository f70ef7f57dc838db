/*
 * Listens to its own clicks, which fire on mouse down rather than on release, and hands Lua the
 * toggle state read at that moment.
 */
#include "scripting/ui/controls/QLToggleButton.h"

QLToggleButton::QLToggleButton (lua_State* L) : changeListener (L)
{
    setTriggeredOnMouseDown (true);
    addListener (this);
}

QLToggleButton::~QLToggleButton()
{
    removeListener (this);
}

void QLToggleButton::buttonClicked (juce::Button*)
{
    const bool state = getToggleState();
    changeListener.call ([state] (lua_State* S) { lua_pushboolean (S, state); return 1; });
}
