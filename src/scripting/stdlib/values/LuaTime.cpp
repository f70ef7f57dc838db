/*
 * Both readers format the one moment captured at construction, so a date and a time taken from the
 * same object belong together even when midnight passes between the two calls.
 */
#include "scripting/stdlib/values/LuaTime.h"

#include <lua.hpp>

const char* const LuaTime::luaTypeName = "qltime";

const LuaMethodEntry<LuaTime> LuaTime::luaMethods[] = {
    { "getDate", &LuaTime::getDate },
    { "getTime", &LuaTime::getTime },
    { nullptr, nullptr },
};

LuaTime* LuaTime::constructFromLua (lua_State*, const char*&)
{
    return new LuaTime();
}

int LuaTime::getDate (lua_State* L)
{
    lua_pushstring (L, moment.formatted ("%Y-%m-%d").toRawUTF8());
    return 1;
}

int LuaTime::getTime (lua_State* L)
{
    lua_pushstring (L, moment.formatted ("%H-%M-%S").toRawUTF8());
    return 1;
}
