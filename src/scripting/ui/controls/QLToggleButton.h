#pragma once

#include "scripting/ui/LuaCallbackRef.h"

/** The "toggle" widget of script-built panels: a toggle button that hands its new state to its
    Lua change callback after every click. Owned by its panel. */
class QLToggleButton : public juce::ToggleButton, private juce::Button::Listener
{
public:
    explicit QLToggleButton (lua_State* L);
    ~QLToggleButton() override;

    void runChangeCallback()  { buttonClicked (this); }

    LuaCallbackRef changeListener;

private:
    void buttonClicked (juce::Button*) override;
};
