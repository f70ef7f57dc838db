/*
 * Hands out one builder of category data: the installed one, or a default that forwards to the
 * static functions of the Lua list. The choice is made afresh at each request.
 */
#include "tags/services/QLMasterCategoryLists.h"

#include "tags/services/QLMasterCategoryLuaList.h"

namespace
{
class LuaMasterCategoryLists final : public QLMasterCategoryLists
{
public:
    void loadCategoryList (lua_State* L) override              { QLMasterCategoryLuaList::loadCategoryList (L); }
    juce::ValueTree buildTagPresets (lua_State* L) override   { return QLMasterCategoryLuaList::buildTagPresets (L); }
    juce::ValueTree buildCatIDsTree (lua_State* L) override   { return QLMasterCategoryLuaList::buildCatIDsTree (L); }
};

QLMasterCategoryLists* installedMasterCategoryLists = nullptr;
}

QLMasterCategoryLists& QLMasterCategoryLists::current()
{
    static LuaMasterCategoryLists luaLists;
    return installedMasterCategoryLists != nullptr ? *installedMasterCategoryLists : luaLists;
}

void QLMasterCategoryLists::install (QLMasterCategoryLists* builder)
{
    // The builder must stay alive until another one or null is installed.
    installedMasterCategoryLists = builder;
}
