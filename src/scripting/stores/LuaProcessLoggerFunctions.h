#pragma once

#include <lua.hpp>

/** Installs the globals "logInfo" and "logError" in the state. Both share one userdata that
    holds a counted reference to the current process logger (which must exist) and drops it when
    collected. Returns 1. */
int registerProcessLoggerFunctions (lua_State* L);
