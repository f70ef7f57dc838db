#pragma once

struct lua_State;

/** The global table `zlib` of the main state, over zlib itself:
    - `zlib.version()`: the library's major, minor and patch numbers;
    - `zlib.deflate ([level [, windowBits]])`: a stream function (input [, flush]) with flush
      "none" (default), "sync", "full" or "finish", returning the output so far, whether the
      stream ended, and the total bytes in and out;
    - `zlib.inflate ([windowBits])`: a stream function (input) returning the same four values;
      the input may arrive in pieces, and data after the end of the stream is ignored;
    - `zlib.adler32 ([start])` and `zlib.crc32 ([start])`: functions that add a string to a
      running checksum and return it.
    Broken input raises the zlib message as a Lua error. Returns 1 (the table is left set). */
int registerLuaZlib (lua_State* L);
