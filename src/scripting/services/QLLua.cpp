#include "scripting/services/QLLua.h"

#include "scripting/services/LuaModules.h"

#include <lua.hpp>

JUCE_IMPLEMENT_SINGLETON (QLLua)

QLLua::QLLua()
{
    state = luaL_newstate();

    if (state != nullptr)
    {
        luaL_openlibs (state);
        registerLuaModules (state);
    }
}

QLLua::~QLLua()
{
    if (state != nullptr)
        lua_close (state);

    clearSingletonInstance();
}

int QLLua::runString (const char* chunk)
{
    lastError.clear();

    if (state == nullptr || chunk == nullptr)
    {
        jassertfalse;
        return 1;
    }

    const int outcome = (luaL_loadstring (state, chunk) != 0 || lua_pcall (state, 0, LUA_MULTRET, 0) != 0) ? 1 : 0;

    if (outcome == 0)
        return 0;

    const char* message = lua_tostring (state, -1);
    lastError = "[ ERROR ]" + juce::String (outcome) + ":" + juce::String::fromUTF8 (message != nullptr ? message : "")
              + "\n->" + juce::String::fromUTF8 (chunk);
    juce::Logger::writeToLog (lastError);
    lua_pop (state, 1);
    return 1;
}

int runLuaString (lua_State* state, const char* chunk)
{
    if (state == nullptr || chunk == nullptr)
    {
        jassertfalse;
        return 1;
    }

    if (luaL_loadstring (state, chunk) == 0 && lua_pcall (state, 0, LUA_MULTRET, 0) == 0)
        return 0;

    const char* message = lua_tostring (state, -1);
    const auto text = "[ ERROR ]1:" + juce::String::fromUTF8 (message != nullptr ? message : "");
    juce::Logger::writeToLog (text);
    jassertfalse;

    // Shown without a modal loop: the caller goes on after the error either way, and a modal
    // box would stall whatever the message thread was doing when the script failed.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstance()->isThisTheMessageThread())
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Lua Execution Error", text);

    lua_pop (state, 1);
    return 1;
}
