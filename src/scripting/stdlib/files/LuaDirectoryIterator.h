#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qldiriterator": walks the files (never folders, never hidden files) under a
    folder, into subfolders when made with { recursive = true }. Only moves forward. Lua-owned. */
class LuaDirectoryIterator
{
public:
    LuaDirectoryIterator (const juce::String& startingPath, bool recursive);
    virtual ~LuaDirectoryIterator() = default;

    juce::String startingFolderPath;
    std::unique_ptr<juce::RangedDirectoryIterator> iterator;

    int getNextFile (lua_State* L);
    int getStartingFolderPath (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaDirectoryIterator>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaDirectoryIterator> luaMethods[];
    static LuaDirectoryIterator* constructFromLua (lua_State* L, const char*& error);
};
