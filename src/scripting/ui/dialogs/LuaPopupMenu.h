#pragma once

#include "scripting/binding/LuaClassBinder.h"

#include "QLJuce.h"

/** The `qlpopupmenu` type: a pop-up menu a script builds item by item, from a table or from
    JSON, shows at the mouse and reads the choice of. Lua-owned; it owns its menu. */
class LuaPopupMenu
{
public:
    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaPopupMenu> luaMethods[];
    static LuaPopupMenu* constructFromLua (lua_State* L, const char*& error);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaPopupMenu>::registerClass (L); }
    static int registerType (lua_State* L)    { registerClass (L); return 1; }

    int addItem (lua_State* L);
    int addItems (lua_State* L);
    int addSubMenuItem (lua_State* L);
    int addSubMenu (lua_State* L);
    int addSeparator (lua_State* L);
    int addSectionHeader (lua_State* L);
    int getNumItems (lua_State* L);
    int showMenu (lua_State* L);
    int getItemPath (lua_State* L);

    juce::PopupMenu menu;
};
