#pragma once

#include "QLJuce.h"

struct lua_State;

/** The preferences object of scripts: a tree's properties read and written as fields
    (userPrefs.lastFolder = path), plus toString, toTable and saving to and loading from binary
    or XML files. Methods are found before properties, so userPrefs.save is the method.

    An object over the application's shared "userPrefs" tree reads and writes it on the message
    thread (directly when already there), because scripts run on job threads while the
    preferences model uses the tree on the message thread; an object that loaded a tree of its
    own, or that createPrefFile made, uses it on the calling thread. Saving writes a temporary
    file and moves it over the target, so a failed save keeps the old file. */
class LuaUserPrefs
{
public:
    /** Installs the global `userPrefs` over that tree (the object shares it). Returns 1. */
    static int registerUserPrefs (lua_State* L, const juce::ValueTree& tree);

    /** Installs the global function createPrefFile (name): an object over a new empty tree of
        that type; "invalid parameters" unless the last argument is a non-empty string. Returns 1. */
    static int registerCreatePrefFile (lua_State* L);
};
