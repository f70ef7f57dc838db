#pragma once

#include <lua.hpp>

/** The global table `yajl`: JSON for scripts over libyajl 2, with the calling conventions
    scripts written for the lua-yajl module expect.

    - yajl.to_string (value [, { indent = "  " }]): the JSON text of a value. A table whose keys
      are all integral numbers (an empty table too) is an array up to its largest index (holes
      are null); any other table is an object whose keys are written as tostring gives them.
      A value whose metatable has __gen_json is written by that function (value, generator).
    - yajl.to_value (text [, { allow_comments = b, check_utf8 = b }]): the Lua value of a JSON
      text; JSON null is yajl.null.
    - yajl.parser { events = t [, allow_comments, check_utf8] }: a function to feed with chunks
      of text (nil or no argument ends the document). It calls t:value (v, type),
      t:open_object(), t:open_array(), t:object_key (k) and t:close (kind), kind "object" or
      "array", for each function t holds.
    - yajl.generator { printer = f [, indent = "  "] }: an object with open_object, open_array,
      close, string, number, integer, double, boolean, null and value; f receives the text as it
      is made.
    - yajl.null: a userdata with the registry metatable "yajl.null.meta" (tostring "null"),
      which the record conversions read as null.

    Errors are raised as Lua errors carrying yajl's message. Returns 1. */
int registerLuaYajl (lua_State* L);
