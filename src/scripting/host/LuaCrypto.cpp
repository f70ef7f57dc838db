/*
 * Builds the Lua table crypto from OpenSSL's SHA-1 and Blowfish. A blowfish call keys a context
 * inside a Lua userdata and returns a closure that holds it, and each later call of that closure
 * runs its data through the context and moves a chain on. The data of one direction must therefore
 * be passed in stream order. The sha1 function keeps nothing between calls: its running state
 * travels through the script as text. The metatable for contexts has to be registered before
 * blowfish is called.
 */
#include "scripting/host/LuaCrypto.h"

// The low-level Blowfish and SHA-1 calls are deprecated in OpenSSL 3 but still exported; the
// module needs the raw key schedule (for the weak-key test) and the running SHA-1 state.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/blowfish.h>
#include <openssl/sha.h>

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace
{
// Registry name of the metatable that marks a context; luaL_checkudata compares it. It has no
// __gc, because a context is plain bytes that Lua frees itself.
const char* const luaCryptoCipherMeta = "ql.crypto.blowfish";

// The two chains are separate, so one function can encrypt and decrypt alternately without either
// stream disturbing the other.
struct LuaBlowfishContext
{
    BF_KEY key;
    bool littleEndian;
    unsigned char encryptChain[8];
    unsigned char decryptChain[8];
};

// Bytes 01 02 03 04 load as 0x01020304, or as 0x04030201 when little-endian.
BF_LONG cryptoLoadWord (const unsigned char* p, bool littleEndian)
{
    if (littleEndian)
        return (BF_LONG) p[0] | ((BF_LONG) p[1] << 8) | ((BF_LONG) p[2] << 16) | ((BF_LONG) p[3] << 24);
    return ((BF_LONG) p[0] << 24) | ((BF_LONG) p[1] << 16) | ((BF_LONG) p[2] << 8) | (BF_LONG) p[3];
}

void cryptoStoreWord (unsigned char* p, BF_LONG w, bool littleEndian)
{
    for (int i = 0; i < 4; ++i)
        p[littleEndian ? i : 3 - i] = (unsigned char) ((w >> (8 * i)) & 0xff);
}

// Works in place. Loading and storing must use the same byte order, or decrypting would not undo
// encrypting.
void cryptoBlock (LuaBlowfishContext& context, unsigned char* block, bool decrypt)
{
    BF_LONG words[2] = { cryptoLoadWord (block, context.littleEndian), cryptoLoadWord (block + 4, context.littleEndian) };

    if (decrypt)
        BF_decrypt (words, &context.key);
    else
        BF_encrypt (words, &context.key);

    cryptoStoreWord (block, words[0], context.littleEndian);
    cryptoStoreWord (block + 4, words[1], context.littleEndian);
}

// A key counts as weak when one S-box holds the same value twice. The four boxes lie in one array,
// so entry 5 of box 2 is S[517].
bool cryptoKeyIsWeak (const BF_KEY& key)
{
    for (int box = 0; box < 4; ++box)
        for (int i = 0; i < 256; ++i)
            for (int j = i + 1; j < 256; ++j)
                if (key.S[box * 256 + i] == key.S[box * 256 + j])
                    return true;
    return false;
}

int luaCryptoCipher (lua_State* L)
{
    auto* context = static_cast<LuaBlowfishContext*> (luaL_checkudata (L, lua_upvalueindex (1), luaCryptoCipherMeta));
    size_t length = 0;
    auto* data = reinterpret_cast<const unsigned char*> (luaL_checklstring (L, 1, &length));
    bool decrypt = lua_toboolean (L, 2) != 0;

    // Encrypting pads the last block with zeros instead, so 10 bytes give 16. Only the final piece
    // of a stream should have an odd length, since padding in the middle becomes part of the data.
    if (decrypt && length % 8 != 0)
        return luaL_error (L, "bad cipher len");

    luaL_Buffer result;
    luaL_buffinit (L, &result);

    for (size_t offset = 0; offset < length; offset += 8)
    {
        unsigned char block[8] = {};
        std::memcpy (block, data + offset, length - offset < 8 ? length - offset : 8);

        if (decrypt)
        {
            // The next block is chained to this ciphertext, which the in-place decryption is about
            // to overwrite.
            unsigned char kept[8];
            std::memcpy (kept, block, 8);
            cryptoBlock (*context, block, true);
            for (int i = 0; i < 8; ++i)
                block[i] ^= context->decryptChain[i];
            std::memcpy (context->decryptChain, kept, 8);
        }
        else
        {
            for (int i = 0; i < 8; ++i)
                block[i] ^= context->encryptChain[i];
            cryptoBlock (*context, block, false);
            std::memcpy (context->encryptChain, block, 8);
        }

        luaL_addlstring (&result, reinterpret_cast<const char*> (block), 8);
    }

    luaL_pushresult (&result);
    return 1;
}

int luaCryptoBlowfish (lua_State* L)
{
    size_t keyLength = 0;
    auto* key = reinterpret_cast<const unsigned char*> (luaL_checklstring (L, 1, &keyLength));

    unsigned char iv[8] = {};

    if (! lua_isnoneornil (L, 2))
    {
        const char* text = luaL_checkstring (L, 2);
        unsigned int first = 0, second = 0;

        // The vector is 16 hex digits and ignores the byte order argument: 0123456789ABCDEF gives
        // iv[0] = 0x01 and iv[7] = 0xEF.
        if (std::sscanf (text, "%8x%8x", &first, &second) != 2)
            return luaL_error (L, "bad vector");

        for (int i = 0; i < 4; ++i)
        {
            iv[i] = (unsigned char) (first >> (24 - 8 * i));
            iv[4 + i] = (unsigned char) (second >> (24 - 8 * i));
        }
    }

    bool littleEndian = false;

    if (! lua_isnoneornil (L, 3))
    {
        const char* order = luaL_checkstring (L, 3);
        littleEndian = order[0] == 'l' || order[0] == 'n';
    }

    auto* context = static_cast<LuaBlowfishContext*> (lua_newuserdata (L, sizeof (LuaBlowfishContext)));
    std::memset (context, 0, sizeof (LuaBlowfishContext));
    luaL_getmetatable (L, luaCryptoCipherMeta);
    lua_setmetatable (L, -2);

    // An empty key would make the schedule read past it; it keys as a single zero byte.
    static const unsigned char zeroKey[1] = { 0 };
    BF_set_key (&context->key, keyLength > 0 ? (int) keyLength : 1, keyLength > 0 ? key : zeroKey);
    context->littleEndian = littleEndian;
    std::memcpy (context->encryptChain, iv, 8);
    std::memcpy (context->decryptChain, iv, 8);

    // Reads the finished key schedule, so it must follow BF_set_key. A weak key is reported, not
    // refused.
    bool weak = cryptoKeyIsWeak (context->key);
    lua_pushcclosure (L, luaCryptoCipher, 1);
    lua_pushboolean (L, weak ? 1 : 0);
    return 2;
}

int luaCryptoSha1 (lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring (L, 1, &length);
    bool hasState = ! lua_isnoneornil (L, 2);

    SHA_CTX context;
    SHA1_Init (&context);
    unsigned long long count = 0;

    if (hasState)
    {
        const char* state = luaL_checkstring (L, 2);

        if (*state != 0)
        {
            unsigned int words[5];

            // The text has no room for a partly filled block, hence the multiple of 64.
            if (std::sscanf (state, "%8x%8x%8x%8x%8x %llu", &words[0], &words[1], &words[2], &words[3], &words[4], &count) != 6
                || count % 64 != 0)
                return luaL_error (L, "bad sha1 state");

            context.h0 = words[0]; context.h1 = words[1]; context.h2 = words[2];
            context.h3 = words[3]; context.h4 = words[4];
            // SHA-1 counts bits in two 32-bit halves: 64 bytes give Nl = 512 and Nh = 0.
            context.Nl = (SHA_LONG) ((count * 8) & 0xffffffffu);
            context.Nh = (SHA_LONG) ((count * 8) >> 32);
        }
    }

    SHA1_Update (&context, data, length);
    char text[64];

    // For 100 bytes, 64 with an empty state return a running state, and the other 36 with that
    // state return the digest. When the total is a multiple of 64, an empty last piece finishes
    // it.
    if (hasState && length > 0 && length % 64 == 0)
    {
        std::snprintf (text, sizeof (text), "%08X%08X%08X%08X%08X %llu", (unsigned) context.h0, (unsigned) context.h1,
                       (unsigned) context.h2, (unsigned) context.h3, (unsigned) context.h4, count + (unsigned long long) length);
        lua_pushstring (L, text);
        return 1;
    }

    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1_Final (digest, &context);

    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
        std::snprintf (text + 2 * i, 3, "%02X", digest[i]);

    lua_pushlstring (L, text, 40);
    return 1;
}

const luaL_Reg luaCryptoFunctions[] = {
    { "sha1", luaCryptoSha1 },
    { "blowfish", luaCryptoBlowfish },
    { nullptr, nullptr } };
}

int registerLuaCrypto (lua_State* L)
{
    luaL_newmetatable (L, luaCryptoCipherMeta);
    lua_pop (L, 1);
    luaL_register (L, "crypto", luaCryptoFunctions);
    lua_pop (L, 1);
    return 1;
}
