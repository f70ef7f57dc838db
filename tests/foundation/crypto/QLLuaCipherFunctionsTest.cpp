/*
 * Runs short Lua scripts against the cipher functions and reads their results back from Lua
 * globals. The text that run returns is empty on success and holds the message when a script
 * raises, so a raised error can be told from a nil result.
 */
#include "LuaTestState.h"

#include "foundation/crypto/QLLuaCipherFunctions.h"

namespace
{
struct CipherState : LuaTestState
{
    CipherState()  { registerLuaCipherFunctions (L); }

    // Nil gives "nil", while a value without a text form, such as a table, gives "?". The copy is
    // made before the pop, because Lua may collect a string once it has left the stack.
    std::string global (const char* name)
    {
        lua_getglobal (L, name);
        std::string value = lua_isnil (L, -1) ? "nil" : (lua_tostring (L, -1) != nullptr ? lua_tostring (L, -1) : "?");
        lua_pop (L, 1);
        return value;
    }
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

    // A number is text, as everywhere in the script API.
    ASSERT_EQ ("", lua.run ("n = qldecrypt (qlencrypt (5, 'key'), 'key')"));
    EXPECT_EQ ("5", lua.global ("n"));
    // Blowfish keys end at 56 bytes, so lengths 0 and 57 lie just outside the range. The script
    // runs on and gets nil instead of an error.
    ASSERT_EQ ("", lua.run ("e = qlencrypt ('a', '')  l = qlencrypt ('a', string.rep ('k', 57))"));
    EXPECT_EQ ("nil", lua.global ("e"));
    EXPECT_EQ ("nil", lua.global ("l"));
    ASSERT_EQ ("", lua.run ("z = qldecrypt (qlmemoryblock (), 'key')"));
    EXPECT_EQ ("nil", lua.global ("z"));
}
