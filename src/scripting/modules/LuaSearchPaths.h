#pragma once

#include "QLJuce.h"

#include <lua.hpp>

/** The module search paths of a state. Each entry is put in front of what the path held, so the
    folder added last is searched first. */

/** The package.path entry of a folder: its full path, "/" and "?.lua;". */
juce::String luaPathEntry (const juce::String& folder);

/** The package.cpath entry of a folder: its full path, "/" and "?.so;". */
juce::String luaCPathEntry (const juce::String& folder);

/** Prepends the folder's entry to package.path, but only when the folder exists; otherwise
    nothing changes. A null state is an assertion. */
void addLuaPath (lua_State* L, const juce::File& folder);

/** Prepends the folder's entry to package.cpath. A null state, or a folder that is not a
    folder, is an assertion; the entry is added all the same. */
void addLuaCPath (lua_State* L, const juce::File& folder);

/** Prepends text to the string field of the package table (path or cpath). An entry of the text
    that the field holds already is taken out of its old place, so adding a folder again only
    moves it to the front. */
void prependToPackageField (lua_State* L, const char* field, const juce::String& text);

/** What require made of a module the user may or may not have put on the search path. */
enum class LuaUserModule { loaded, absent, failed };

/** Runs require 'name' in the state, leaving the stack as it was. A module that no searcher
    finds is the user's choice not to have one, not a failure: the result is absent, and the first
    time in the process the log says so once for that name. failed: the module was found but
    loading or running it failed; message receives Lua's error text. */
LuaUserModule requireUserModule (lua_State* L, const char* name, juce::String& message);

/** luaL_openlibs, then installCheckedScriptLoaders: how every Lua state of the program opens its
    standard libraries. */
void openLuaLibraries (lua_State* L);

/** Makes the state read script files as the program reads every file it is given by name: only
    regular files, within qlfiles::maxScriptFileBytes, through the bounded reader (Lua's own
    loaders open whatever a name is, so a FIFO on the search path holds require up for ever, and
    read a file for as long as it gives bytes). require's file searcher, dofile and loadfile are
    replaced with ones that do so (the same search of package.path, the same messages and chunk
    names); the searchers of C modules first check that the file they would open is a regular
    file. A refused file is an error of its own, naming the file and why, and one log line. */
void installCheckedScriptLoaders (lua_State* L);

/** The Resources folder the state's scripts look in: the string qlsystem.resourcePath when it is
    an absolute path, else the fallback. */
juce::File luaResourcesFolder (lua_State* L, const juce::File& fallback);
