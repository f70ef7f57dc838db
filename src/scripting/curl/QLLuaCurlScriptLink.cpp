/*
 * Parks a request table in the Lua registry, calls its handlers by name and lets it go, all under
 * one lock. keepTable swaps the reference, dispatch uses it and can free it, and detach clears
 * state and reference together, after which dispatch returns at its first check.
 */
#include "scripting/curl/QLLuaCurlScriptLink.h"

#include <lua.hpp>

void QLLuaCurlScriptLink::keepTable (lua_State* caller)
{
    const juce::ScopedLock sl (lock);
    if (tableRef != LUA_NOREF && tableRef != LUA_REFNIL)
        luaL_unref (caller, LUA_REGISTRYINDEX, tableRef);
    tableRef = luaL_ref (caller, LUA_REGISTRYINDEX);
}

void QLLuaCurlScriptLink::dispatch (const char* handler, bool releaseTable, const double* fractions)
{
    const juce::ScopedLock sl (lock);
    auto* state = L.load();
    if (state == nullptr || tableRef == LUA_NOREF || tableRef == LUA_REFNIL)
        return;

    const int top = lua_gettop (state);
    lua_rawgeti (state, LUA_REGISTRYINDEX, tableRef);
    if (releaseTable)
    {
        // The copy on the stack keeps the table alive through the call. Freeing the reference
        // before the call lets a handler that reaches keepTable store a new one, which this
        // dispatch then leaves in place.
        luaL_unref (state, LUA_REGISTRYINDEX, tableRef);
        tableRef = LUA_NOREF;
    }

    if (lua_istable (state, -1))
    {
        // A raw read: the table's metatable answers unknown keys with properties, and an error
        // raised there would escape this unprotected frame.
        lua_pushstring (state, handler);
        lua_rawget (state, -2);
        if (lua_isfunction (state, -1))
        {
            lua_pushvalue (state, -2);
            int arguments = 1;
            if (fractions != nullptr)
            {
                lua_pushnumber (state, fractions[0]);
                lua_pushnumber (state, fractions[1]);
                arguments = 3;
            }
            lua_pcall (state, arguments, 0, 0);   // a failing handler's message is dropped below
        }
    }
    lua_settop (state, top);
}

void QLLuaCurlScriptLink::detach()
{
    const juce::ScopedLock sl (lock);
    if (auto* state = L.exchange (nullptr))
        if (tableRef != LUA_NOREF && tableRef != LUA_REFNIL)
            luaL_unref (state, LUA_REGISTRYINDEX, tableRef);
    tableRef = LUA_NOREF;
}
