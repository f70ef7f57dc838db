#pragma once

#include "QLJuce.h"
#include "scripting/binding/LuaClassBinder.h"

#include <memory>

class SSCELookupWord;

/** The script type "qlspellcheck": spell-checks text with the program's spelling engine. `check`
    (text, callback) calls the callback with every word of the text, and a replacement in the
    word's own capitalisation when it is misspelt; `suggest` (word) gives the suggestions. Each
    object has its own word-lookup handle, opened when it is made. Lua-owned. */
class LuaSpellCheck
{
public:
    LuaSpellCheck();
    virtual ~LuaSpellCheck();

    std::unique_ptr<SSCELookupWord> lookup;

    int check (lua_State* L);
    int suggest (lua_State* L);

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaSpellCheck> luaMethods[];
    static LuaSpellCheck* constructFromLua (lua_State* L, const char*& error);
};

/** Registers the `qlspellcheck` type in a state. Returns 1. */
int registerSpellCheck (lua_State* L);
