#pragma once

#include "scripting/ui/LuaCallbackRef.h"

/** The "combo" widget of script-built panels: a combo box that tells its Lua change callback
    whether an item is selected after every change. Owned by its panel. */
class QLComboBox : public juce::ComboBox, private juce::ComboBox::Listener
{
public:
    explicit QLComboBox (lua_State* L);
    ~QLComboBox() override;

    /** What restoring a saved value does: runs the change callback as a user's change would. */
    void runChangeCallback()  { comboBoxChanged (this); }

    LuaCallbackRef changeListener;

private:
    void comboBoxChanged (juce::ComboBox*) override;
};
