#pragma once

struct lua_State;

/** Installs the global table `qlregex` (a fresh one, replacing any earlier value): `match`,
    `grep`, `greps` and `replace` over the program's ICU expressions, case-insensitive unless the
    caller asks otherwise. Count errors raise "Invalid Parameters", arguments that are not text
    "not a valid string"; a pattern that is empty or does not compile matches nothing. Returns 1. */
int registerLuaRegex (lua_State* L);
