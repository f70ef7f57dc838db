// Times strutil.split and qlregex.replace from a script over texts of 1 MB and 4 MB (lines of
// library-style names), keeping the best of a few runs, and prints the 4 MB / 1 MB ratio of
// each: about 4 means the work grows linearly with the text, about 16 would be quadratic.
//
//   bench_script_text [runs]      (default 3)

#include "scripting/modules/LuaModules.h"
#include "scripting/stdlib/LuaStandardLibrary.h"

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
const char* const benchScript = R"LUA(
local line = "Door Slam Heavy Wood 01, Metal Clank 22.wav\n"
function makeText (bytes) return string.rep (line, math.floor (bytes / #line)) end
function splitAll (text) local n = 0 for piece in strutil.split (text, "\n") do n = n + 1 end return n end
function replaceAll (text) return #qlregex.replace (text, "(\\d+)", "<$1>") end
)LUA";

double timeCall (lua_State* L, const char* function, int runs)
{
    double best = 1.0e30;
    for (int r = 0; r < runs; ++r)
    {
        lua_getglobal (L, function);
        lua_getglobal (L, "text");
        const auto start = std::chrono::steady_clock::now();
        if (lua_pcall (L, 1, 1, 0) != 0)
        {
            std::fprintf (stderr, "%s failed: %s\n", function, lua_tostring (L, -1));
            std::exit (1);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        lua_pop (L, 1);
        best = elapsed.count() < best ? elapsed.count() : best;
    }
    return best;
}
}

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi (argv[1]) : 3;
    installLuaStandardLibrary();
    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    registerLuaModules (L);
    if (luaL_dostring (L, benchScript) != 0)
        return 1;

    double split[2] {}, replace[2] {};
    const int sizes[2] = { 1 << 20, 4 << 20 };
    for (int i = 0; i < 2; ++i)
    {
        lua_getglobal (L, "makeText");
        lua_pushinteger (L, sizes[i]);
        lua_call (L, 1, 1);
        lua_setglobal (L, "text");
        split[i] = timeCall (L, "splitAll", runs);
        replace[i] = timeCall (L, "replaceAll", runs);
        std::printf ("%d MB: strutil.split %.1f ms, qlregex.replace %.1f ms\n", sizes[i] >> 20, split[i] * 1000.0, replace[i] * 1000.0);
    }
    std::printf ("ratio 4 MB / 1 MB: split %.2f, replace %.2f (4 is linear, 16 quadratic)\n",
                 split[1] / split[0], replace[1] / replace[0]);
    lua_close (L);
    return 0;
}
