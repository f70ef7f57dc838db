/*
 * Wraps one juce::String as a Lua object: the constructor checks and converts the argument, and
 * both methods push values derived from the stored text, which they leave unchanged.
 */
#include "scripting/stdlib/text/LuaString.h"

#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

const char* const LuaString::luaTypeName = "qlstring";

const LuaMethodEntry<LuaString> LuaString::luaMethods[] = {
    { "getString", &LuaString::getString },
    { "getLength", &LuaString::getLength },
    { nullptr, nullptr },
};

LuaString* LuaString::constructFromLua (lua_State* L, const char*& error)
{
    const int t = lua_type (L, 1);
    if (lua_gettop (L) != 1 || (t != LUA_TSTRING && t != LUA_TNUMBER))
    {
        error = "invalid parameters";
        return nullptr;
    }
    return new LuaString (luaStringToText (L, 1));
}

int LuaString::getString (lua_State* L)
{
    lua_pushstring (L, text.toRawUTF8());
    return 1;
}

int LuaString::getLength (lua_State* L)
{
    // Counts code points, so "é" gives 1 where Lua's # operator gives 2.
    lua_pushinteger (L, text.length());
    return 1;
}
