#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlstring": one Unicode text that counts characters, not bytes. Made from
    exactly one string or number; Lua-owned. */
class LuaString
{
public:
    explicit LuaString (const juce::String& textToHold) : text (textToHold) {}
    virtual ~LuaString() = default;

    juce::String text;

    int getString (lua_State* L);
    int getLength (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaString>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaString> luaMethods[];
    static LuaString* constructFromLua (lua_State* L, const char*& error);
};
