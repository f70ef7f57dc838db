/*
 * Answers script calls about the library by passing them to a DatabaseProvider and pushing one
 * result each. The binder finds the methods through luaMethods; a missing provider, a bad record
 * number or an empty result is turned into a plain Lua value instead of an error.
 */
#include "scripting/host/LuaDatabaseProvider.h"

#include "database/controller/DatabaseProvider.h"
#include "foundation/values/QLCFDictionary.h"

namespace
{
// Pushes by byte count, so the length does not depend on a terminating zero.
void pushTextOrNil (lua_State* L, const juce::String& text)
{
    if (text.isEmpty())
        lua_pushnil (L);
    else
        lua_pushlstring (L, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
}

const char* const LuaDatabaseProvider::luaTypeName = "dbluaprovider";

const LuaMethodEntry<LuaDatabaseProvider> LuaDatabaseProvider::luaMethods[] = {
    { "recordCount", &LuaDatabaseProvider::recordCount },
    { "getDatabaseName", &LuaDatabaseProvider::getDatabaseName },
    // The provider's own UUID is not what scripts were given: they key their data by the name.
    { "getDatabaseUUID", &LuaDatabaseProvider::getDatabaseName },
    { "hashForRecID", &LuaDatabaseProvider::hashForRecID },
    { "filePathForRecID", &LuaDatabaseProvider::filePathForRecID },
    { "getMetadataForRecID", &LuaDatabaseProvider::getMetadataForRecID },
    { nullptr, nullptr },
};

LuaDatabaseProvider* LuaDatabaseProvider::constructFromLua (lua_State*, const char*&)
{
    // Methods must keep testing for null, because a script can create such an object itself.
    return new LuaDatabaseProvider (nullptr);
}

int LuaDatabaseProvider::recordCount (lua_State* L)
{
    lua_pushinteger (L, provider != nullptr ? provider->recordCount() : 0);
    return 1;
}

int LuaDatabaseProvider::getDatabaseName (lua_State* L)
{
    pushTextOrNil (L, provider != nullptr ? provider->getDatabaseName() : juce::String());
    // With a provider the name is a string even when empty, so nil means only that there is no
    // provider.
    if (provider != nullptr && lua_isnil (L, -1))
    {
        lua_pop (L, 1);
        lua_pushstring (L, "");
    }
    return 1;
}

int LuaDatabaseProvider::hashForRecID (lua_State* L)
{
    // lua_isnumber also accepts numeric text, so "12" works like 12.
    if (provider == nullptr || ! lua_isnumber (L, 1))
        lua_pushnil (L);
    else
        pushTextOrNil (L, provider->hashForRecID ((int) lua_tointeger (L, 1)));
    return 1;
}

int LuaDatabaseProvider::filePathForRecID (lua_State* L)
{
    if (provider == nullptr || ! lua_isnumber (L, 1))
        lua_pushnil (L);
    else
        pushTextOrNil (L, provider->filePathForRecID ((int) lua_tointeger (L, 1)));
    return 1;
}

int LuaDatabaseProvider::getMetadataForRecID (lua_State* L)
{
    if (provider == nullptr || ! lua_isnumber (L, 1))
    {
        lua_pushnil (L);
        return 1;
    }

    // No record, an empty one and a failed push all end as a single nil.
    auto record = provider->getMetadataForRecID ((int) lua_tointeger (L, 1), false, true);
    // Empty values are kept: the script asked for every column of the row.
    if (record == nullptr || record->count() == 0 || ! record->pushToLua (L, true))
        lua_pushnil (L);
    return 1;
}
