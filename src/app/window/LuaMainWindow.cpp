/*
 * Ties the window's lifetime to a Lua value: registration publishes the constructor, creation
 * calls it and stores the userdata in a global, and release clears that global and forces a
 * collection, whose finaliser deletes the window. Registration has to come before creation, which
 * otherwise finds no table and makes nothing.
 */
#include "app/window/LuaMainWindow.h"

#include "app/window/MainWindow.h"

#include "QLJuce.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

namespace
{
const char* const mainWindowMetatable = "mwmeta";

// The finaliser of a window's userdata: deletes the window it holds once and clears the
// pointer, so that a second finalisation (an explicit __gc call, then the collector's) does
// nothing.
int luaMainWindowCollect (lua_State* L)
{
    if (auto* slot = static_cast<MainWindow**> (lua_touserdata (L, 1)))
    {
        if (auto* window = *slot)
        {
            *slot = nullptr;
            delete window;
        }
    }

    return 0;
}

int luaMainWindowNew (lua_State* L)
{
    auto* window = new MainWindow();

    auto* slot = static_cast<MainWindow**> (lua_newuserdata (L, sizeof (MainWindow*)));
    *slot = window;

    // From the second call on, this pushes the metatable already registered under the name, and
    // the same finaliser is set again.
    luaL_newmetatable (L, mainWindowMetatable);
    lua_pushcfunction (L, luaMainWindowCollect);
    lua_setfield (L, -2, "__gc");
    lua_setmetatable (L, -2);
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
                juce::Logger::writeToLog ("[ ERROR ] MW.new:" + QLUTF8Text::toString (lua_tostring (L, -1)));

            lua_setglobal (L, "mainw");
        }
    }

    lua_settop (L, top);
}

void releaseMainWindowFromLua (lua_State* L)
{
    lua_pushnil (L);
    lua_setglobal (L, "mainw");
    // The full collection runs the finaliser before returning, provided nothing else in the state
    // still refers to the userdata.
    lua_gc (L, LUA_GCCOLLECT, 0);
}
