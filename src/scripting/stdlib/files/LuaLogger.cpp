/*
 * Lets a script append messages to a log file of its own. The constructor requires a usable path
 * and opens a trimmed file logger on it, and print hands its arguments to that logger one by one.
 */
#include "scripting/stdlib/files/LuaLogger.h"

#include "platform/files/QLTrimmedFileLogger.h"
#include "scripting/binding/LuaUtils.h"
#include "scripting/stdlib/files/LuaFile.h"

#include <lua.hpp>

const char* const LuaLogger::luaTypeName = "qllogger";

const LuaMethodEntry<LuaLogger> LuaLogger::luaMethods[] = {
    { "print", &LuaLogger::print },
    { nullptr, nullptr },
};

LuaLogger::LuaLogger (const juce::File& logFile)
    : logger (qlMakeTrimmedFileLogger (logFile, "=================", 128 * 1024))
{
}

LuaLogger* LuaLogger::constructFromLua (lua_State* L, const char*& error)
{
    const auto file = lua_gettop (L) == 1 && (lua_type (L, 1) == LUA_TSTRING || lua_type (L, 1) == LUA_TNUMBER)
                          ? LuaFile::fileFromPath (luaStringToText (L, 1)) : juce::File();
    // An empty File stands both for wrong arguments and for a path that yields no file, so one
    // test refuses both before a logger is made.
    if (file == juce::File())
    {
        error = "pass a string to where to save the log";
        return nullptr;
    }
    return new LuaLogger (file);
}

int LuaLogger::print (lua_State* L)
{
    for (int i = 1; i <= lua_gettop (L); ++i)
    {
        const int t = lua_type (L, i);
        // Values are not converted with tostring: print("a", nil, 3) logs "a" and "3".
        if (t == LUA_TSTRING || t == LUA_TNUMBER)
            logger->logMessage (luaStringToText (L, i));
    }
    return 0;
}
