/*
 * Works on the Lua state shared through QLLua: lists the template names held in a global table,
 * and makes the fields module load afresh.
 */
#include "database/controller/QLDatabaseHelpers.h"

#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

namespace QLDatabaseHelpers
{
// Without clearing the cached entry first, require would return the loaded module and not run it
// again.
const char* const fieldsReloadChunk = "package.loaded.fields = nil require \"fields\"";

juce::StringArray getTemplateNames()
{
    juce::StringArray names;
    auto* L = QLLua::getInstance()->getLuaState();
    const int top = lua_gettop (L);

    lua_getglobal (L, "databaseOptions");

    if (lua_isnil (L, -1))
    {
        jassertfalse;
        lua_settop (L, top);
        return names;
    }

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "templates");

        if (lua_istable (L, -1))
        {
            lua_pushnil (L);

            while (lua_next (L, -2) != 0)
            {
                // lua_tostring would turn a number key into a string in place and upset lua_next.
                if (lua_type (L, -2) == LUA_TSTRING)
                    names.add (QLUTF8Text::toString (lua_tostring (L, -2)));
                else
                    jassertfalse;

                // Drops the value but keeps the key, from which lua_next finds the next entry.
                lua_pop (L, 1);
            }
        }
    }

    lua_settop (L, top);
    // Table traversal has no fixed order; this case-sensitive sort puts "B" before "a".
    names.sort (false);
    return names;
}

void reloadFieldsModule()
{
    runLuaString (QLLua::getInstance()->getLuaState(), fieldsReloadChunk);
}
}
