/*
 * Keeps a Lua function alive as a registry reference and calls it from C++ under a protected call,
 * turning a failure into log text instead of a Lua error.
 */
#include "scripting/ui/LuaCallbackRef.h"
#include "platform/text/QLUTF8Text.h"

void LuaCallbackRef::setFromStack (int idx)
{
    // luaL_ref pops the value it references, so a copy is pushed and the caller's value stays
    // where it was.
    lua_pushvalue (L, idx);
    takeTop();
}

void LuaCallbackRef::takeTop()
{
    release();
    ref = luaL_ref (L, LUA_REGISTRYINDEX);
}

void LuaCallbackRef::release()
{
    if (L != nullptr && isSet())
        luaL_unref (L, LUA_REGISTRYINDEX, ref);
    // Marks the reference as unset, so that a second release, or the destructor after one,
    // unreferences nothing.
    ref = LUA_NOREF;
}

void LuaCallbackRef::push() const
{
    if (isSet())
        lua_rawgeti (L, LUA_REGISTRYINDEX, ref);
    else
        lua_pushnil (L);
}

juce::String LuaCallbackRef::errorText (lua_State* state, int status)
{
    const char* message = lua_tostring (state, -1);
    return "[ ERROR ] " + juce::String (status) + ":" + QLUTF8Text::toString (message != nullptr ? message : "");
}

juce::String LuaCallbackRef::call (const std::function<int (lua_State*)>& pushArgs) const
{
    if (L == nullptr || ! isSet())
        return {};

    const int top = lua_gettop (L);
    lua_checkstack (L, 10);
    push();
    jassert (lua_isfunction (L, -1));
    const int numArgs = pushArgs ? pushArgs (L) : 0;
    const int status = lua_pcall (L, numArgs, 0, 0);
    juce::String failure;
    if (status != 0)
    {
        failure = errorText (L, status);
        juce::Logger::writeToLog (failure);
        jassertfalse;
    }
    lua_settop (L, top);
    return failure;
}
