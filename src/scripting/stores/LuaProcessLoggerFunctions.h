#pragma once

#include <lua.hpp>

/** Installs the globals "logInfo" (text), "logError" (record id, text, type) and "logExport"
    (source path, destination path, metadata table) in the state. All three share one userdata that
    holds a counted reference to the current process logger (which must exist) and drops it when
    collected. Returns 1. */
int registerProcessLoggerFunctions (lua_State* L);
