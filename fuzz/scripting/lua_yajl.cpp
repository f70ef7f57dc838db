// The `yajl` table of the Lua states, as scripts read JSON with it: yajl.to_value (text, options)
// and the value written back with yajl.to_string (plain and indented), or the event parser
// yajl.parser fed the text in pieces. The first byte picks: bit 0 the event parser, bit 1
// allow_comments, bit 2 check_utf8 off, bits 3-7 the size of the pieces (1 to 32 bytes). The
// event handlers raise a Lua error at a string value "boom", as a script's handler may, so the
// parse is also left half-way through yajl.
#include "FuzzSupport.h"

#include "scripting/modules/LuaYajl.h"

#include <cstring>

namespace
{
const char* const yajlFuzzChunk = R"LUA(
local text, events, comments, unchecked, piece = ...
local options = { allow_comments = comments, check_utf8 = not unchecked }
if not events then
    local value = yajl.to_value (text, options)
    yajl.to_string (value)
    yajl.to_string (value, { indent = "  " })
    return
end
local depth = 0
local handlers = {
    value = function (self, v, kind) if v == "boom" then error ("boom") end end,
    open_object = function (self) depth = depth + 1 end,
    open_array = function (self) depth = depth + 1 end,
    object_key = function (self, key) end,
    close = function (self, kind) depth = depth - 1 end,
}
local feed = yajl.parser { events = handlers, allow_comments = comments, check_utf8 = not unchecked }
for i = 1, #text, piece do
    feed (text:sub (i, i + piece - 1))
end
feed ()
)LUA";

}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    // A state of its own for each input, closed at its end: every allocation is freed within the
    // run, so the leak checker looks only at runs that really leak.
    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    registerLuaYajl (L);
    lua_settop (L, 0);

    if (luaL_loadbuffer (L, yajlFuzzChunk, std::strlen (yajlFuzzChunk), "yajl fuzz") != 0)
        abort();
    lua_pushlstring (L, reinterpret_cast<const char*> (input.bytes), input.length);
    lua_pushboolean (L, (input.selector & 1) != 0);
    lua_pushboolean (L, (input.selector & 2) != 0);
    lua_pushboolean (L, (input.selector & 4) != 0);
    lua_pushinteger (L, 1 + (input.selector >> 3));
    lua_pcall (L, 5, 0, 0);   // a parse error is a Lua error; the target only looks for faults
    lua_close (L);
    return 0;
}
