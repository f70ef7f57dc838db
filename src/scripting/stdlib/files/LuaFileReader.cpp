/*
 * Gives scripts the bytes of one file through a single input stream. readline and readAll advance
 * the same position, so readAll after two readline calls returns what follows the second line.
 * Both need the stream that the constructor opens only for an existing file.
 */
#include "scripting/stdlib/files/LuaFileReader.h"

#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

const char* const LuaFileReader::luaTypeName = "qlfilereader";

const LuaMethodEntry<LuaFileReader> LuaFileReader::luaMethods[] = {
    { "readline", &LuaFileReader::readline },
    { "readAll",  &LuaFileReader::readAll },
    { nullptr, nullptr },
};

LuaFileReader* LuaFileReader::constructFromLua (lua_State* L, const char*&)
{
    auto* made = new LuaFileReader();
    if (lua_gettop (L) == 1 && (lua_type (L, 1) == LUA_TSTRING || lua_type (L, 1) == LUA_TNUMBER))
    {
        const auto file = LuaFile::fileFromPath (luaStringToText (L, 1));
        if (file.existsAsFile())
            made->stream = std::make_shared<juce::FileInputStream> (file);
    }
    return made;
}

int LuaFileReader::readline (lua_State* L)
{
    if (stream == nullptr || ! stream->openedOk())
        return raiseLuaError (L, "invalid inputstream");
    // Testing for the end first keeps it apart from an empty line: "a\n\nb" gives "a", "", "b" and
    // then nil.
    if (stream->isExhausted())
    {
        lua_pushnil (L);
        return 1;
    }

    // Bytes up to the line feed, as they are: a line is not assumed to be valid UTF-8.
    luaL_Buffer line;
    luaL_buffinit (L, &line);
    char c = 0;
    // The line feed is consumed but not stored. A last line without one ends when read returns no
    // byte.
    while (stream->read (&c, 1) == 1 && c != '\n')
        luaL_addchar (&line, c);
    luaL_pushresult (&line);

    size_t length = 0;
    const char* text = lua_tolstring (L, -1, &length);
    // Only one carriage return is cut: "ab\r\n" arrives here as three bytes and leaves as "ab".
    if (length > 0 && text[length - 1] == '\r')
    {
        lua_pushlstring (L, text, length - 1);
        // The original goes only after the shorter copy is pushed, because text points into it.
        lua_remove (L, -2);
    }
    return 1;
}

int LuaFileReader::readAll (lua_State* L)
{
    if (stream == nullptr || ! stream->openedOk())
        return raiseLuaError (L, "invalid inputstream");
    if (stream->isExhausted())
    {
        lua_pushnil (L);
        return 1;
    }
    {
        juce::MemoryBlock rest;
        stream->readIntoMemoryBlock (rest);
        lua_pushlstring (L, static_cast<const char*> (rest.getData()), rest.getSize());
    }
    return 1;
}
