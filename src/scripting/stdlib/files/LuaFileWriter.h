#pragma once

#include "QLJuce.h"
#include "platform/files/QLCheckedFileOutputStream.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

/** The script type "qlfilewriter": writes a new file (an existing one is deleted when the writer
    is made). Open until `close` or collection; after `close` writing raises "stream not open".
    Every write reaching the file is checked, the last buffered one at `close` too: `flush` and
    `close` return true, or, once a write the disk refused (a full disk) cut the file short, nil
    and that failure, as Lua's own files do, so that a script never takes a cut-off file for a
    whole one; a writer that is only collected logs it.
    Lua-owned. */
class LuaFileWriter
{
public:
    LuaFileWriter() = default;
    virtual ~LuaFileWriter();

    std::shared_ptr<QLCheckedFileOutputStream> stream;
    std::shared_ptr<QLWriteStatus> status = std::make_shared<QLWriteStatus>();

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
