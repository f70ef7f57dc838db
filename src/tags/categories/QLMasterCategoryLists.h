#pragma once

#include "QLJuce.h"

struct lua_State;

/** The category trees that start-up puts in the preferences model's temp tree: "tagpresets" for
    the tag browser and "catids" for the CatID lookups. The default builder reads the master
    category list (QLMasterCategoryLuaList) into the state; another may be installed (tests). The
    builder is not owned and is used on the message thread only. */
class QLMasterCategoryLists
{
public:
    virtual ~QLMasterCategoryLists() = default;

    /** Makes sure the category list is loaded into the state. */
    virtual void loadCategoryList (lua_State* L) = 0;
    /** A tree of type "tagpresets". */
    virtual juce::ValueTree buildTagPresets (lua_State* L) = 0;
    /** A tree of type "catids": one child "id" per CatID; invalid without a list. */
    virtual juce::ValueTree buildCatIDsTree (lua_State* L) = 0;

    /** The installed builder, or the one over the master category list. */
    static QLMasterCategoryLists& current();
    /** Null puts the master category list's builder back. */
    static void install (QLMasterCategoryLists* builder);
};
