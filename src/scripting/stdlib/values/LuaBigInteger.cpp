/*
 * Offers scripts bit operations and hexadecimal conversion on one juce::BigInteger, reached
 * through the method table. The bit methods silently skip negative positions, while fromHexString
 * raises an error when its argument is not a string.
 */
#include "scripting/stdlib/values/LuaBigInteger.h"

#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

const char* const LuaBigInteger::luaTypeName = "qlbigint";

const LuaMethodEntry<LuaBigInteger> LuaBigInteger::luaMethods[] = {
    { "setBit",        &LuaBigInteger::setBit },
    { "clearBit",      &LuaBigInteger::clearBit },
    { "clear",         &LuaBigInteger::clear },
    { "toInteger",     &LuaBigInteger::toInteger },
    { "fromHexString", &LuaBigInteger::fromHexString },
    { "toHexString",   &LuaBigInteger::toHexString },
    { nullptr, nullptr },
};

LuaBigInteger* LuaBigInteger::constructFromLua (lua_State*, const char*&)
{
    return new LuaBigInteger();
}

int LuaBigInteger::setBit (lua_State* L)
{
    const auto bit = (int) lua_tointeger (L, 1);
    if (bit >= 0)
        value.setBit (bit);
    return 0;
}

int LuaBigInteger::clearBit (lua_State* L)
{
    const auto bit = (int) lua_tointeger (L, 1);
    if (bit >= 0)
        value.clearBit (bit);
    return 0;
}

int LuaBigInteger::clear (lua_State*)
{
    value.clear();
    return 0;
}

int LuaBigInteger::toInteger (lua_State* L)
{
    lua_pushinteger (L, value.toInteger());
    return 1;
}

int LuaBigInteger::fromHexString (lua_State* L)
{
    const int n = lua_gettop (L);
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");
    // Parsing replaces the old value as a whole and does not add to it: "1F" gives 31, which is
    // bits 0 to 4.
    value.parseString (QLUTF8Text::toString (lua_tostring (L, n)), 16);
    return 0;
}

int LuaBigInteger::toHexString (lua_State* L)
{
    // The minimum of one digit makes zero read as "0" and not as empty text; 31 reads as "1f".
    const auto text = value.toString (16, 1);
    lua_pushstring (L, text.toRawUTF8());
    return 1;
}
