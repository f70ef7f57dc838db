#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qlfilereader": reads one file line by line or whole, keeping it open until
    collected. Made on a missing file it holds no stream, and reading raises "invalid
    inputstream". Lua-owned. */
class LuaFileReader
{
public:
    LuaFileReader() = default;
    virtual ~LuaFileReader() = default;

    std::shared_ptr<juce::FileInputStream> stream;

    /** The next line without "\n" or "\r\n"; nil at the end. */
    int readline (lua_State* L);
    /** The remaining bytes unchanged; nil at the end. */
    int readAll (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaFileReader>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaFileReader> luaMethods[];
    static LuaFileReader* constructFromLua (lua_State* L, const char*& error);
};
