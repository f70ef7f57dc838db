#include "scripting/mainstate/QLLua.h"
#include "scripting/modules/LuaSearchPaths.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/modules/LuaModules.h"
#include "scripting/modules/LuaPrint.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

JUCE_IMPLEMENT_SINGLETON (QLLua)

QLLua::QLLua()
{
    state = luaL_newstate();

    if (state != nullptr)
    {
        openLuaLibraries (state);
        registerLuaModules (state);
        registerLuaPrint (state);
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
    lastError = "[ ERROR ]" + juce::String (outcome) + ":" + QLUTF8Text::toString (message != nullptr ? message : "")
              + "\n->" + QLUTF8Text::toString (chunk);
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
    const auto text = "[ ERROR ]1:" + QLUTF8Text::toString (message != nullptr ? message : "");
    juce::Logger::writeToLog (text);
    jassertfalse;

    // Shown without a modal loop: the caller goes on after the error either way, and a modal
    // box would stall whatever the message thread was doing when the script failed. A worker
    // thread only logs: its state belongs to a job nobody is watching.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        QLAlertPresenter::showMessage ("Lua Execution Error", text);

    lua_pop (state, 1);
    return 1;
}
