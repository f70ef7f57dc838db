#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <functional>

struct lua_State;

/** The folder list of a job state: shared, so that a caller keeping it sees the folders
    initLuaState adds. Null means "none given". */
using LuaFolderList = boost::shared_ptr<juce::StringArray>;

/** What a job state's creator installs after the standard libraries: 1 for success. */
using LuaStateInitFunction = std::function<int (lua_State*)>;

/** The folder "Helpers" and the folder "Resources" beside the program's executable, where the
    built-in scripts live. */
juce::File getLuaHelpersFolder();
juce::File getLuaResourcesFolder();

/** The function newLuaState makes bare states with: luaL_newstate unless replaced (tests put in
    one that fails, to see how creators cope); null puts luaL_newstate back. */
using LuaStateFactory = lua_State* (*) ();
void setLuaStateFactory (LuaStateFactory factory);

/** A new job state for the calling thread: luaL_newstate, then initLuaState. Null when Lua
    cannot make a state; then nothing is initialised. The caller owns it and closes it with
    lua_close. */
lua_State* newLuaState (LuaFolderList folders, const LuaStateInitFunction& init);

/** Opens the standard libraries, runs init (a result other than 1 is an assertion), sets
    `qlprint`, adds the support folder, Helpers and Resources to the folder list (each once,
    wherever it already stands), puts one package.path entry per folder of the list in front of
    the Lua default, in list order, and sets `supportPath` (the support folder with forward
    slashes). A null list is replaced by a new one. */
void initLuaState (lua_State* L, LuaFolderList folders, const LuaStateInitFunction& init);

/** The folder part of initLuaState: the folder list (null: none) with the support folder, Helpers
    and Resources added, one package.path entry per folder in front of what the path holds, and
    `supportPath`. States made below this library reach it through the script-folders hook of the
    module set (installLuaModuleHooks installs it). */
void addLuaScriptFolders (lua_State* L, LuaFolderList folders);

/** The file copier's additions to its job state: the job types `qlfilecopyjob` and
    `qltransferjob` (no methods; scripts make, pass on and collect them) and the process-logger
    globals `logError`, `logExport` and `logInfo` (the process logger must exist). The copier's
    own constructors join as the copier is built. Returns 1. */
int registerFileCopierFunctions (lua_State* L);

/** Hands the registrars of the libraries above the Lua module set (scripting_modules; the
    Blowfish cipher globals, the XML decryption globals and `findStems`) to registerLuaModules,
    and the embedding functions to the embed queue's worker states. Start-up calls it before the
    main state is made; newLuaState calls it too, so job states always have them. Safe to call
    again. */
void installLuaModuleHooks();
