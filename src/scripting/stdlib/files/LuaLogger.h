#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qllogger": appends messages to a log file that starts each run with the
    welcome line "=================" and is cut to its last 128 KiB first. Lua-owned. */
class LuaLogger
{
public:
    explicit LuaLogger (const juce::File& logFile);
    virtual ~LuaLogger() = default;

    std::unique_ptr<juce::FileLogger> logger;

    /** Each string or number argument is one message, in order; other values are skipped. */
    int print (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaLogger>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaLogger> luaMethods[];
    static LuaLogger* constructFromLua (lua_State* L, const char*& error);
};
