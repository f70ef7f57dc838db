#pragma once

struct lua_State;

/** Installs the global table `qlsha` (a fresh one): `hash` (data), the SHA-1 of the bytes of its
    last argument, and `hashfile` (path), of a file's contents, both as 40 lower-case hexadecimal
    digits; nil for empty data and for a file that is missing or cannot be read. Wrong arguments
    raise "Invalid Parameters". Returns 1. */
int registerLuaSha (lua_State* L);
