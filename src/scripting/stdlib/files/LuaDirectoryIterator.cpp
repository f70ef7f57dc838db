#include "scripting/stdlib/files/LuaDirectoryIterator.h"

#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

const char* const LuaDirectoryIterator::luaTypeName = "qldiriterator";

const LuaMethodEntry<LuaDirectoryIterator> LuaDirectoryIterator::luaMethods[] = {
    { "getNextFile",           &LuaDirectoryIterator::getNextFile },
    { "getStartingFolderPath", &LuaDirectoryIterator::getStartingFolderPath },
    { nullptr, nullptr },
};

LuaDirectoryIterator::LuaDirectoryIterator (const juce::String& startingPath, bool recursive)
    : startingFolderPath (startingPath),
      iterator (std::make_unique<juce::RangedDirectoryIterator> (LuaFile::fileFromPath (startingPath), recursive, "*",
                                                                  juce::File::findFiles | juce::File::ignoreHiddenFiles))
{
}

LuaDirectoryIterator* LuaDirectoryIterator::constructFromLua (lua_State* L, const char*& error)
{
    const int n = lua_gettop (L);
    const int t = lua_type (L, 1);
    if (n == 0 || (t != LUA_TSTRING && t != LUA_TNUMBER))
    {
        error = "pass a string to the directory";
        return nullptr;
    }
    if (n == 2 && ! lua_istable (L, 2))
    {
        error = "invalid parameters, pass a table into the constructor";
        return nullptr;
    }

    bool recursive = false;
    if (n == 2)
    {
        lua_getfield (L, 2, "recursive");
        recursive = lua_toboolean (L, -1) != 0;
        lua_pop (L, 1);
    }

    const auto path = luaStringToText (L, 1);
    if (! LuaFile::fileFromPath (path).exists())
    {
        error = "Starting Directory does not exist";
        return nullptr;
    }
    return new LuaDirectoryIterator (path, recursive);
}

int LuaDirectoryIterator::getNextFile (lua_State* L)
{
    if (iterator == nullptr)
        return raiseLuaError (L, "no directory iterator object");

    if (*iterator == juce::RangedDirectoryIterator())
    {
        lua_pushnil (L);
        return 1;
    }
    {
        const auto path = (*iterator)->getFile().getFullPathName();
        ++(*iterator);
        lua_pushstring (L, path.toRawUTF8());
    }
    return 1;
}

int LuaDirectoryIterator::getStartingFolderPath (lua_State* L)
{
    lua_pushstring (L, startingFolderPath.toRawUTF8());
    return 1;
}
