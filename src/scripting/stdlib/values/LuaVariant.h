#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlvariant": one dynamic value (void, number, boolean, string, object with
    named properties, array), built up by scripts and written as JSON. Values it hands out are
    copies. Lua-owned. */
class LuaVariant
{
public:
    LuaVariant() = default;
    explicit LuaVariant (const juce::var& v) : value (v) {}
    virtual ~LuaVariant() = default;

    juce::var value;

    int getType (lua_State* L);
    int toJSON (lua_State* L);
    int getProperty (lua_State* L);
    int findProperty (lua_State* L);
    /** Raises "already an array" on an array; any other kind becomes an empty object first. */
    int setProperty (lua_State* L);
    /** Raises "already an object" unless void (which becomes an array) or an array. */
    int append (lua_State* L);
    int getVar (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaVariant>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaVariant> luaMethods[];
    static LuaVariant* constructFromLua (lua_State* L, const char*& error);
};
