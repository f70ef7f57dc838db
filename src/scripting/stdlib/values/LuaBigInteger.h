#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

/** The script type "qlbigint": one arbitrary-length signed integer, zero when made, which scripts
    use for bit sets and long hexadecimal identifiers. Objects made by scripts are Lua-owned. */
class LuaBigInteger
{
public:
    LuaBigInteger() = default;
    virtual ~LuaBigInteger() = default;

    juce::BigInteger value;

    int setBit (lua_State* L);
    int clearBit (lua_State* L);
    int clear (lua_State* L);
    /** The low 31 bits, negated when the value is negative. */
    int toInteger (lua_State* L);
    /** Parses base 16, skipping characters that are not hexadecimal digits; the last argument
        must be a string, else "invalid parameters" and the value is kept. */
    int fromHexString (lua_State* L);
    int toHexString (lua_State* L);

    static int registerType (lua_State* L)  { LuaClassBinder<LuaBigInteger>::registerClass (L); return 1; }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaBigInteger> luaMethods[];
    static LuaBigInteger* constructFromLua (lua_State* L, const char*& error);
};
