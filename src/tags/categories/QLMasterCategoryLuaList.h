#pragma once

#include "QLJuce.h"
#include "scripting/modules/LuaModules.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>

class QLCFDictionary;

struct lua_State;

/**
    The master UCS category list on a Lua state. `_categorylist.csv` of the support folder (seeded
    from Resources/categorylist.csv) is read into the state's global `cat_entries`: one table per
    row keyed by column name (Category, SubCategory, CatID, Explanations, "Synonyms - Comma
    Separated", Category_<code>/SubCategory_<code> pairs and any other column), plus the derived
    `CategoryFull` and `CategoryFull_<code>` fields, sorted by Category then SubCategory. Every
    other form of the list (options, long CatIDs, assignments, the CatID and tag-preset trees) is
    derived from that global; the globals `built_entries`, `foreignLocale` and `_` stay in the
    state for later scripts.

    Every operation runs on the caller's thread, uses only the state it is given and leaves that
    state's stack empty. Without `cat_entries` (no list anywhere) every operation gives its empty
    result. In an assignment a field to be cleared holds nullValueText.
*/
class QLMasterCategoryLuaList
{
public:
    static constexpr const char* entriesGlobal = "cat_entries";
    /** How the null marker (ql.null) is written in an assignment: the field is to be cleared. */
    static constexpr const char* nullValueText = "ql.null";

    /** Loads `_`, the script modules (qlimporttext, strutil, ucol, getLangCode) and the list:
        a support-folder copy whose SHA-1 is that of an outdated shipped list is replaced by the
        shipped one, a missing copy is seeded from Resources, then parseCategoryList. */
    static void loadCategoryList (lua_State* L);
    /** Sets `cat_entries` from the file; a missing file, or one that is no regular file within
        the bound of a list, is an assertion and leaves it unset. */
    static void parseCategoryList (const juce::File& file, lua_State* L);
    /** The global table ql holding just null, for states without the script interface's ql. */
    static void installNullObject (lua_State* L);

    /** "Category" or "Category/SubCategory" per row, in list order; sets `built_entries`. */
    static juce::StringArray buildCategoryOptions (lua_State* L);
    /** Category_<code> ["/" SubCategory_<code>] of every row, sorted in that language's
        collation; empty unless the first row has Category_<code>. Sets `foreignLocale`. */
    static juce::StringArray buildLocalisedCategoryOptions (lua_State* L, const juce::String& languageCode);
    /** The CatID padded with spaces to 12 bytes, then "(" category ["-" subcategory] ")";
        rows without a CatID are left out; sorted by byte order. */
    static juce::StringArray buildLongCatIDs (lua_State* L);

    /** A category ("AIR": its category columns, everything else cleared) or "category/sub"
        (the whole built entry, Key included; empty when no row matches). Needs
        buildCategoryOptions first. Empty values become nullValueText. */
    static juce::StringPairArray getAssignmentForChoice (lua_State* L, const juce::String& choice);
    /** A category (as getAssignmentForChoice) or a localised full category "AIRE-SOPLO" in the
        language of the last buildLocalisedCategoryOptions (the whole row). */
    static juce::StringPairArray getAssignmentForLocalisedChoice (lua_State* L, const juce::String& choice);
    /** The whole first row with that CatID; empty when there is none. */
    static juce::StringPairArray getCatID (lua_State* L, const juce::String& catId);

    /** CatID → the row's fields (a later row of the same CatID wins); empty, with an assertion,
        when a row has no CatID field at all. */
    static std::map<juce::String, juce::StringPairArray> getCatIDMap (lua_State* L);
    /** "catids" with one "id" (name = CatID) per CatID in CatID order, each holding one "entry"
        (name, value) per field; an invalid tree when the map is empty. */
    static juce::ValueTree buildCatIDsTree (lua_State* L);
    /** "tagpresets" → "tag" Category (readOnly) → one "tag" per category → one per subcategory. */
    static juce::ValueTree buildTagPresets (lua_State* L);

    /** "CatID" and every entry of that CatID's node of a CatID tree; null for an unknown CatID. */
    static boost::shared_ptr<QLCFDictionary> getCatIDDictionary (const juce::ValueTree& catids, const juce::String& catId);

    /** Fetches the published category spreadsheet (the v5Prefs setting spreadsheetSetting) and,
        on status 200 with a body whose header names Category and CatID, replaces
        `_categorylist.csv` through a temporary sibling and reloads `cat_entries` in the state.
        Otherwise fails with the status code as its message (0: no answer, or no address) and
        leaves file and state unchanged. Blocks the calling thread while the request runs. */
    static juce::Result downloadCategoryList (lua_State* L);
    static constexpr const char* spreadsheetSetting = "ucsCategoryListAddress";

    /** SHA-1 digests (lower-case hex) of category lists this program shipped that a newer
        shipped copy replaces. */
    static const juce::StringArray& replacedShippedDigests();

    /** What installs qlimporttext, strutil, ucol and getLangCode (the scripting library, which
        stands above this one, at start-up). Unset, loadCategoryList logs an assertion. */
    static void setScriptModulesRegistrar (LuaModuleRegistrar registrar);

    /** A synchronous HTTP GET: the status (0 for no answer) and the body. The scripting library
        installs one over its request object at start-up; unset, downloads fail with status 0. */
    using HttpGet = std::function<int (const juce::String& url, juce::MemoryBlock& body)>;
    static void setHttpGet (HttpGet get);

private:
    QLMasterCategoryLuaList() = delete;

    /** parseCategoryList of the list's bytes. */
    static void parseCategoryBytes (const juce::MemoryBlock& bytes, lua_State* L);
};
