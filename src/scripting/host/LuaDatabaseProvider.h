#pragma once

#include "scripting/binding/LuaClassBinder.h"

class DatabaseProvider;

/** The script type "dbluaprovider": a work-queue state's view of the library (the global
    QLDatabase). It does not own the provider, which belongs to the database controller the
    queue was made for. One made by a script has no provider: its methods then return nil (0 for
    recordCount) rather than reaching through a null pointer. */
class LuaDatabaseProvider
{
public:
    explicit LuaDatabaseProvider (DatabaseProvider* p) : provider (p) {}
    virtual ~LuaDatabaseProvider() = default;

    DatabaseProvider* provider;

    int recordCount (lua_State* L);
    int getDatabaseName (lua_State* L);
    int hashForRecID (lua_State* L);
    int filePathForRecID (lua_State* L);
    int getMetadataForRecID (lua_State* L);

    static void registerClass (lua_State* L)  { LuaClassBinder<LuaDatabaseProvider>::registerClass (L); }

    static const char* const luaTypeName;
    static const LuaMethodEntry<LuaDatabaseProvider> luaMethods[];
    static LuaDatabaseProvider* constructFromLua (lua_State* L, const char*& error);
};
