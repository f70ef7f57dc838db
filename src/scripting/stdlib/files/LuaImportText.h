#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <boost/shared_ptr.hpp>

class QLImportText;

/** The script type "qlimporttext": the rows of a delimited text file or text, read one at a
    time, keyed by position or by the header line's names. A file that starts with a Unicode
    signature is decoded from that encoding, any other as UTF-8. Made on a missing file it holds
    no reader, and reading raises "invalid importText". Lua-owned. */
class LuaImportText
{
public:
    LuaImportText() = default;
    virtual ~LuaImportText() = default;

    boost::shared_ptr<QLImportText> reader;

    int setText (lua_State* L);
    int readline (lua_State* L);
    int rowHeaders (lua_State* L);

    /** The text of a file's bytes: after a recognised signature in its encoding, else UTF-8. */
    static juce::String decodeFileText (const juce::MemoryBlock& bytes);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaImportText>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaImportText> luaMethods[];
    static LuaImportText* constructFromLua (lua_State* L, const char*& error);
};
