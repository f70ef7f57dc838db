#pragma once

#include "QLTestSupport.h"

#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaSearchPaths.h"

#include <lua.hpp>

/** A fresh Lua state with the standard libraries, opened as the program opens them, and the
    common modules. */
class LuaTestState
{
public:
    LuaTestState() : L (luaL_newstate())
    {
        openLuaLibraries (L);
        registerLuaModules (L);
    }
    ~LuaTestState()  { lua_close (L); }

    operator lua_State*() const  { return L; }

    /** Runs a chunk; returns "" on success (results stay on the stack), else the error message. */
    std::string run (const char* chunk)
    {
        if (luaL_dostring (L, chunk) == 0)
            return {};
        std::string message = lua_tostring (L, -1);
        lua_pop (L, 1);
        return message;
    }

    /** Runs a chunk that returns one string and gives it. */
    std::string eval (const char* chunk)
    {
        const int top = lua_gettop (L);
        const auto error = run (chunk);
        if (! error.empty())
            return "error: " + error;
        std::string result = lua_isstring (L, -1) ? lua_tostring (L, -1) : "<not a string>";
        lua_settop (L, top);
        return result;
    }

    lua_State* L;
};
