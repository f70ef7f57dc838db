#pragma once

struct lua_State;

/** Installs the Lua globals "qlencrypt" (text, key) -> qlmemoryblock and "qldecrypt" (block, key)
    -> text, over JUCEBlowFish's length-prefixed form. Start-up hands this to
    setLuaCipherFunctionsRegistrar so every state that gets the common modules has them. Returns 1. */
int registerLuaCipherFunctions (lua_State* L);
