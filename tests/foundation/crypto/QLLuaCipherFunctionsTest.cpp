#include "QLTestSupport.h"

#include "foundation/crypto/QLLuaCipherFunctions.h"
#include "scripting/services/LuaMemoryBlock.h"
#include "scripting/services/LuaModules.h"

namespace
{
struct CipherState
{
    CipherState()
    {
        luaL_openlibs (L);
        registerLuaModules (L);
        LuaMemoryBlock::registerClass (L);
        registerLuaCipherFunctions (L);
    }
    ~CipherState() { lua_close (L); }

    /** Runs the chunk; the error text, or "" on success. */
    std::string run (const char* chunk)
    {
        if (luaL_dostring (L, chunk) == 0)
            return {};
        std::string message = lua_tostring (L, -1);
        lua_pop (L, 1);
        return message;
    }

    std::string global (const char* name)
    {
        lua_getglobal (L, name);
        std::string value = lua_isnil (L, -1) ? "nil" : (lua_tostring (L, -1) != nullptr ? lua_tostring (L, -1) : "?");
        lua_pop (L, 1);
        return value;
    }

    lua_State* L = luaL_newstate();
};
}

TEST (QLLuaCipherFunctions, EncryptThenDecryptRoundTrips)
{
    CipherState lua;
    ASSERT_EQ ("", lua.run ("b = qlencrypt ('library text', 'key') ; t = qldecrypt (b, 'key')"));
    EXPECT_EQ ("library text", lua.global ("t"));
}

TEST (QLLuaCipherFunctions, BadArgumentsAndKeys)
{
    CipherState lua;
    EXPECT_EQ ("invalid parameters", lua.run ("qlencrypt ('a')"));
    EXPECT_EQ ("invalid parameters", lua.run ("qldecrypt (1, 2, 3)"));
    EXPECT_NE (std::string::npos, lua.run ("qldecrypt ('not a block', 'k')").find ("qlmemoryblock expected"));

    ASSERT_EQ ("", lua.run ("n = qlencrypt (5, 'key')"));
    EXPECT_EQ ("nil", lua.global ("n"));
    ASSERT_EQ ("", lua.run ("e = qlencrypt ('a', '')  l = qlencrypt ('a', string.rep ('k', 57))"));
    EXPECT_EQ ("nil", lua.global ("e"));
    EXPECT_EQ ("nil", lua.global ("l"));
    ASSERT_EQ ("", lua.run ("z = qldecrypt (qlmemoryblock (), 'key')"));
    EXPECT_EQ ("nil", lua.global ("z"));
}
