#pragma once

#include <lua.hpp>

/** The script print function `qlprint`: each string or number argument becomes one line of the
    application log (JUCE's current logger) or, when no log is open, of the debug output
    (stderr); other arguments are skipped. Never raises an error; returns nothing. */
int luaPrint (lua_State* L);

/** Sets the global `qlprint` to luaPrint. */
void registerLuaPrint (lua_State* L);
