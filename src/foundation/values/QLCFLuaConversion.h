#pragma once

#include "QLJuce.h"
#include "platform/cflite/CFLite.h"

#include <lua.hpp>

/** Record values crossing into Lua.

    Markers read at conversion time (the Lua host defines them): the table ql.null and full
    userdata whose metatable is the registry entry "ql.null.meta" or "yajl.null.meta" stand for
    null; full userdata with the registry metatable "qlmemoryblock" is a byte block. */

/** Pushes one Lua value for a runtime value; false when nothing was pushed. Empty strings are
    skipped unless kept, empty data always; null is nil with nullAsNil, else ql.null. */
bool pushCFValueToLua (CFTypeRef value, lua_State* L, bool keepEmptyStrings, bool nullAsNil);

/** Converts the Lua value on top of the stack (left in place) into a new CFArray (a table whose
    keys are all integral numbers and which gives at least one element) or else a new
    CFDictionary; the caller releases it. A value that is not a table gives an empty dictionary
    and a log line naming its Lua type. Userdata without a metatable raises Lua's ordinary type
    error, after everything made so far has been released. */
CFTypeRef cfValueFromLua (lua_State* L);
