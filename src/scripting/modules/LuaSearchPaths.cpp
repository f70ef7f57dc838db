#include "scripting/modules/LuaSearchPaths.h"
#include "platform/text/QLUTF8Text.h"

juce::String luaPathEntry (const juce::String& folder)
{
    return folder + "/?.lua;";
}

juce::String luaCPathEntry (const juce::String& folder)
{
    return folder + "/?.so;";
}

void prependToPackageField (lua_State* L, const char* field, const juce::String& text)
{
    const int top = lua_gettop (L);
    lua_getglobal (L, "package");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, field);
        size_t length = 0;
        const char* previous = lua_isstring (L, -1) ? lua_tolstring (L, -1, &length) : "";
        // An entry already there moves to the front instead of being repeated: the model made
        // again over the same support folder (each test, each fuzz input) grew the path by one
        // entry each time, and every search and every prepend walked all of them.
        juce::StringArray added, kept;
        added.addTokens (text, ";", {});
        kept.addTokens (QLUTF8Text::toString (previous, (int) length), ";", {});
        for (int i = kept.size(); --i >= 0;)
            if (kept[i].isNotEmpty() && added.contains (kept[i]))
                kept.remove (i);
        const auto joined = text + kept.joinIntoString (";");
        lua_pop (L, 1);
        lua_pushstring (L, joined.toRawUTF8());
        lua_setfield (L, -2, field);
    }

    lua_settop (L, top);
}

void addLuaPath (lua_State* L, const juce::File& folder)
{
    jassert (L != nullptr);
    if (L == nullptr || ! folder.isDirectory())
        return;

    prependToPackageField (L, "path", luaPathEntry (folder.getFullPathName()));
}

void addLuaCPath (lua_State* L, const juce::File& folder)
{
    jassert (L != nullptr);
    jassert (folder.isDirectory());
    if (L == nullptr)
        return;

    prependToPackageField (L, "cpath", luaCPathEntry (folder.getFullPathName()));
}

LuaUserModule requireUserModule (lua_State* L, const char* name, juce::String& message)
{
    jassert (L != nullptr && name != nullptr);
    message.clear();
    if (L == nullptr || name == nullptr)
        return LuaUserModule::failed;

    const int top = lua_gettop (L);
    lua_getglobal (L, "require");
    lua_pushstring (L, name);
    const int status = lua_pcall (L, 1, 0, 0);
    if (status == 0)
    {
        lua_settop (L, top);
        return LuaUserModule::loaded;
    }

    const char* text = lua_tostring (L, -1);
    message = QLUTF8Text::toString (text != nullptr ? text : "");
    lua_settop (L, top);

    // Lua's own words when no searcher has the module itself (a module that is there but needs
    // another that is missing names that other one, and counts as broken).
    if (! message.startsWith ("module '" + juce::String (name) + "' not found"))
        return LuaUserModule::failed;

    static juce::CriticalSection loggedLock;
    static juce::StringArray logged;
    bool first = false;
    {
        const juce::ScopedLock sl (loggedLock);
        first = ! logged.contains (name);
        if (first)
            logged.add (name);
    }
    if (first)
        juce::Logger::writeToLog ("The Lua module '" + juce::String (name) + "' is not installed; going on without it");
    return LuaUserModule::absent;
}
