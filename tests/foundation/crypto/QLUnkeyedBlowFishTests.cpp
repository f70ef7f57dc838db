/*
 * Checks the Blowfish tables used without a key, first by running the standard key schedule over a
 * copy of them, then through the Lua functions. The second test enciphers directly with those
 * tables and lets qldecrypt read the block back under a key too long for Blowfish.
 */
#include "QLTestSupport.h"

#include "foundation/crypto/QLLuaCipherFunctions.h"
#include "foundation/crypto/QLUnkeyedBlowFish.h"
#include "scripting/modules/LuaMemoryBlock.h"
#include "scripting/modules/LuaModules.h"

#include <lua.hpp>

namespace
{
TEST (QLUnkeyedBlowFish, TablesAreTheDigitsOfPiAndKeyToThePublishedVector)
{
    const auto& t = QLUnkeyedBlowFish::getTables();
    EXPECT_EQ (t.p[0], 0x243F6A88u);
    EXPECT_EQ (t.p[17], 0x8979FB1Bu);
    EXPECT_EQ (t.s[0][0], 0xD1310BA6u);
    EXPECT_EQ (t.s[3][255], 0x3AC372E6u);

    // The standard key schedule over these tables with the all-zero key must give the
    // published ciphertext of the zero block: that checks every table word and the rounds.
    auto keyed = t;
    // The pair is carried on from one call to the next, through the 18 words of p and then the
    // four boxes of 256: 9 + 512 = 521 calls. Each call already uses the words written before it,
    // so resetting l and r or changing the order would give other tables.
    juce::uint32 l = 0, r = 0;
    for (size_t i = 0; i < 18; i += 2)
    {
        QLUnkeyedBlowFish::encryptBlock (keyed, l, r);
        keyed.p[i] = l;
        keyed.p[i + 1] = r;
    }
    for (auto& box : keyed.s)
        for (size_t i = 0; i < 256; i += 2)
        {
            QLUnkeyedBlowFish::encryptBlock (keyed, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    juce::uint32 left = 0, right = 0;
    QLUnkeyedBlowFish::encryptBlock (keyed, left, right);
    EXPECT_EQ (left, 0x4EF99745u);
    EXPECT_EQ (right, 0x6198DD78u);
}

TEST (QLUnkeyedBlowFish, OldBlocksOfOverlongKeysStillDecrypt)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    registerLuaModules (L);
    registerLuaCipherFunctions (L);

    const std::string plain = "old secret";
    // The block is made without a key, yet the script passes one of 60 bytes, which is above
    // Blowfish's limit of 56.
    auto* old = new LuaMemoryBlock (QLUnkeyedBlowFish::encryptBytes (plain.data(), plain.size()));
    LuaClassBinder<LuaMemoryBlock>::push (L, old, true);
    lua_setglobal (L, "old");
    ASSERT_EQ (luaL_dostring (L, "return qldecrypt (old, string.rep ('k', 60)), qlencrypt ('new', string.rep ('k', 60))"), 0);
    // The script returns two values, so index -2 is the result of qldecrypt and -1 that of
    // qlencrypt.
    EXPECT_STREQ (lua_tostring (L, -2), "old secret");
    EXPECT_TRUE (lua_isnil (L, -1));   // nothing new is enciphered unkeyed
    lua_close (L);
}
}
