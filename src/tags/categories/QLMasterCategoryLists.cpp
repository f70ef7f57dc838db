#include "tags/categories/QLMasterCategoryLists.h"

#include "tags/categories/QLMasterCategoryLuaList.h"

namespace
{
class LuaMasterCategoryLists final : public QLMasterCategoryLists
{
public:
    void loadCategoryList (lua_State* L) override              { QLMasterCategoryLuaList::loadCategoryList (L); }
    juce::ValueTree buildTagPresets (lua_State* L) override   { return QLMasterCategoryLuaList::buildTagPresets (L); }
    // Without a list the tree is still there, empty, so that temp "catids" always exists for
    // the chooser, the type-ahead editors and the CatID lookups.
    juce::ValueTree buildCatIDsTree (lua_State* L) override
    {
        auto tree = QLMasterCategoryLuaList::buildCatIDsTree (L);
        return tree.isValid() ? tree : juce::ValueTree ("catids");
    }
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
    installedMasterCategoryLists = builder;
}
