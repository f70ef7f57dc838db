#pragma once

struct lua_State;

/** The main window's class in the main Lua state: the global table `MW` with `MW.new`, which
    start-up calls to make the window and keeps as the global "mainw". Until the main window is
    built `MW.new` makes none: it logs so and returns nil, and start-up runs on. */
int registerMainWindowClass (lua_State* L);

/** Calls `MW.new` and stores its result as "mainw"; the stack is left as it was. */
void createMainWindowForLua (lua_State* L);

/** Sets "mainw" to nil and collects it, which deletes the window its userdata holds. */
void releaseMainWindowFromLua (lua_State* L);
