/*
 * Gives Lua scripts a block of raw bytes that can be read as a string or turned into and out of
 * JUCE's base64 text. The methods work on the one block held by the object and are found by name
 * through the table, whose null pair marks the end.
 */
#include "scripting/modules/LuaMemoryBlock.h"

#include "platform/text/QLUTF8Text.h"

const char* const LuaMemoryBlock::luaTypeName = "qlmemoryblock";

const LuaMethodEntry<LuaMemoryBlock> LuaMemoryBlock::luaMethods[] = {
    { "getSize",    &LuaMemoryBlock::getSize },
    { "getData",    &LuaMemoryBlock::getData },
    { "getBase64",  &LuaMemoryBlock::getBase64 },
    { "fromBase64", &LuaMemoryBlock::fromBase64 },
    { nullptr, nullptr },
};

int LuaMemoryBlock::getSize (lua_State* L)
{
    lua_pushnumber (L, (lua_Number) block.getSize());
    return 1;
}

int LuaMemoryBlock::getData (lua_State* L)
{
    // Passing the size keeps zero bytes in the string.
    lua_pushlstring (L, static_cast<const char*> (block.getData()), block.getSize());
    return 1;
}

int LuaMemoryBlock::getBase64 (lua_State* L)
{
    const auto text = block.toBase64Encoding();
    lua_pushstring (L, text.toRawUTF8());
    return 1;
}

int LuaMemoryBlock::fromBase64 (lua_State* L)
{
    // The type test refuses numbers, which Lua would otherwise convert to text.
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, "invalid parameters");

    // JUCE's own form: the byte count, a full stop, then six-bit groups in its alphabet. Text
    // without the full stop leaves the block empty.
    block.reset();
    const auto text = QLUTF8Text::toString (lua_tostring (L, 1));
    const bool decoded = text.containsChar ('.') && block.fromBase64Encoding (text);
    // A failed decode may have filled part of the block, so it is emptied again: after false the
    // size is 0.
    if (! decoded)
        block.reset();
    lua_pushboolean (L, decoded ? 1 : 0);
    return 1;
}

LuaMemoryBlock* LuaMemoryBlock::constructFromLua (lua_State* L, const char*&)
{
    // One string gives a block with its bytes, zeros included. Other arguments, a number among
    // them, give an empty block rather than an error.
    if (lua_gettop (L) == 1 && lua_type (L, 1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* bytes = lua_tolstring (L, 1, &length);
        return new LuaMemoryBlock (bytes, length);
    }
    return new LuaMemoryBlock();
}
