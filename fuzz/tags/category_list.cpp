// The master category list (a CSV from the support folder or the published spreadsheet) read
// into a Lua state, and every form derived from it.
#include "FuzzSupport.h"

#include "tags/categories/QLMasterCategoryLuaList.h"

#include <lua.hpp>

// No result is checked here: an input counts as a failure only when one of the calls crashes,
// hangs or trips a sanitizer.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const auto file = qlfuzz::scratchFile ("category_list", "_categorylist.csv", data, size);

    // A fresh state for each input, so globals set by one list cannot reach the next.
    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    QLMasterCategoryLuaList::installNullObject (L);
    QLMasterCategoryLuaList::parseCategoryList (file, L);

    const auto options = QLMasterCategoryLuaList::buildCategoryOptions (L);
    QLMasterCategoryLuaList::buildLongCatIDs (L);
    const auto tree = QLMasterCategoryLuaList::buildCatIDsTree (L);
    QLMasterCategoryLuaList::buildTagPresets (L);
    QLMasterCategoryLuaList::buildLocalisedCategoryOptions (L, "ja");

    if (options.size() > 0)
    {
        QLMasterCategoryLuaList::getAssignmentForChoice (L, options[0]);
        // For a choice such as "DOORS/WOOD" this passes "DOORS"; a choice without a slash goes
        // through whole, repeating the call above.
        QLMasterCategoryLuaList::getAssignmentForChoice (L, options[0].upToFirstOccurrenceOf ("/", false, false));
        QLMasterCategoryLuaList::getAssignmentForLocalisedChoice (L, options[options.size() - 1]);
    }

    if (tree.getNumChildren() > 0)
    {
        // A first child without a "name" gives an empty string, so both look-ups then run with an
        // empty ID.
        const auto catId = tree.getChild (0)["name"].toString();
        QLMasterCategoryLuaList::getCatID (L, catId);
        QLMasterCategoryLuaList::getCatIDDictionary (tree, catId);
    }

    lua_close (L);
    return 0;
}
