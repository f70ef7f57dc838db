/*
 * Gives Lua a global zlib table with streaming compression, decompression and checksums. deflate
 * and inflate each return a closure that owns a stream userdata; every call feeds it more input
 * and returns the output so far available, whether the stream has ended and the running byte
 * totals. The checksum functions return closures as well, with the running value kept in an
 * upvalue. registerLuaZlib has to run on a state first, because the metatable it creates
 * identifies the streams and frees their zlib memory on collection.
 */
#include "scripting/host/LuaZlib.h"

#include <lua.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace
{
const char* const luaZlibStreamMeta = "ql.zlib.stream";

// open is true between a successful init and the matching End call, and tells the finaliser
// whether there is anything to free. ended is set once zlib reports the end of the stream, after
// which no more input is passed to it.
struct LuaZlibStream
{
    z_stream stream;
    bool deflating;
    bool open;
    bool ended;
};

int luaZlibStreamGc (lua_State* L)
{
    auto* z = static_cast<LuaZlibStream*> (luaL_checkudata (L, 1, luaZlibStreamMeta));

    if (z->open)
    {
        if (z->deflating)
            deflateEnd (&z->stream);
        else
            inflateEnd (&z->stream);
        z->open = false;
    }

    return 0;
}

// Used for compression only. With the default "none", zlib may hold data back and a call can
// return an empty string; the stream ends only after a call with "finish".
int luaZlibFlushMode (lua_State* L, int index)
{
    const char* mode = luaL_optstring (L, index, "none");

    if (std::strcmp (mode, "sync") == 0)   return Z_SYNC_FLUSH;
    if (std::strcmp (mode, "full") == 0)   return Z_FULL_FLUSH;
    if (std::strcmp (mode, "finish") == 0) return Z_FINISH;
    if (std::strcmp (mode, "none") == 0)   return Z_NO_FLUSH;

    return luaL_error (L, "invalid flush mode: %s", mode);
}

// Runs the stream over the input until it is used up, adding output to the buffer. Returns the
// last zlib result, or raises the zlib message.
int luaZlibRun (lua_State* L, LuaZlibStream* z, const char* input, size_t length, int flush)
{
    z->stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (input));
    z->stream.avail_in = (uInt) length;

    luaL_Buffer output;
    luaL_buffinit (L, &output);
    int result = Z_OK;

    for (;;)
    {
        char chunk[LUAL_BUFFERSIZE];
        z->stream.next_out = reinterpret_cast<Bytef*> (chunk);
        z->stream.avail_out = (uInt) sizeof (chunk);

        result = z->deflating ? deflate (&z->stream, flush) : inflate (&z->stream, Z_SYNC_FLUSH);
        // avail_out is the space left over, so the difference is what was written: with a
        // 1024-byte chunk and 200 left, 824 bytes are added.
        luaL_addlstring (&output, chunk, sizeof (chunk) - z->stream.avail_out);

        if (result == Z_STREAM_END)
        {
            z->ended = true;
            break;
        }

        if (result == Z_BUF_ERROR)
        {
            result = Z_OK;   // no progress possible: everything given has been taken
            break;
        }

        if (result != Z_OK)
        {
            luaL_pushresult (&output);
            lua_pop (L, 1);
            return luaL_error (L, "%s", z->stream.msg != nullptr ? z->stream.msg : "zlib error");
        }

        // A chunk filled to the brim may mean that more output is waiting, so the loop goes round
        // again even with no input left. If nothing was waiting, that round ends in Z_BUF_ERROR
        // above.
        if (z->stream.avail_out != 0 && z->stream.avail_in == 0)
            break;
    }

    luaL_pushresult (&output);
    return result;
}

int luaZlibStreamCall (lua_State* L)
{
    auto* z = static_cast<LuaZlibStream*> (luaL_checkudata (L, lua_upvalueindex (1), luaZlibStreamMeta));
    size_t length = 0;
    const char* input = luaL_optlstring (L, 1, "", &length);
    int flush = z->deflating ? luaZlibFlushMode (L, 2) : Z_SYNC_FLUSH;

    if (z->ended)
    {
        // Input after the end is ignored and the totals stay as they were; the empty string keeps
        // the number of results at four.
        lua_pushliteral (L, "");
    }
    else
    {
        luaZlibRun (L, z, input, length, flush);
    }

    lua_pushboolean (L, z->ended ? 1 : 0);
    lua_pushnumber (L, (lua_Number) z->stream.total_in);
    lua_pushnumber (L, (lua_Number) z->stream.total_out);
    return 4;
}

LuaZlibStream* luaZlibNewStream (lua_State* L, bool deflating)
{
    auto* z = static_cast<LuaZlibStream*> (lua_newuserdata (L, sizeof (LuaZlibStream)));
    // Zeroing leaves the allocator pointers null, which makes zlib use its own, and leaves open
    // false. The metatable is attached before zlib is initialised, so if that fails and raises an
    // error, the finaliser finds nothing to free.
    std::memset (z, 0, sizeof (LuaZlibStream));
    z->deflating = deflating;
    luaL_getmetatable (L, luaZlibStreamMeta);
    lua_setmetatable (L, -2);
    return z;
}

int luaZlibDeflate (lua_State* L)
{
    int level = (int) luaL_optinteger (L, 1, Z_DEFAULT_COMPRESSION);
    int windowBits = (int) luaL_optinteger (L, 2, MAX_WBITS);
    auto* z = luaZlibNewStream (L, true);

    if (deflateInit2 (&z->stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return luaL_error (L, "%s", z->stream.msg != nullptr ? z->stream.msg : "deflateInit2 failed");

    z->open = true;
    // The closure takes the userdata off the stack as its upvalue, so the stream lives as long as
    // the function returned to the script.
    lua_pushcclosure (L, luaZlibStreamCall, 1);
    return 1;
}

int luaZlibInflate (lua_State* L)
{
    // By default both zlib and gzip headers are accepted.
    int windowBits = (int) luaL_optinteger (L, 1, MAX_WBITS + 32);
    auto* z = luaZlibNewStream (L, false);

    if (inflateInit2 (&z->stream, windowBits) != Z_OK)
        return luaL_error (L, "%s", z->stream.msg != nullptr ? z->stream.msg : "inflateInit2 failed");

    z->open = true;
    lua_pushcclosure (L, luaZlibStreamCall, 1);
    return 1;
}

int luaZlibVersion (lua_State* L)
{
    int major = 0, minor = 0, patch = 0;
    // A part that is absent keeps its 0: "1.3" would give 1, 3, 0.
    std::sscanf (zlibVersion(), "%d.%d.%d", &major, &minor, &patch);
    lua_pushinteger (L, major);
    lua_pushinteger (L, minor);
    lua_pushinteger (L, patch);
    return 3;
}

// Upvalue 1 holds the running checksum and upvalue 2 picks CRC-32 or Adler-32. Calling with "a"
// and then "b" gives the same value as one call with "ab"; a call without an argument returns the
// current value unchanged.
int luaZlibChecksumStep (lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_optlstring (L, 1, "", &length);
    bool crc = lua_toboolean (L, lua_upvalueindex (2)) != 0;
    auto value = (uLong) lua_tonumber (L, lua_upvalueindex (1));
    value = crc ? crc32 (value, reinterpret_cast<const Bytef*> (data), (uInt) length)
                : adler32 (value, reinterpret_cast<const Bytef*> (data), (uInt) length);
    lua_pushnumber (L, (lua_Number) value);
    // lua_replace pops the copy into the upvalue, and the original stays on the stack as the
    // result.
    lua_pushvalue (L, -1);
    lua_replace (L, lua_upvalueindex (1));
    return 1;
}

int luaZlibChecksum (lua_State* L, bool crc)
{
    // zlib's own start value applies unless the script passes an earlier checksum to continue
    // from.
    auto start = crc ? crc32 (0, nullptr, 0) : adler32 (0, nullptr, 0);
    lua_pushnumber (L, luaL_optnumber (L, 1, (lua_Number) start));
    lua_pushboolean (L, crc ? 1 : 0);
    lua_pushcclosure (L, luaZlibChecksumStep, 2);
    return 1;
}

int luaZlibAdler32 (lua_State* L) { return luaZlibChecksum (L, false); }
int luaZlibCrc32 (lua_State* L)   { return luaZlibChecksum (L, true); }

const luaL_Reg luaZlibFunctions[] = {
    { "version", luaZlibVersion },
    { "deflate", luaZlibDeflate },
    { "inflate", luaZlibInflate },
    { "adler32", luaZlibAdler32 },
    { "crc32", luaZlibCrc32 },
    { nullptr, nullptr } };
}

int registerLuaZlib (lua_State* L)
{
    // On a state that already has this metatable, luaL_newmetatable pushes the existing one, so
    // registering again just sets the same finaliser.
    luaL_newmetatable (L, luaZlibStreamMeta);
    lua_pushcfunction (L, luaZlibStreamGc);
    lua_setfield (L, -2, "__gc");
    lua_pop (L, 1);

    luaL_register (L, "zlib", luaZlibFunctions);
    return 1;
}
