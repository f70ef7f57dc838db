#include "scripting/stdlib/files/LuaFile.h"

#include "foundation/crypto/QLChecksumFile.h"
#include "platform/files/WholeFileCopy.h"
#include "platform/launcher/QLLauncher.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>

namespace
{
bool luaFileIsText (lua_State* L, int i)
{
    const int t = lua_type (L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

int luaFilePushBool (lua_State* L, bool b)
{
    lua_pushboolean (L, b ? 1 : 0);
    return 1;
}

int luaFilePushText (lua_State* L, const juce::String& text)
{
    lua_pushstring (L, text.toRawUTF8());
    return 1;
}

// The destination of a copy or a move: inside it when it is an existing folder.
juce::File luaFileDestination (const juce::File& source, const juce::String& path)
{
    auto destination = LuaFile::fileFromPath (path);
    if (destination.isDirectory())
        destination = destination.getChildFile (source.getFileName());
    return destination;
}

/** A copy or move's outcome for the script: false when it failed, which is logged (the script
    sees only the boolean). */
bool luaFileMoved (const juce::Result& result)
{
    if (result.failed())
        juce::Logger::writeToLog (result.getErrorMessage());
    return result.wasOk();
}
}

const char* const LuaFile::luaTypeName = "qlfile";

const LuaMethodEntry<LuaFile> LuaFile::luaMethods[] = {
    { "exists",                      &LuaFile::exists },
    { "existsAsFile",                &LuaFile::existsAsFile },
    { "isDirectory",                 &LuaFile::isDirectory },
    { "existsCI",                    &LuaFile::existsCI },
    { "getFileName",                 &LuaFile::getFileName },
    { "getFileNameWithoutExtension", &LuaFile::getFileNameWithoutExtension },
    { "getFileExtension",            &LuaFile::getFileExtension },
    { "getFullPathName",             &LuaFile::getFullPathName },
    { "getChildFile",                &LuaFile::getChildFile },
    { "getSiblingFile",              &LuaFile::getSiblingFile },
    { "withFileExtension",           &LuaFile::withFileExtension },
    { "loadFileAsData",              &LuaFile::loadFileAsData },
    { "loadFile",                    &LuaFile::loadFileAsData },
    { "deleteFile",                  &LuaFile::deleteFile },
    { "deleteRecursively",           &LuaFile::deleteRecursively },
    { "createDirectory",             &LuaFile::createDirectory },
    { "copyFileTo",                  &LuaFile::copyFileTo },
    { "moveFileTo",                  &LuaFile::moveFileTo },
    { "createLink",                  &LuaFile::createLink },
    { "getDirectories",              &LuaFile::getDirectories },
    { "audioCRC",                    &LuaFile::audioCRC },
    { "reveal",                      &LuaFile::reveal },
    { nullptr, nullptr },
};

juce::File LuaFile::fileFromPath (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

LuaFile* LuaFile::constructFromLua (lua_State* L, const char*& error)
{
    if (lua_gettop (L) != 1 || ! luaFileIsText (L, 1))
    {
        error = "pass a string to the filepath";
        return nullptr;
    }
    return new LuaFile (fileFromPath (luaStringToText (L, 1)));
}

int LuaFile::exists (lua_State* L)        { return luaFilePushBool (L, file.exists()); }
int LuaFile::existsAsFile (lua_State* L)  { return luaFilePushBool (L, file.existsAsFile()); }
int LuaFile::isDirectory (lua_State* L)   { return luaFilePushBool (L, file.isDirectory()); }

int LuaFile::existsCI (lua_State* L)
{
    bool found = false;
    const auto name = file.getFileName().toUpperCase();
    const auto parent = file.getParentDirectory();
    if (name.isNotEmpty() && parent.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (parent, false, "*", juce::File::findFiles))
        {
            if (entry.getFile().getFileName().toUpperCase() == name)
            {
                found = true;
                break;
            }
        }
    }
    return luaFilePushBool (L, found);
}

int LuaFile::getFileName (lua_State* L)                  { return luaFilePushText (L, file.getFileName()); }
int LuaFile::getFileNameWithoutExtension (lua_State* L)  { return luaFilePushText (L, file.getFileNameWithoutExtension()); }
int LuaFile::getFileExtension (lua_State* L)             { return luaFilePushText (L, file.getFileExtension()); }
int LuaFile::getFullPathName (lua_State* L)              { return luaFilePushText (L, file.getFullPathName()); }

int LuaFile::getChildFile (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    return luaFilePushText (L, file.getChildFile (luaStringToText (L, lua_gettop (L))).getFullPathName());
}

int LuaFile::getSiblingFile (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    return luaFilePushText (L, file.getSiblingFile (luaStringToText (L, lua_gettop (L))).getFullPathName());
}

int LuaFile::withFileExtension (lua_State* L)
{
    luaL_checkstring (L, lua_gettop (L));
    return luaFilePushText (L, file.withFileExtension (luaStringToText (L, lua_gettop (L))).getFullPathName());
}

int LuaFile::loadFileAsData (lua_State* L)
{
    bool read = false;
    {
        juce::MemoryBlock bytes;
        read = file.existsAsFile() && file.loadFileAsData (bytes);
        if (read)
            lua_pushlstring (L, static_cast<const char*> (bytes.getData()), bytes.getSize());
    }
    if (! read)
        return raiseLuaError (L, "failed to read data");
    return 1;
}

int LuaFile::deleteFile (lua_State* L)         { return luaFilePushBool (L, file.exists() && file.deleteFile()); }
int LuaFile::deleteRecursively (lua_State* L)  { return luaFilePushBool (L, file.exists() && file.deleteRecursively (false)); }

int LuaFile::createDirectory (lua_State* L)
{
    const int n = lua_gettop (L);
    const bool child = n >= 1 && lua_type (L, n) == LUA_TSTRING;
    const auto target = child ? file.getChildFile (luaStringToText (L, n)) : file;
    return luaFilePushBool (L, target.createDirectory().wasOk() && target.isDirectory());
}

int LuaFile::copyFileTo (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");
    // Whole or not at all: a file already at the destination stays until the copy is complete.
    return luaFilePushBool (L, file.existsAsFile() && luaFileMoved (copyFileWhole (file, luaFileDestination (file, luaStringToText (L, n)))));
}

int LuaFile::moveFileTo (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");
    return luaFilePushBool (L, file.exists() && luaFileMoved (moveFileWhole (file, luaFileDestination (file, luaStringToText (L, n)))));
}

int LuaFile::createLink (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    bool made = false;
    {
        const auto link = fileFromPath (luaStringToText (L, n));
        // Only an earlier link is replaced; an ordinary file or folder in the way is kept.
        if (link != juce::File() && (link.isSymbolicLink() || ! link.exists()))
            made = file.createSymbolicLink (link, true);
    }
    return luaFilePushBool (L, made);
}

int LuaFile::getDirectories (lua_State* L)
{
    int count = 0;
    {
        const auto folders = file.isDirectory() ? file.findChildFiles (juce::File::findDirectories, true, "*")
                                                : juce::Array<juce::File>();
        if (! folders.isEmpty())
        {
            lua_createtable (L, folders.size(), 0);
            for (int i = 0; i < folders.size(); ++i)
            {
                lua_pushstring (L, folders.getReference (i).getFullPathName().toRawUTF8());
                lua_rawseti (L, -2, i + 1);
            }
            count = 1;
        }
    }
    return count;
}

int LuaFile::audioCRC (lua_State* L)
{
    bool found = false;
    {
        const auto checksum = audioChecksumForFile (file, true);
        found = checksum.isNotEmpty();
        if (found)
            lua_pushstring (L, checksum.toRawUTF8());
    }
    if (! found)
        lua_pushnil (L);
    return 1;
}

int LuaFile::reveal (lua_State*)
{
    if (file.exists())
        QLLauncher::current().revealFile (file);
    return 0;
}
