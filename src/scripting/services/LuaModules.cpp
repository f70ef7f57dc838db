#include "scripting/services/LuaModules.h"

#include "QLJuce.h"
#include "scripting/services/LuaMemoryBlock.h"
#include "scripting/services/LuaValueTree.h"

#include <atomic>

namespace
{
std::atomic<LuaModuleRegistrar> cipherFunctionsRegistrar { nullptr };

int nullToString (lua_State* L)
{
    lua_pushstring (L, "null");
    return 1;
}

int registerMemoryBlock (lua_State* L)  { LuaMemoryBlock::registerClass (L); return 1; }
int registerValueTree (lua_State* L)    { LuaValueTree::registerClass (L); return 1; }

int registerCipherFunctions (lua_State* L)
{
    if (auto registrar = cipherFunctionsRegistrar.load())
        return registrar (L);
    return 1;
}
}

void setLuaCipherFunctionsRegistrar (LuaModuleRegistrar registrar)
{
    cipherFunctionsRegistrar = registrar;
}

int registerQLNull (lua_State* L)
{
    lua_newtable (L);                          // ql
    lua_newtable (L);                          // the null value
    luaL_newmetatable (L, "ql.null.meta");
    lua_pushcfunction (L, nullToString);
    lua_setfield (L, -2, "__tostring");
    lua_setmetatable (L, -2);
    lua_setfield (L, -2, "null");
    lua_setglobal (L, "ql");
    return 1;
}

int registerLuaModules (lua_State* L)
{
    // Modules of later script areas take their places in this list as they are built.
    const LuaModuleRegistrar registrars[] = {
        registerMemoryBlock,
        registerValueTree,
        registerCipherFunctions,
        registerQLNull,
    };

    for (auto registrar : registrars)
    {
        const int top = lua_gettop (L);
        if (registrar (L) != 1)
            jassertfalse;
        jassert (lua_gettop (L) == top);
        lua_settop (L, top);
    }
    return 1;
}
