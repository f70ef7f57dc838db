// Files the start reads through the bounded reader and hands to a decoder that no other target
// drives, each the input as the whole file (bit 0 of the first byte picks it): the help
// addresses (Resources/helpurls.json, read as text, malformed UTF-8 replaced, and parsed as the
// branding store does); a Lua module (prefs.lua, ucsvendor.lua and the start-up script are found
// and read by the checked searcher of package.path, then compiled, never run).
#include "FuzzSupport.h"

#include "platform/files/RegularFileRead.h"
#include "platform/text/QLJSONReader.h"
#include "scripting/modules/LuaSearchPaths.h"

namespace
{
lua_State* luaState()
{
    // Made once: only its search path and its loaders take part.
    static lua_State* const state = []
    {
        auto* L = luaL_newstate();
        openLuaLibraries (L);
        lua_getglobal (L, "package");
        lua_pushstring (L, (qlfuzz::scratchFolder ("start_files").getFullPathName() + "/?.lua").toRawUTF8());
        lua_setfield (L, -2, "path");
        lua_pop (L, 1);
        return L;
    }();
    return state;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    if ((input.selector & 1) == 0)
    {
        const auto file = qlfuzz::scratchFile ("start_files", "helpurls.json", input.bytes, input.length);
        juce::String text;
        if (qlfiles::readStartText (file, qlfiles::maxSettingsFileBytes, text) == qlfiles::ReadOutcome::read)
            juce::JSON::toString (QLJSONReader::read (text));
    }
    else
    {
        qlfuzz::scratchFile ("start_files", "prefs.lua", input.bytes, input.length);
        auto* L = luaState();
        // The module's loader as require finds it (searcher 2), compiled but not called.
        lua_getglobal (L, "package");
        lua_getfield (L, -1, "loaders");
        lua_rawgeti (L, -1, 2);
        lua_pushstring (L, "prefs");
        lua_pcall (L, 1, 1, 0);
        lua_settop (L, 0);
        lua_gc (L, LUA_GCCOLLECT, 0);
    }
    qlfuzz::releasePooledStrings();
    return 0;
}
