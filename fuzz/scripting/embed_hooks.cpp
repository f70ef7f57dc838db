// The embedding scripts' readers of the chunks a file already has (registerLuaEmbedSupport):
// getIXML (the iXML document into a table), getLIST (the INFO list's entries), getBEXT (the
// bext fields and its raw bytes) and getID3 (the ID3 frames), each over the chunk set of the
// file's writer holding the input as that chunk, and each table written back by its writer
// (writeIXML, writeLIST, writeBEXT) as a hook copying what it read would. The first byte picks
// the chunk (modulo 4: iXML, LIST, bext, ID3). Nothing a chunk holds may raise a Lua error.
#include "FuzzSupport.h"

#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/gateway/MetadataIO.h"
#include "scripting/host/LuaEmbedSupport.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace
{
/** The writer the hooks see: keeps what they store and writes nothing. */
struct StoringWriter : MetadataIO
{
    StoringWriter() : MetadataIO (juce::File(), "WAVE") {}
    bool writeStoredChunk (const juce::String&) override  { return true; }
    bool writeStoredChunkAs (const juce::String&, const juce::String&) override  { return true; }
};

const char* const hookChunk = R"LUA(
local chunk = ...
local function walk (value, depth)
    if type (value) ~= "table" or depth > 300 then return tostring (value) end
    for k, v in pairs (value) do walk (k, depth + 1) walk (v, depth + 1) end
end
if chunk == 0 then
    local t = getIXML () walk (t, 0) writeIXML (t, nil)
elseif chunk == 1 then
    local t = getLIST () walk (t, 0) writeLIST (t)
elseif chunk == 2 then
    local t = getBEXT () walk (t, 0) t.BWDescription = t.Description writeBEXT (t)
else
    walk (getID3 (), 0)
end
)LUA";

const char* const chunkKeys[] = { "iXML", "LISTINFO", "bext", "ID3 " };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qlfuzz::silenceLogging();
    QLMetadataChunkReaders::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);
    const int chunk = input.selector % 4;

    StoringWriter writer;
    writer.getChunks().set (chunkKeys[chunk], juce::MemoryBlock (input.bytes, input.length));

    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    if (registerLuaEmbedSupport (L) != 1)
        abort();
    lua_pushlightuserdata (L, static_cast<MetadataIO*> (&writer));
    lua_setglobal (L, "MDWriter");

    if (luaL_loadbuffer (L, hookChunk, std::strlen (hookChunk), "embed hooks fuzz") != 0)
        abort();
    lua_pushinteger (L, chunk);
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        std::fprintf (stderr, "an embed hook raised: %s\n", lua_tostring (L, -1));
        abort();
    }
    lua_close (L);
    qlfuzz::releasePooledStrings();
    return 0;
}
