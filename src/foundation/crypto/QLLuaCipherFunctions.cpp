#include "foundation/crypto/QLLuaCipherFunctions.h"

#include "foundation/crypto/JUCEBlowFish.h"
#include "foundation/crypto/QLUnkeyedBlowFish.h"
#include "platform/text/QLUTF8Text.h"
#include "scripting/modules/LuaMemoryBlock.h"

namespace
{
// Lua errors unwind with longjmp, so no C++ object may be alive in a frame when one is raised:
// every error below is raised before any is made, and the work happens in inner scopes.

int qlencrypt (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");

    // Text is a string or a number, as everywhere in the script API.
    if (lua_type (L, 1) != LUA_TSTRING && lua_type (L, 1) != LUA_TNUMBER)
    {
        lua_pushnil (L);
        return 1;
    }

    luaL_getmetatable (L, LuaMemoryBlock::luaTypeName);
    const bool registered = ! lua_isnil (L, -1);
    lua_pop (L, 1);
    if (! registered)
        return luaL_error (L, "%s missing metatable", LuaMemoryBlock::luaTypeName);

    size_t length = 0;
    const char* text = lua_tolstring (L, 1, &length);
    const char* key = lua_tostring (L, 2);

    LuaMemoryBlock* result = nullptr;
    {
        const JUCEBlowFish::Key blowfishKey (key != nullptr ? key : "");
        if (blowfishKey.isUsable())
            result = new LuaMemoryBlock (JUCEBlowFish::encryptBytes (text, length, blowfishKey));
    }

    if (result == nullptr)
    {
        // Keys outside 1 to 56 bytes are refused rather than used.
        lua_pushnil (L);
        return 1;
    }

    LuaClassBinder<LuaMemoryBlock>::push (L, result, true);
    return 1;
}

int qldecrypt (lua_State* L)
{
    if (lua_gettop (L) != 2)
        return raiseLuaError (L, "invalid parameters");

    auto* block = LuaClassBinder<LuaMemoryBlock>::check (L, 1);
    if (block == nullptr || block->block.isEmpty())
    {
        lua_pushnil (L);
        return 1;
    }

    const char* key = lua_tostring (L, 2);
    std::string plain;
    {
        const JUCEBlowFish::Key blowfishKey (key != nullptr ? key : "");
        if (blowfishKey.bytes.getSize() > 56)
        {
            // Earlier versions left the cipher unkeyed for such keys; their blocks still open.
            if (auto bytes = QLUnkeyedBlowFish::decryptMemoryBlock (block->block))
                if (QLUTF8Text::isValid (static_cast<const char*> (bytes->getData()), (int) bytes->getSize()))
                    plain.assign (static_cast<const char*> (bytes->getData()), bytes->getSize());
        }
        else
        {
            plain = JUCEBlowFish::decryptToString (block->block, blowfishKey).toStdString();
        }
    }
    lua_pushlstring (L, plain.data(), plain.size());
    return 1;
}
}

int registerLuaCipherFunctions (lua_State* L)
{
    lua_register (L, "qlencrypt", qlencrypt);
    lua_register (L, "qldecrypt", qldecrypt);
    return 1;
}
