/*
 * Offers SHA-1 to Lua scripts for strings and for files. Both entry points hand shaDigest a
 * reader; shaDigest owns the OpenSSL context and passes the reader an update function to call with
 * the bytes. A string goes in as one piece, a file in blocks, so its size does not affect memory
 * use.
 */
#include "scripting/stdlib/text/LuaSha.h"

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"

#include <lua.hpp>
#include <openssl/evp.h>

#include <memory>

namespace
{
const char* const shaError = "Invalid Parameters";

// Lets unique_ptr release the context on the early returns of shaDigest as well.
struct ShaContextDeleter
{
    void operator() (EVP_MD_CTX* context) const  { EVP_MD_CTX_free (context); }
};

// Feeds what read() gives to a SHA-1 digest; the hex digest, or "" when anything failed.
template <typename Reader>
juce::String shaDigest (Reader&& read)
{
    std::unique_ptr<EVP_MD_CTX, ShaContextDeleter> context (EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex (context.get(), EVP_sha1(), nullptr) != 1)
        return {};

    // The reader returns false to abandon the digest, which discards whatever was already fed in.
    if (! read ([&context] (const void* data, size_t size) { return EVP_DigestUpdate (context.get(), data, size) == 1; }))
        return {};

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex (context.get(), digest, &length) != 1)
        return {};
    // Group size 0 means no spaces between bytes, so the 20 bytes of SHA-1 become 40 digits.
    return juce::String::toHexString (digest, (int) length, 0);
}

int shaHash (lua_State* L)
{
    const int n = lua_gettop (L);
    // Looks at the last argument, so a call with a colon, which puts the table first, works too.
    // Numbers are refused, unlike in the text functions.
    if (n < 1 || lua_type (L, n) != LUA_TSTRING)
        return raiseLuaError (L, shaError);

    size_t length = 0;
    // The pointer stays valid while the string is on the stack. The explicit length keeps embedded
    // zero bytes in the digest.
    const char* bytes = lua_tolstring (L, n, &length);
    if (length == 0)
    {
        lua_pushnil (L);
        return 1;
    }
    {
        const auto hex = shaDigest ([bytes, length] (auto&& update) { return update (bytes, length); });
        lua_pushstring (L, hex.toRawUTF8());
    }
    return 1;
}

int shaHashFile (lua_State* L)
{
    if (lua_gettop (L) != 1 || lua_type (L, 1) != LUA_TSTRING)
        return raiseLuaError (L, shaError);

    bool hashed = false;
    {
        const auto path = luaStringToText (L, 1);
        // A relative path becomes the null File, which does not exist, so the script gets nil and
        // the working directory is never consulted.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        std::unique_ptr<juce::FileInputStream> stream;
        if (file.existsAsFile())
            stream = file.createInputStream();

        if (stream != nullptr && stream->openedOk())
        {
            const auto hex = shaDigest ([&stream] (auto&& update)
            {
                char block[2048];
                for (;;)
                {
                    const int read = stream->read (block, (int) sizeof (block));
                    if (read < 0)
                        return false;
                    // End of file. A 5000-byte file read in full blocks is fed as 2048, 2048 and
                    // 904 bytes. An empty file arrives here at once and gets the digest of no
                    // bytes, whereas hash returns nil for empty data.
                    if (read == 0)
                        return true;
                    if (! update (block, (size_t) read))
                        return false;
                }
            });
            hashed = hex.isNotEmpty();
            if (hashed)
                lua_pushstring (L, hex.toRawUTF8());
        }
    }
    if (! hashed)
        lua_pushnil (L);
    return 1;
}
}

int registerLuaSha (lua_State* L)
{
    lua_newtable (L);
    lua_pushcfunction (L, shaHash);
    lua_setfield (L, -2, "hash");
    lua_pushcfunction (L, shaHashFile);
    lua_setfield (L, -2, "hashfile");
    lua_setglobal (L, "qlsha");
    return 1;
}
