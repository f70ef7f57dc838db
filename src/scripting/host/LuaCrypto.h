#pragma once

struct lua_State;

/** The global table `crypto` of the main state: `blowfish` (key [, iv [, order]]) returns a
    Blowfish-CBC cipher function (data [, decrypt]) that continues one stream per direction across
    calls, and whether the key is weak; `sha1` (data [, state]) returns the upper-case digest, or
    with a state argument and a whole number of 64-byte blocks, the running state
    ("<five words in hex> <bytes so far>") to pass with the next piece. Errors: "bad vector",
    "bad cipher len", "bad sha1 state". Returns 1. */
int registerLuaCrypto (lua_State* L);
