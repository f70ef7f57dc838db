#include "tags/services/QLMasterCategoryLists.h"

namespace
{
class EmptyMasterCategoryLists final : public QLMasterCategoryLists
{
public:
    void loadCategoryList (lua_State*) override {}
    juce::ValueTree buildTagPresets (lua_State*) override       { return juce::ValueTree ("tagpresets"); }
    juce::ValueTree buildCategoryIdTree (lua_State*) override   { return juce::ValueTree ("catids"); }
};

QLMasterCategoryLists* installedMasterCategoryLists = nullptr;
}

QLMasterCategoryLists& QLMasterCategoryLists::current()
{
    static EmptyMasterCategoryLists empty;
    return installedMasterCategoryLists != nullptr ? *installedMasterCategoryLists : empty;
}

void QLMasterCategoryLists::install (QLMasterCategoryLists* builder)
{
    installedMasterCategoryLists = builder;
}
