#pragma once

#include "LuaTestState.h"

#include "scripting/stdlib/LuaStandardLibrary.h"

struct StdlibInstalled
{
    StdlibInstalled()  { installLuaStandardLibrary(); }
};

/** A common-set state with the standard library's places filled, and a reader of one expression's
    value as text ("nil", "true", "raised: <message>"). */
class StdlibTestState : private StdlibInstalled, public LuaTestState
{
public:
    std::string value (const std::string& expression)
    {
        lua_settop (L, 0);
        const auto error = run (("return " + expression).c_str());
        if (! error.empty())
            return "raised: " + error;
        if (lua_gettop (L) == 0)
            return "<none>";
        std::string result;
        switch (lua_type (L, 1))
        {
            case LUA_TNIL:     result = "nil"; break;
            case LUA_TBOOLEAN: result = lua_toboolean (L, 1) ? "true" : "false"; break;
            case LUA_TNUMBER:
            case LUA_TSTRING:  result = lua_tostring (L, 1); break;
            default:           result = luaL_typename (L, 1); break;
        }
        lua_settop (L, 0);
        return result;
    }
};
