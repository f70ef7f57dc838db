#pragma once

#include "QLJuce.h"

#include <lua.hpp>

/** The plain "edit" widget of script-built panels: a text editor whose right-click menu carries
    the script's extra items (ids from 1000). Owned by its panel. */
class QLTextEditor : public juce::TextEditor
{
public:
    explicit QLTextEditor (lua_State* L);

    lua_State* luaState;
    juce::StringArray options;

    static constexpr int firstOptionId = 1000;

protected:
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event) override;
    void performPopupMenuAction (int menuItemId) override;
};
