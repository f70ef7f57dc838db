#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qltime": the moment it was made, never changed, read as a local date
    ("2024-03-05") or a local time with hyphens ("14-07-09") for use in file names. */
class LuaTime
{
public:
    LuaTime() = default;
    virtual ~LuaTime() = default;

    const juce::Time moment { juce::Time::getCurrentTime() };

    int getDate (lua_State* L);
    int getTime (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaTime>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaTime> luaMethods[];
    static LuaTime* constructFromLua (lua_State* L, const char*& error);
};
