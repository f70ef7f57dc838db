#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

class QLCFDictionary;

struct lua_State;

/**
    The UCS category list on a Lua state: loading `_categorylist.csv` of the support folder into
    the state (one table per row, keyed by the list's column names: Category, SubCategory, CatID,
    CategoryFull and the localized Category_<language>, SubCategory_<language> and
    CategoryFull_<language>), and the menus, CatID list and field assignments built from it.
    So far the least the category menus need; the category-list subsystem completes it.

    Every operation works on the state it is given; the loaded rows live in the state's global
    `QLCategoryList`. An empty or missing list gives empty results. Message thread only.
*/
class QLMasterCategoryLuaList
{
public:
    /** The global the rows are kept in. */
    static constexpr const char* rowsGlobal = "QLCategoryList";
    /** How the null marker (ql.null) is written in an assignment: the field is to be cleared. */
    static constexpr const char* nullValueText = "ql.null";

    static void loadCategoryList (lua_State* L);
    /** The global table ql with the member null, the marker of an empty field. */
    static void registerNullValue (lua_State* L);

    /** "Category" or "Category/SubCategory" per row, in list order. */
    static juce::StringArray buildCategoryOptions (lua_State* L);
    /** The localized category, with "/" and the localized subcategory when present, of every row
        of that language, sorted by its collation; empty without its columns. */
    static juce::StringArray buildLocalizedOptions (lua_State* L, const juce::String& language);
    /** The CatID padded to 12 characters, then "(" category ["-" subcategory] ")"; sorted. */
    static juce::StringArray buildCatIdList (lua_State* L);

    static juce::StringPairArray assignmentForChoice (lua_State* L, const juce::String& choice);
    static juce::StringPairArray assignmentForLocalizedChoice (lua_State* L, const juce::String& choice);
    static juce::StringPairArray getCatIdEntry (lua_State* L, const juce::String& catId);

    /** The fields a CatID implies, from the category tree kept as temp "catids" (one child per
        CatID with the property "name", each holding "entry" children with "name" and "value"):
        "CatID" itself and every entry. Null when the tree has no child of that CatID. */
    static boost::shared_ptr<QLCFDictionary> dictionaryForCatID (const juce::ValueTree& catids, const juce::String& catId);

private:
    QLMasterCategoryLuaList() = delete;
};
