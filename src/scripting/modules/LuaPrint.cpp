/*
 * Writes a script's string and number arguments to the log, one line each and in order, passing
 * over other types without an error.
 */
#include "scripting/modules/LuaPrint.h"

#include "QLJuce.h"
#include "platform/text/QLUTF8Text.h"

int luaPrint (lua_State* L)
{
    const int count = lua_gettop (L);

    for (int i = 1; i <= count; ++i)
    {
        const int type = lua_type (L, i);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            continue;

        // A copy is converted so that a number argument keeps its type for later arguments.
        lua_pushvalue (L, i);
        size_t length = 0;
        const char* bytes = lua_tolstring (L, -1, &length);
        // Converted before the pop, because bytes points into the Lua string, which may be
        // collected once it leaves the stack.
        const auto line = QLUTF8Text::toString (bytes, (int) length);
        lua_pop (L, 1);

        if (juce::Logger::getCurrentLogger() != nullptr)
            juce::Logger::writeToLog (line);
        else
            juce::Logger::outputDebugString (line);
    }
    return 0;
}

void registerLuaPrint (lua_State* L)
{
    lua_register (L, "qlprint", luaPrint);
}
