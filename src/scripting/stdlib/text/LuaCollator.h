#pragma once

struct lua_State;

/** Installs `getLangCode` (the program's language code; no result when it has none) and the
    userdata `ucol`, whose `compare` (a, b [, locale]) is true when a sorts before b in the user's
    preferred language, or in the named locale. Without an ICU collator for the language there is
    no `ucol` in the state. Used by the workflow and category-list states, not the common set.
    Returns 1. */
int registerLuaCollator (lua_State* L);
