/*
 * Runs the file dialogs of scripts and keeps what was chosen. The constructor turns up to three
 * strings into settings; open, openMultiple and save pass a mode and a multiple flag to run, which
 * copies the settings into a new request and stores the presenter's answer in results. Those
 * methods return only a boolean, so a script fetches the paths afterwards with getResult or
 * getResults, which can be called repeatedly until the next dialog replaces them.
 */
#include "scripting/stdlib/files/LuaFileChooser.h"

#include "platform/choosers/QLChooserPresenter.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

namespace
{
const char* const noFileChooser = "invalid filechooser";
}

const char* const LuaFileChooser::luaTypeName = "qlfilechooser";

const LuaMethodEntry<LuaFileChooser> LuaFileChooser::luaMethods[] = {
    { "open",         &LuaFileChooser::open },
    { "openMultiple", &LuaFileChooser::openMultiple },
    { "save",         &LuaFileChooser::save },
    { "getResult",    &LuaFileChooser::getResult },
    { "getResults",   &LuaFileChooser::getResults },
    { nullptr, nullptr },
};

LuaFileChooser* LuaFileChooser::constructFromLua (lua_State* L, const char*&)
{
    const int n = lua_gettop (L);
    auto* made = new LuaFileChooser();
    if (n == 0)
        return made;

    // From here on the object is usable. An argument of the wrong type raises nothing and leaves
    // its setting empty: (nil, "/tmp") gives an untitled dialog that starts in /tmp.
    made->chooser = std::make_shared<Settings>();
    if (n > 3)
        return made;   // more than a chooser takes: an untitled one without location or patterns

    made->chooser->title = lua_type (L, 1) == LUA_TSTRING ? luaStringToText (L, 1) : juce::String();
    if (n >= 2 && lua_type (L, 2) == LUA_TSTRING)
        made->chooser->initialLocation = LuaFile::fileFromPath (luaStringToText (L, 2));
    if (n >= 3 && lua_type (L, 3) == LUA_TSTRING)
        made->chooser->patterns = luaStringToText (L, 3);
    return made;
}

// Callers must have checked chooser, which is dereferenced here untested. An empty answer
// overwrites results as well, so a choice from an earlier dialog does not survive a later one that
// returns nothing.
bool LuaFileChooser::run (int mode, bool multiple)
{
    QLChooserRequest request;
    request.title = chooser->title;
    request.initialLocation = chooser->initialLocation;
    request.patterns = chooser->patterns;
    request.mode = (QLChooserRequest::Mode) mode;
    request.multiple = multiple;
    request.warnAboutOverwriting = true;
    results = QLChooserPresenter::current().choose (request);
    return ! results.isEmpty();
}

int LuaFileChooser::open (lua_State* L)
{
    if (chooser == nullptr)
        return raiseLuaError (L, noFileChooser);
    // Folders need exactly one argument: open(true) picks a folder, while open() and open(true, 1)
    // pick a file. Lua counts 0 as true, so open(0) picks a folder too.
    const bool folder = lua_gettop (L) == 1 && lua_toboolean (L, 1) != 0;
    const auto mode = folder ? QLChooserRequest::Mode::openFolders : QLChooserRequest::Mode::openFiles;
    lua_pushboolean (L, run ((int) mode, false) ? 1 : 0);
    return 1;
}

int LuaFileChooser::openMultiple (lua_State* L)
{
    if (chooser == nullptr)
        return raiseLuaError (L, noFileChooser);
    lua_pushboolean (L, run ((int) QLChooserRequest::Mode::openFiles, true) ? 1 : 0);
    return 1;
}

int LuaFileChooser::save (lua_State* L)
{
    if (chooser == nullptr)
        return raiseLuaError (L, noFileChooser);
    lua_pushboolean (L, run ((int) QLChooserRequest::Mode::save, false) ? 1 : 0);
    return 1;
}

int LuaFileChooser::getResult (lua_State* L)
{
    if (chooser == nullptr)
        return raiseLuaError (L, noFileChooser);
    // Without a result the script gets "" and not nil. Lua copies the text, so the temporary path
    // string may end with this statement.
    lua_pushstring (L, results.isEmpty() ? "" : results.getReference (0).getFullPathName().toRawUTF8());
    return 1;
}

int LuaFileChooser::getResults (lua_State* L)
{
    if (chooser == nullptr)
        return raiseLuaError (L, noFileChooser);
    lua_createtable (L, results.size(), 0);
    for (int i = 0; i < results.size(); ++i)
    {
        lua_pushstring (L, results.getReference (i).getFullPathName().toRawUTF8());
        // Lua sequences start at 1, so results[0] goes to slot 1. The call pops the path, which
        // leaves the table on top for the next round and for the return.
        lua_rawseti (L, -2, i + 1);
    }
    return 1;
}
