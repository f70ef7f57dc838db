#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qlfilewriter": writes a new file (an existing one is deleted when the writer
    is made). Open until `close` or collection; after `close` writing raises "stream not open".
    Lua-owned. */
class LuaFileWriter
{
public:
    LuaFileWriter() = default;
    virtual ~LuaFileWriter() = default;

    std::shared_ptr<juce::FileOutputStream> stream;

    int write (lua_State* L);
    /** UTF-8, or UTF-16 little-endian with asUTF16; never a byte-order mark. */
    int writeText (lua_State* L);
    int writeBOM (lua_State* L);
    int flush (lua_State* L);
    int close (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaFileWriter>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaFileWriter> luaMethods[];
    static LuaFileWriter* constructFromLua (lua_State* L, const char*& error);
};
