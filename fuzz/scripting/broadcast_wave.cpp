// The shipped embed hooks' reader of a transfer source's iXML (the broadcastwave module of the
// program's Resources): a WAV file's chunk list walked from the file, and the iXML document
// turned into the table the hook writes. The first byte picks: bit 0 wraps the rest as the body
// of an iXML chunk after a short sound in a WAV file, else the rest is the whole file. Nothing
// a file holds may raise a Lua error (it would end the embedding of the whole transfer).
#include "FuzzSupport.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace
{
const char* const broadcastWaveChunk = R"LUA(
local path = ...
local bwf = require "broadcastwave"
bwf.readChunk (path, "data")
local fields = bwf.sourceIxml (path)
if fields ~= nil and type (fields) ~= "table" then error ("not a table") end
)LUA";

void appendLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    juce::MemoryOutputStream file;
    if ((input.selector & 1) != 0)
    {
        static const uint8_t format[] = { 1, 0, 1, 0, 0x80, 0xbb, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0 };
        const auto ixmlSize = (juce::uint32) input.length;
        file.write ("RIFF", 4);
        appendLittleEndian (file, 4 + 8 + sizeof (format) + 8 + 4 + 8 + ixmlSize + (ixmlSize % 2));
        file.write ("WAVEfmt ", 8);
        appendLittleEndian (file, sizeof (format));
        file.write (format, sizeof (format));
        file.write ("data", 4);
        appendLittleEndian (file, 4);
        file.writeInt (0);
        file.write ("iXML", 4);
        appendLittleEndian (file, ixmlSize);
        file.write (input.bytes, input.length);
        if (ixmlSize % 2 != 0)
            file.writeByte (0);
    }
    else
    {
        file.write (input.bytes, input.length);
    }
    const auto path = qlfuzz::scratchFile ("broadcast_wave", "source.wav", static_cast<const uint8_t*> (file.getData()),
                                           file.getDataSize());

    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    lua_getglobal (L, "package");
    lua_pushstring (L, QL_FUZZ_RESOURCES "/?.lua");
    lua_setfield (L, -2, "path");
    lua_settop (L, 0);

    if (luaL_loadbuffer (L, broadcastWaveChunk, std::strlen (broadcastWaveChunk), "broadcast wave fuzz") != 0)
        abort();
    lua_pushstring (L, path.getFullPathName().toRawUTF8());
    if (lua_pcall (L, 1, 0, 0) != 0)
    {
        std::fprintf (stderr, "broadcastwave raised: %s\n", lua_tostring (L, -1));
        abort();
    }
    lua_close (L);
    return 0;
}
