#pragma once

struct lua_State;

/** Installs the global function qlrenamer (path, newName): renames a sound file on disk as the
    program's rename command does, its split-channel companions with it, and returns the file
    name the metadata now records. Argument errors raise "invalid parameters", "invalid source
    file" or "file not found error"; a file the program cannot read raises "invalid soundfile"
    or "invalid metadata"; a refused rename raises the renamer's own message. Returns 1. */
int registerLuaRenamer (lua_State* L);
