/*
 * Runs the music-catalogue Lua script from the program's Resources folder in the caller's Lua
 * state, with an alert when the state or script is missing.
 */
#include "network/services/TQErrorMessage.h"

#include "app/services/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <lua.hpp>

juce::File TQErrorMessage::getCatalogueScript()
{
    return QLApplication::getProgramFolder().getChildFile ("Resources").getChildFile ("tunequill.lua");
}

bool TQErrorMessage::show (lua_State* L, juce::ValueTree)
{
    const auto script = getCatalogueScript();
    if (L == nullptr || ! script.existsAsFile())
    {
        QLAlertPresenter::showMessage ("Error", "Missing tunequill.lua support file.");
        return false;
    }

    if (luaL_dofile (L, script.getFullPathName().toRawUTF8()) != 0)
    {
        juce::Logger::writeToLog ("[ ERROR ] 1:" + juce::String (lua_tostring (L, -1)));
        // A failed luaL_dofile leaves its message on the stack; popping it keeps the stack
        // balanced.
        lua_pop (L, 1);
        return false;
    }
    return true;
}
