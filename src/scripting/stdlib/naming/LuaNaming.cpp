/*
 * Computes a file name from a naming scheme and a metadata table for scripts. The make function
 * checks its arguments, converts the table into a dictionary and evaluates the scheme against it,
 * then reports the outcome after the C++ objects are gone.
 */
#include "scripting/stdlib/naming/LuaNaming.h"

#include "foundation/files/NamingExpression.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/binding/LuaClassBinder.h"
#include "scripting/binding/LuaUtils.h"
#include "transfer/conversion/NamingScheme.h"

#include <lua.hpp>

namespace
{
// Carries the result out of the scope in namingMake. A Lua error may leave by longjmp, which runs
// no destructors, so errors are raised only once the dictionary and strings have been released.
enum class NamingOutcome { named, empty, unparsed, zeroLimit };

int namingMake (lua_State* L)
{
    if (lua_gettop (L) < 3)
        return raiseLuaError (L, "Syntax error : make(scheme,filelimit,metadata,[stripIllegals])");

    bool stripIllegals = true;
    if (lua_gettop (L) >= 4)
    {
        stripIllegals = lua_toboolean (L, 4) != 0;
        // The flag is read before it is dropped; from here the stack holds exactly three values
        // whether or not it was passed.
        lua_settop (L, 3);
    }
    if (! lua_istable (L, 3))
        return raiseLuaError (L, "Pass in the metadata as a table");
    luaL_checkstring (L, 1);

    lua_pushnil (L);
    // lua_next pushes a key and a value, or nothing for an empty table; lua_settop clears up after
    // both. The answer separates an empty table, which is allowed, from one whose entries all
    // failed to convert.
    const bool tableHasEntries = lua_next (L, 3) != 0;
    lua_settop (L, 3);
    const int limit = (int) lua_tointeger (L, 2);

    auto outcome = NamingOutcome::empty;
    {
        // The dictionary is built from the state alone, so the table is put on top of the stack
        // for it.
        lua_pushvalue (L, 3);
        const QLCFDictionary metadata (L);
        lua_pop (L, 1);

        if (tableHasEntries && metadata.count() == 0)
        {
            outcome = NamingOutcome::unparsed;
        }
        else if (limit == 0)
        {
            // lua_tointeger gives 0 for a value that is not a number, so a limit such as "abc" is
            // refused here too.
            outcome = NamingOutcome::zeroLimit;
        }
        else
        {
            NamingExpression naming;
            const auto name = naming.evaluate (namingSchemeToExpression (luaStringToText (L, 1)), &metadata, limit, stripIllegals);
            if (name.isNotEmpty())
            {
                lua_pushstring (L, name.toRawUTF8());
                outcome = NamingOutcome::named;
            }
        }
    }

    switch (outcome)
    {
        case NamingOutcome::named:      return 1;
        case NamingOutcome::unparsed:   return raiseLuaError (L, "unable to parse metadata");
        case NamingOutcome::zeroLimit:  return raiseLuaError (L, "zero filename limit");
        case NamingOutcome::empty:      break;
    }
    lua_pushnil (L);
    return 1;
}
}

int registerLuaNaming (lua_State* L)
{
    lua_newtable (L);
    lua_pushcfunction (L, namingMake);
    lua_setfield (L, -2, "make");
    lua_setglobal (L, "qlname");
    return 1;
}
