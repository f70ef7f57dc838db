#pragma once

#include "scripting/ui/LuaCallbackRef.h"

/** The "popup" widget of script-built panels: a button that offers its options in a menu and
    keeps the chosen one in its property "uservalue" (what the panel saves), then hands it to the
    Lua change callback. The button's text is the script's, not the value. Owned by its panel. */
class PopupButton : public juce::TextButton, protected juce::Button::Listener
{
public:
    explicit PopupButton (lua_State* L);
    ~PopupButton() override;

    virtual void setOptions (const juce::StringArray& newOptions)  { options = newOptions; }
    const juce::StringArray& getOptions() const noexcept            { return options; }

    /** The current value ("uservalue") as text, empty when none was chosen. */
    juce::String getValue() const  { return getProperties()["uservalue"].toString(); }

    juce::StringArray options;
    LuaCallbackRef changeListener;

protected:
    void buttonClicked (juce::Button*) override;
    /** Stores the choice and tells the script. */
    void choose (const juce::String& option);
};
