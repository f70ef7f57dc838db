#pragma once

struct lua_State;

/** The main window's class in the main Lua state: the global table `MW` with `MW.new`, which
    start-up calls to make the window and keeps as the global "mainw". A window is a userdata
    holding the MainWindow pointer, with the registry metatable "mwmeta" whose finaliser
    deletes the window once. */
int registerMainWindowClass (lua_State* L);

/** Calls `MW.new` and stores its result as "mainw"; the stack is left as it was. */
void createMainWindowForLua (lua_State* L);

/** Sets "mainw" to nil and collects it, which deletes the window its userdata holds. */
void releaseMainWindowFromLua (lua_State* L);
