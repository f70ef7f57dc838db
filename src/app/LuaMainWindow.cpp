/*
 * Creation goes through the Lua global table rather than a direct C++ call, so registration has to
 * run first; without the table or its function, creation does nothing and logs nothing.
 */
#include "app/LuaMainWindow.h"

#include "QLJuce.h"

#include <lua.hpp>

namespace
{
int luaMainWindowNew (lua_State* L)
{
    juce::Logger::writeToLog ("The main window is not built yet; running without a window");
    lua_pushnil (L);
    return 1;
}
}

int registerMainWindowClass (lua_State* L)
{
    lua_newtable (L);
    lua_pushcfunction (L, luaMainWindowNew);
    lua_setfield (L, -2, "new");
    lua_setglobal (L, "MW");
    return 1;
}

void createMainWindowForLua (lua_State* L)
{
    auto top = lua_gettop (L);
    lua_getglobal (L, "MW");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "new");

        if (lua_isfunction (L, -1))
        {
            if (lua_pcall (L, 0, 1, 0) != 0)
                juce::Logger::writeToLog ("[ ERROR ] MW.new:" + juce::String (lua_tostring (L, -1)));

            lua_setglobal (L, "mainw");
        }
    }

    lua_settop (L, top);
}

void releaseMainWindowFromLua (lua_State* L)
{
    lua_pushnil (L);
    lua_setglobal (L, "mainw");
    // A full cycle finalises the value now; one still referenced elsewhere in the state would
    // survive it.
    lua_gc (L, LUA_GCCOLLECT, 0);
}
