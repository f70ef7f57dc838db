#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlfile": one path and the operations of scripts on it (tests, names,
    reading, copying, moving, links, folders, the audio checksum, revealing). File-system failures
    come back as false, nil or an empty string; only reading the whole file raises ("failed to
    read data"). Made from exactly one string or number; Lua-owned. */
class LuaFile
{
public:
    explicit LuaFile (const juce::File& f) : file (f) {}
    virtual ~LuaFile() = default;

    juce::File file;

    /** A script's path as a file: relative paths are taken from the working folder. */
    static juce::File fileFromPath (const juce::String& path);

    int exists (lua_State* L);
    int existsAsFile (lua_State* L);
    int isDirectory (lua_State* L);
    /** A file (not a folder) in the parent folder whose name equals this one ignoring case. */
    int existsCI (lua_State* L);
    int getFileName (lua_State* L);
    int getFileNameWithoutExtension (lua_State* L);
    int getFileExtension (lua_State* L);
    int getFullPathName (lua_State* L);
    int getChildFile (lua_State* L);
    int getSiblingFile (lua_State* L);
    int withFileExtension (lua_State* L);
    int loadFileAsData (lua_State* L);
    int deleteFile (lua_State* L);
    int deleteRecursively (lua_State* L);
    int createDirectory (lua_State* L);
    int copyFileTo (lua_State* L);
    int moveFileTo (lua_State* L);
    int createLink (lua_State* L);
    /** Every folder below, recursively, as full paths; no value at all when there is none. */
    int getDirectories (lua_State* L);
    int audioCRC (lua_State* L);
    /** Shows the path in the file manager through the program's launcher (no shell); a path
        that does not exist shows nothing. */
    int reveal (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaFile>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaFile> luaMethods[];
    static LuaFile* constructFromLua (lua_State* L, const char*& error);
};
