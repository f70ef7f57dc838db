#pragma once

#include "scripting/ui/controls/PopupButton.h"

#include <map>

/** The "treepopup" widget: its options are paths ("Drums/Kick") shown as a menu tree in which
    every node, inner or leaf, can be chosen; the value is the chosen node's path. Children get
    lower item ids than their parent. Dismissing the menu clears the value. Owned by its panel. */
class MultiSelectPopupButton : public PopupButton
{
public:
    MultiSelectPopupButton (lua_State* L, juce::juce_wchar splitCharacter);

    void setOptions (const juce::StringArray& newOptions) override;

    juce::PopupMenu menu;
    std::map<int, juce::String> pathById;
    juce::juce_wchar splitChar;

protected:
    void buttonClicked (juce::Button*) override;
};
