/*
 * Checks the crypto and zlib modules from inside a Lua state. CryptoState registers both, and its
 * value method evaluates one expression and returns the result, or the raised error, as text.
 * Cipher and inflate functions keep state between calls, so the tests compare work done in pieces
 * with work done at once.
 */
#include "LuaTestState.h"

#include "scripting/host/LuaCrypto.h"
#include "scripting/host/LuaZlib.h"

namespace
{
class CryptoState : public LuaTestState
{
public:
    CryptoState()
    {
        registerLuaCrypto (*this);
        registerLuaZlib (*this);
        lua_settop (*this, 0);
        // Binary results go through hex because value reads a C string, which would stop at the
        // first zero byte. The outer parentheses drop gsub's second result, the count.
        run ("function hex(s) return (string.gsub(s, '.', function(c) return string.format('%02X', c:byte()) end)) end");
    }

    std::string value (const std::string& expression)
    {
        auto error = run (("return " + expression).c_str());
        if (! error.empty())
            return "raised: " + error;
        // Booleans are tested first, since lua_tostring gives null for them. Whatever else has no
        // text form, a function for example, reads as "nil".
        std::string result = lua_isboolean (*this, -1) ? (lua_toboolean (*this, -1) ? "true" : "false")
                                                       : (lua_tostring (*this, -1) != nullptr ? lua_tostring (*this, -1) : "nil");
        lua_settop (*this, 0);
        return result;
    }
};

// Compares only the end of a message, because raised errors carry a prefix.
bool endsWith (const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST (LuaCrypto, Sha1GivesTheStandardDigestAndResumesFromItsState)
{
    CryptoState lua;
    EXPECT_EQ (lua.value ("crypto.sha1('abc')"), "A9993E364706816ABA3E25717850C26C9CD0D89D");

    // 16 * 8 = 128 bytes, exactly two SHA-1 blocks of 64.
    lua.run ("data = string.rep('0123456789abcdef', 8)");
    auto state = lua.value ("crypto.sha1(data, '')");
    EXPECT_TRUE (endsWith (state, " 128")) << state;
    EXPECT_EQ (lua.value ("crypto.sha1('', crypto.sha1(data, ''))"), lua.value ("crypto.sha1(data)"));
    // Lua's sub is 1-based and inclusive, so 1..64 is the first block and 65 onwards the second.
    EXPECT_EQ (lua.value ("crypto.sha1('', crypto.sha1(data:sub(65), crypto.sha1(data:sub(1, 64), '')))"), lua.value ("crypto.sha1(data)"));
    // 100 = 64 + 36 is not a whole number of blocks, so this call ends the hash and gives the
    // digest, not a state.
    EXPECT_EQ (lua.value ("crypto.sha1(data:sub(1, 100), '')"), lua.value ("crypto.sha1(data:sub(1, 100))"));
    EXPECT_TRUE (endsWith (lua.value ("crypto.sha1('x', 'nonsense')"), "bad sha1 state"));
}

TEST (LuaCrypto, BlowfishIsStandardCbcThatContinuesAcrossCalls)
{
    CryptoState lua;
    // The published test vector: all-zero key and block.
    EXPECT_EQ (lua.value ("hex((crypto.blowfish(string.rep('\\0', 8)))(string.rep('\\0', 8)))"), "4EF997456198DD78");

    lua.run ("enc = crypto.blowfish('secret key') dec = crypto.blowfish('secret key')");
    EXPECT_EQ (lua.value ("#enc('hello')"), "8");
    // The call that measured the length has advanced enc's chain. A new enc starts level with dec,
    // which is still unused.
    lua.run ("enc = crypto.blowfish('secret key')");
    // Five bytes are padded to a block of eight; decrypting leaves the three zero bytes in place.
    EXPECT_EQ (lua.value ("hex(dec(enc('hello'), true))"), "68656C6C6F000000");

    lua.run ("one = crypto.blowfish('k', '0123456789abcdef') two = crypto.blowfish('k', '0123456789abcdef')");
    // The second block depends on the first, so the results match only if the chain carries over
    // between calls.
    EXPECT_EQ (lua.value ("hex(one('12345678abcdefgh'))"), lua.value ("hex(two('12345678') .. two('abcdefgh'))"));
    EXPECT_EQ (lua.value ("select(2, crypto.blowfish('k'))"), "false");

    // Only encrypting pads. Input to decrypt must be a multiple of 8, and 12 is not.
    EXPECT_TRUE (endsWith (lua.value ("enc(string.rep('x', 12), true)"), "bad cipher len"));
    EXPECT_TRUE (endsWith (lua.value ("crypto.blowfish('k', 'zz')"), "bad vector"));
    EXPECT_EQ (lua.value ("type(crypto.blowfish('k', '0123456789abcde'))"), "function");
    EXPECT_NE (lua.value ("hex((crypto.blowfish('k', nil, 'little'))('12345678'))"),
               lua.value ("hex((crypto.blowfish('k'))('12345678'))"));
}

TEST (LuaZlib, StreamsRoundTripInPiecesAndRejectBrokenInput)
{
    CryptoState lua;
    // The adjacent literals join into one chunk. The packed stream is cut after 10 bytes, so the
    // second inflate call must continue where the first stopped.
    lua.run ("text = string.rep('quillon ', 1000)"
             "packed = zlib.deflate(9)(text, 'finish')"
             "inflate = zlib.inflate()"
             "a = inflate(packed:sub(1, 10)) b, eof, inBytes, outBytes = inflate(packed:sub(11))");
    EXPECT_EQ (lua.value ("a .. b == text"), "true");
    EXPECT_EQ (lua.value ("eof"), "true");
    // 8 characters repeated 1000 times.
    EXPECT_EQ (lua.value ("outBytes"), "8000");
    EXPECT_EQ (lua.value ("#packed < 200"), "true");
    // Adler-32 by hand: the byte sum is 1 + 97 + 98 + 99 = 295, the running sums add up to 98 +
    // 196 + 295 = 589, and 589 * 65536 + 295 = 38600999.
    EXPECT_EQ (lua.value ("zlib.adler32()('abc')"), "38600999");
    EXPECT_EQ (lua.value ("zlib.crc32()('abc')"), "891568578");
    EXPECT_EQ (lua.value ("select('#', zlib.version())"), "3");
    // The extra parentheses keep only pcall's status; without them value would read the error
    // message, which comes last.
    EXPECT_EQ (lua.value ("(pcall(zlib.inflate(), 'not deflated at all'))"), "false");
}
}
