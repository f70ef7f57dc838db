#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

struct lua_State;
class QLCFDictionary;

/** Derives a record's tags for the multi-tag store: a dictionary from "_Tags" + family name
    ("_TagsCategory", "_TagsMood", ...) to tags joined by "|", a second level written root ">" leaf.

    A site script, the Lua module `maketags`, may define the global function maketags(record),
    whose table is then the whole result; otherwise (and when the script fails) the built-in rules
    derive category, word-list, length, tempo, release-year, key and library tags. One Lua state
    serves a whole library build on the builder's thread. */

/** Makes the state (standard libraries, the program's modules, the memory-block type), runs
    require 'maketags' from moduleFolder (default: the Helpers folder of the program's
    Resources) and registers the global buildTag. A failing require is logged and leaves the
    built-in rules in charge. */
void createMakeTagsLuaState (lua_State*& state, const juce::File& moduleFolder = {});
void closeMakeTagsLuaState (lua_State*& state);

/** Null only when nothing could be derived. */
boost::shared_ptr<QLCFDictionary> buildMultiTagsForRecord (lua_State* state, boost::shared_ptr<QLCFDictionary> record);

/** The built-in rules, with the time that decides whether a release is new. */
boost::shared_ptr<QLCFDictionary> deriveBuiltInTags (const QLCFDictionary& record, juce::Time now);

/** The Lua global buildTag (text [, separator]): the cleaned word list joined by "|", or nothing. */
int luaBuildTag (lua_State* L);
