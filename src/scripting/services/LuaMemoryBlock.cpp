#include "scripting/services/LuaMemoryBlock.h"

const char* const LuaMemoryBlock::luaTypeName = "qlmemoryblock";

// The byte methods join this list with the script data types.
const LuaMethodEntry<LuaMemoryBlock> LuaMemoryBlock::luaMethods[] = {
    { nullptr, nullptr },
};

LuaMemoryBlock* LuaMemoryBlock::constructFromLua (lua_State* L, const char*&)
{
    if (lua_gettop (L) == 1 && lua_type (L, 1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* bytes = lua_tolstring (L, 1, &length);
        return new LuaMemoryBlock (bytes, length);
    }
    return new LuaMemoryBlock();
}
