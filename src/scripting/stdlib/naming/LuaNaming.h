#pragma once

struct lua_State;

/** Installs the global table `qlname` (a fresh one) with `make` (scheme, filelimit, metadata
    [, stripIllegals]): the file name that a naming scheme gives for a metadata table, at most
    filelimit characters, without the characters file names may not hold unless stripIllegals
    is false; nil when the name comes out empty. Returns 1. */
int registerLuaNaming (lua_State* L);
