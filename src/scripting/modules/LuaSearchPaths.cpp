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
        const auto joined = text + QLUTF8Text::toString (previous, (int) length);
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
