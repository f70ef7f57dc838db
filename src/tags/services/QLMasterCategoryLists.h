#pragma once

#include "QLJuce.h"

struct lua_State;

/** The category trees that start-up puts in the preferences model's temp tree: "tagpresets" for
    the tag browser and "catids" for the CatID lookups. The category-list subsystem installs the
    builder that reads its Lua list; until one is installed (and whenever the list is missing)
    both trees are empty, so start-up runs the same either way. The builder is not owned and is
    used on the message thread only. */
class QLMasterCategoryLists
{
public:
    virtual ~QLMasterCategoryLists() = default;

    /** Makes sure the category list is loaded into the state. */
    virtual void loadCategoryList (lua_State* L) = 0;
    /** A tree of type "tagpresets". */
    virtual juce::ValueTree buildTagPresets (lua_State* L) = 0;
    /** A tree of type "catids": one child "id" per category. */
    virtual juce::ValueTree buildCategoryIdTree (lua_State* L) = 0;

    /** The installed builder, or one that loads nothing and builds empty trees. */
    static QLMasterCategoryLists& current();
    /** Null puts the empty builder back. */
    static void install (QLMasterCategoryLists* builder);
};
