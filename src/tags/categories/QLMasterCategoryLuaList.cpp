/*
 * Reads the master category list from CSV into a global array in a Lua state and answers queries
 * from it. loadCategoryList picks the file, parseCategoryBytes turns its bytes into sorted rows
 * and publishes them, and the queries copy rows back out and work on them natively. The state also
 * carries results between calls: getAssignmentForChoice needs the built_entries that
 * buildCategoryOptions leaves, and getAssignmentForLocalisedChoice the foreignLocale set by
 * buildLocalisedCategoryOptions. Work on the state ends in finishOn, which empties its stack.
 */
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/RegularFileRead.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/text/QLICUConverter.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDictionary.h"
#include "tags/locale/QLLocaleManager.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Far above the category tables in use (the UCS list is a few hundred kilobytes).
constexpr juce::int64 maxCategoryListBytes = 64 * 1024 * 1024;

// One row as read back from Lua: field names in table order, values as text (ql.null as
// nullValueText). Lookups by name are case-insensitive, as assignments are.
using CategoryRow = juce::StringPairArray;

// Guards the registrar and the HTTP function below, which are static in functions and so exist
// from first use on. Hold it only to copy or set them, never while calling one: the mutex is not
// recursive.
std::mutex& categoryListHookLock()
{
    static std::mutex lock;
    return lock;
}

LuaModuleRegistrar& categoryListModulesRegistrar()
{
    static LuaModuleRegistrar registrar = nullptr;
    return registrar;
}

QLMasterCategoryLuaList::HttpGet& categoryListHttpGet()
{
    static QLMasterCategoryLuaList::HttpGet get;
    return get;
}

// The functional list helpers scripts know as `_`; the list operations below are native, but
// scripts run in the same state rely on these.
const char* const underscoreLibrary = R"LUA(
local _ = {}
local function isArray (t) return type (t) == "table" and (t[1] ~= nil or next (t) == nil) end
function _.each (list, fn)
  if isArray (list) then for i = 1, #list do fn (list[i]) end
  else for k, v in pairs (list) do fn (v, k) end end
  return list
end
function _.keys (t) local r = {} for k in pairs (t) do r[#r + 1] = k end return r end
function _.values (t) local r = {} for _, v in pairs (t) do r[#r + 1] = v end return r end
function _.first (list) return list[1] end
function _.last (list) return list[#list] end
function _.select (list, fn) local r = {} _.each (list, function (v) if fn (v) then r[#r + 1] = v end end) return r end
function _.reject (list, fn) return _.select (list, function (v) return not fn (v) end) end
function _.map (list, fn) local r = {} _.each (list, function (v, k) local m = fn (v, k) if m ~= nil then r[#r + 1] = m end end) return r end
function _.detect (list, fn) for _, v in ipairs (list) do if fn (v) then return v end end return nil end
function _.include (list, value) for _, v in pairs (list) do if v == value then return true end end return false end
function _.sort (list, comparator) table.sort (list, comparator) return list end
function _.size (t) local n = 0 for _ in pairs (t) do n = n + 1 end return n end
return _
)LUA";

// Empties the whole stack, the caller's values included, so the public functions that use it must
// be called with nothing on the stack that is still needed. The full collection then frees what is
// no longer reachable.
void finishOn (lua_State* L)
{
    lua_settop (L, 0);
    lua_gc (L, LUA_GCCOLLECT, 0);
}

// lua_tolstring converts a number to a string in the stack slot itself; readRows therefore checks
// for a string key first, since a changed key would confuse lua_next.
juce::String categoryLuaText (lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring (L, index, &length);
    return text != nullptr ? QLUTF8Text::toString (text, (int) length) : juce::String();
}

// The rows of an array global, or none when the global is not an array.
bool readRows (lua_State* L, const char* global, std::vector<CategoryRow>& rows)
{
    lua_getglobal (L, global);
    const bool isTable = lua_istable (L, -1);

    if (isTable)
    {
        const int count = (int) lua_objlen (L, -1);

        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti (L, -1, i);
            CategoryRow row;

            if (lua_istable (L, -1))
            {
                lua_pushnil (L);

                while (lua_next (L, -2) != 0)
                {
                    if (lua_type (L, -2) == LUA_TSTRING)
                    {
                        const auto key = categoryLuaText (L, -2);
                        // A table stands for ql.null here, and booleans are left out, so a field
                        // stored as false reads back as missing.
                        const int type = lua_type (L, -1);

                        if (type == LUA_TSTRING || type == LUA_TNUMBER)
                            row.set (key, categoryLuaText (L, -1));
                        else if (type == LUA_TTABLE)
                            row.set (key, QLMasterCategoryLuaList::nullValueText);
                    }

                    // Pops the value but leaves the key, from which lua_next continues.
                    lua_pop (L, 1);
                }
            }

            rows.push_back (row);
            lua_pop (L, 1);
        }
    }

    lua_pop (L, 1);
    return isTable;
}

std::vector<CategoryRow> categoryEntries (lua_State* L)
{
    std::vector<CategoryRow> rows;

    // No list in this state (none ships without a category file): every operation then gives
    // its empty result.
    readRows (L, QLMasterCategoryLuaList::entriesGlobal, rows);

    return rows;
}

std::string utf8Of (const juce::String& text)
{
    return text.toStdString();
}

// Compares UTF-8 bytes, so the order does not depend on the locale and capitals sort before small
// letters: "Z" before "a".
bool byteOrderLess (const juce::String& a, const juce::String& b)
{
    return utf8Of (a) < utf8Of (b);
}

void pushText (lua_State* L, const juce::String& text)
{
    const auto utf8 = utf8Of (text);
    lua_pushlstring (L, utf8.data(), utf8.size());
}

// Leaves exactly one value on the stack: the ql.null table if installNullObject has run, otherwise
// false. The ql value itself is removed on each path.
void pushNull (lua_State* L)
{
    lua_getglobal (L, "ql");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "null");
        lua_remove (L, -2);

        if (lua_istable (L, -1))
            return;
    }

    lua_pop (L, 1);
    lua_pushboolean (L, 0);
}

// Trims first so that the quotes are at the ends when they are stripped; spaces inside the quotes
// are kept.
juce::String categoryCell (const juce::String& text)
{
    return text.trim().unquoted();
}

juce::String decodeListText (const juce::MemoryBlock& bytes)
{
    int signatureLength = 0;
    // A byte order mark decides the encoding and is skipped; without one the bytes are read as
    // UTF-8.
    const auto encoding = QLICUConverter::detectBOMEncoding (bytes.getData(), signatureLength, (int) bytes.getSize());

    if (encoding.isNotEmpty())
        return QLICUConverter::decode (static_cast<const char*> (bytes.getData()) + signatureLength, encoding.toRawUTF8(),
                                       (int) bytes.getSize() - signatureLength);

    return QLUTF8Text::toString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

juce::StringArray headerOf (QLImportText& reader)
{
    juce::StringArray headers;

    if (reader.headers != nullptr)
        for (auto& header : *reader.headers)
            headers.add (categoryCell (header));

    return headers;
}

// The "Category..." keys of a row, in its own order.
juce::StringArray categoryKeysOf (const CategoryRow& row)
{
    juce::StringArray keys;

    for (auto& key : row.getAllKeys())
        if (key.startsWith ("Category"))
            keys.add (key);

    return keys;
}

// "AIR-BURST" → "AIR": cut before the last "-" that has something after it, so that a
// subcategory ending in "-" ("TOOLS-HAND-") still leaves the bare category ("TOOLS").
juce::String categoryOnlyOf (const juce::String& full)
{
    for (int dash = full.length() - 2; dash >= 0; --dash)
        if (full[dash] == '-')
            return full.substring (0, dash);

    return full;
}

juce::StringPairArray nullForEmpty (juce::StringPairArray assignment)
{
    for (auto& key : assignment.getAllKeys())
        if (assignment[key].isEmpty())
            assignment.set (key, QLMasterCategoryLuaList::nullValueText);

    return assignment;
}

// A choice naming a category alone: every field of the first row null, then the category
// columns of the first row that holds the choice in any of them (a row without subcategory whole).
juce::StringPairArray assignmentForCategory (const std::vector<CategoryRow>& rows, const juce::String& choice)
{
    juce::StringPairArray result;

    if (rows.empty())
        return result;

    // These are columns such as Category, CategoryFull and Category_ja, so a localised name is
    // found too; SubCategory and CatID are not among them.
    const auto keys = categoryKeysOf (rows.front());

    // Starting from null makes the result name every field of that row, so SubCategory and CatID
    // are null unless the matching row fills them. A choice no row holds leaves all of them null.
    for (auto& key : rows.front().getAllKeys())
        result.set (key, QLMasterCategoryLuaList::nullValueText);

    for (auto& row : rows)
    {
        const bool holds = std::any_of (keys.begin(), keys.end(), [&] (const juce::String& key)
        {
            return row.containsKey (key) && row.getValue (key, {}) == choice;
        });

        if (! holds)
            continue;

        if (row["SubCategory"].isEmpty())
        {
            for (auto& key : row.getAllKeys())
                result.set (key, row[key]);
        }
        else
        {
            // For "AIR" found in a row AIR / BURST, Category stays "AIR" and CategoryFull
            // "AIR-BURST" is cut to "AIR".
            for (auto& key : keys)
                result.set (key, key.contains ("Full") ? categoryOnlyOf (row[key]) : row[key]);
        }

        break;
    }

    return result;
}

void assignEntriesGlobal (lua_State* L, std::vector<std::vector<std::pair<juce::String, juce::String>>>& rows)
{
    lua_createtable (L, (int) rows.size(), 0);
    int index = 0;

    for (auto& fields : rows)
    {
        lua_createtable (L, 0, (int) fields.size());

        for (auto& [name, value] : fields)
        {
            pushText (L, name);
            pushText (L, value);
            lua_rawset (L, -3);
        }

        lua_rawseti (L, -2, ++index);
    }

    lua_setglobal (L, QLMasterCategoryLuaList::entriesGlobal);
}

// found separates a missing field from an empty one. Names are compared with case, unlike lookups
// in a CategoryRow.
juce::String fieldOf (const std::vector<std::pair<juce::String, juce::String>>& fields, const juce::String& name, bool& found)
{
    for (auto& [key, value] : fields)
        if (key == name)
        {
            found = true;
            return value;
        }

    found = false;
    return {};
}

juce::String fieldOf (const std::vector<std::pair<juce::String, juce::String>>& fields, const juce::String& name)
{
    bool found = false;
    return fieldOf (fields, name, found);
}

juce::File supportCategoryList()
{
    return QLApplication::getInstance()->getSupportFolder().getChildFile ("_categorylist.csv");
}

bool isCategoryListHeader (const juce::String& text)
{
    QLImportText reader (text, 1);
    const auto headers = headerOf (reader);
    return headers.contains ("Category", false) && headers.contains ("CatID", false);
}
}

//==============================================================================
const juce::StringArray& QLMasterCategoryLuaList::replacedShippedDigests()
{
    // The lists earlier builds installed and a newer shipped list replaces. This build ships the
    // program's first list (Resources/categorylist.csv), which replaces none, so the only entry is
    // the outdated list of the test fixtures (tests/tags/fixtures/categorylist-outdated.csv). A
    // release that changes the shipped list adds the digest of the list it replaces here, never
    // that of the list it ships (the copy it installs would be deleted again on every start).
    static const juce::StringArray digests { "2a1153614317c20e74827022a24bb82ad9ac723c" };
    return digests;
}

// The registrar is run by the next loadCategoryList, so it has to be set before that call; states
// already loaded are not touched.
void QLMasterCategoryLuaList::setScriptModulesRegistrar (LuaModuleRegistrar registrar)
{
    const std::lock_guard<std::mutex> guard (categoryListHookLock());
    categoryListModulesRegistrar() = registrar;
}

void QLMasterCategoryLuaList::setHttpGet (HttpGet get)
{
    const std::lock_guard<std::mutex> guard (categoryListHookLock());
    categoryListHttpGet() = std::move (get);
}

// Replaces any ql global with a new one whose null is an empty table. pushNull stores that table
// in entries, and readRows recognises it by its type alone.
void QLMasterCategoryLuaList::installNullObject (lua_State* L)
{
    if (L == nullptr)
        return;

    lua_newtable (L);
    lua_newtable (L);
    lua_setfield (L, -2, "null");
    lua_setglobal (L, "ql");
    finishOn (L);
}

// Prepares the state for scripts, then chooses the list: the file in the support folder, or the
// shipped list if that file is missing or was replaced, in which case it is also copied there.
void QLMasterCategoryLuaList::loadCategoryList (lua_State* L)
{
    if (L == nullptr)
        return;

    // On failure the error message stays on the stack until the lua_settop below; loading goes on
    // without the _ library.
    if (luaL_loadbuffer (L, underscoreLibrary, std::strlen (underscoreLibrary), "underscore") == 0 && lua_pcall (L, 0, 1, 0) == 0)
        lua_setglobal (L, "_");
    else
        jassertfalse;

    LuaModuleRegistrar registrar = nullptr;
    {
        // Copied under the lock and called after it is released, so a registrar may itself set a
        // hook without a deadlock.
        const std::lock_guard<std::mutex> guard (categoryListHookLock());
        registrar = categoryListModulesRegistrar();
    }

    if (registrar == nullptr || registrar (L) != 1)
        jassertfalse;

    lua_settop (L, 0);

    // The list is read once: its digest, then its rows. One too large to be a list is set aside
    // and the shipped list takes its place; a name that is no regular file is left as it is.
    auto file = supportCategoryList();
    juce::MemoryBlock bytes;
    bool read = qlfiles::readStartFile (file, maxCategoryListBytes, bytes, qlfiles::WhenTooLarge::setAside)
                    == qlfiles::ReadOutcome::read;

    // The digest is taken over the raw bytes, so a copy the user has edited, even by one
    // character, no longer matches and is kept.
    if (read && replacedShippedDigests().contains (QLCFData (bytes, false).sha1()))
    {
        // Clearing read sends the flow on to install the shipped list. If the file cannot be
        // deleted it still exists, and parseCategoryList below loads the old list after all.
        file.deleteFile();
        read = false;
    }

    if (! file.existsAsFile())
    {
        const auto shipped = QLCustomization::getResourcesFolder().getChildFile ("categorylist.csv");

        if (qlfiles::readStartFile (shipped, maxCategoryListBytes, bytes) == qlfiles::ReadOutcome::read)
        {
            // The bytes in memory are parsed even when the copy cannot be written, so a read-only
            // support folder costs only a log entry.
            read = true;
            if (const auto written = writeFileWhole (file, [&bytes] (juce::OutputStream& out) { return out.write (bytes.getData(), bytes.getSize()); });
                written.failed())
                juce::Logger::writeToLog ("Unable to install the category list: " + written.getErrorMessage());
        }
    }

    if (read)
        parseCategoryBytes (bytes, L);
    else
        parseCategoryList (file, L);
}

void QLMasterCategoryLuaList::parseCategoryList (const juce::File& file, lua_State* L)
{
    if (L == nullptr)
        return;

    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || qlfiles::readStartFile (file, maxCategoryListBytes, bytes) != qlfiles::ReadOutcome::read)
    {
        jassertfalse;   // no list: cat_entries stays as it was
        finishOn (L);
        return;
    }

    parseCategoryBytes (bytes, L);
}

// Runs in four steps: collect the rows, add the derived CategoryFull fields, sort, then replace
// the global. L must not be null; the callers have checked it.
void QLMasterCategoryLuaList::parseCategoryBytes (const juce::MemoryBlock& bytes, lua_State* L)
{
    QLImportText reader (decodeListText (bytes), 1);
    const auto headers = headerOf (reader);

    using Fields = std::vector<std::pair<juce::String, juce::String>>;
    std::vector<Fields> rows;

    for (auto cells = reader.getNextRow(); cells != nullptr; cells = reader.getNextRow())
    {
        Fields fields;

        // A short row simply lacks its last fields, and cells beyond the header row are dropped,
        // as are columns without a name.
        for (int column = 0; column < juce::jmin (headers.size(), cells->size()); ++column)
            if (headers[column].isNotEmpty())
                fields.emplace_back (headers[column], categoryCell ((*cells)[column]));

        if (fieldOf (fields, "Category").isNotEmpty())
            rows.push_back (std::move (fields));
    }

    for (auto& fields : rows)
    {
        const auto sub = fieldOf (fields, "SubCategory");
        // New fields are gathered apart, because appending to fields inside the loop below could
        // invalidate the references it holds.
        Fields derived;
        derived.emplace_back ("CategoryFull", fieldOf (fields, "Category") + (sub.isNotEmpty() ? "-" + sub : juce::String()));

        // Category_ja → CategoryFull_ja, from the value and SubCategory_ja; Category_pt_BR gives
        // CategoryFull_BR (the name from its last underscore on).
        for (auto& [name, value] : fields)
        {
            if (! name.startsWith ("Category") || ! name.containsChar ('_'))
                continue;

            bool hasSub = false;
            const auto localSub = fieldOf (fields, "Sub" + name, hasSub);
            derived.emplace_back ("CategoryFull" + name.fromLastOccurrenceOf ("_", true, false),
                                  value + (hasSub && localSub.isNotEmpty() ? "-" + localSub : juce::String()));
        }

        for (auto& field : derived)
        {
            // A computed name wins over a column of the same name in the file.
            auto existing = std::find_if (fields.begin(), fields.end(), [&] (auto& f) { return f.first == field.first; });

            if (existing != fields.end())
                existing->second = field.second;
            else
                fields.push_back (field);
        }
    }

    // Sorting by category and then subcategory puts a category's own row, with its empty
    // subcategory, ahead of the others, so assignmentForCategory meets it first. Rows equal in
    // both keep their file order, which decides which of them a first-match lookup finds.
    std::stable_sort (rows.begin(), rows.end(), [] (const Fields& a, const Fields& b)
    {
        const auto ca = utf8Of (fieldOf (a, "Category")), cb = utf8Of (fieldOf (b, "Category"));

        if (ca != cb)
            return ca < cb;

        return utf8Of (fieldOf (a, "SubCategory")) < utf8Of (fieldOf (b, "SubCategory"));
    });

    assignEntriesGlobal (L, rows);
    finishOn (L);
}

// Returns one option per row and, beside that, stores built_entries for getAssignmentForChoice.
// Rows AIR/BURST and AIR/HISS give two options but three entries, the first for AIR alone, added
// when the category is first met.
juce::StringArray QLMasterCategoryLuaList::buildCategoryOptions (lua_State* L)
{
    juce::StringArray options;

    if (L == nullptr)
        return options;

    const auto rows = categoryEntries (L);
    lua_newtable (L);   // built_entries
    int count = 0;
    juce::StringArray keys;

    auto addBuilt = [&] (const CategoryRow& fields, const juce::String& key, bool hasSubField)
    {
        lua_newtable (L);

        for (auto& name : fields.getAllKeys())
        {
            pushText (L, name);
            pushText (L, fields[name]);
            lua_rawset (L, -3);
        }

        if (! hasSubField)
        {
            lua_pushliteral (L, "SubCategory");
            pushNull (L);
            lua_rawset (L, -3);
        }

        lua_pushliteral (L, "Key");
        pushText (L, key);
        lua_rawset (L, -3);
        lua_rawseti (L, -2, ++count);
        keys.add (key);
    };

    for (auto& row : rows)
    {
        const auto category = row["Category"];
        const auto sub = row["SubCategory"];
        juce::String option = category;

        if (sub.isNotEmpty())
        {
            if (! keys.contains (category, false))
            {
                CategoryRow categoryOnly;
                categoryOnly.set ("Category", category);
                // Passing true leaves SubCategory out of this entry altogether, so that
                // getAssignmentForChoice cannot match it by an empty subcategory.
                addBuilt (categoryOnly, category, true);
            }

            option << "/" << sub;
        }

        addBuilt (row, option, row.containsKey ("SubCategory"));
        options.add (option);
    }

    lua_setglobal (L, "built_entries");
    finishOn (L);
    return options;
}

juce::StringArray QLMasterCategoryLuaList::buildLocalisedCategoryOptions (lua_State* L, const juce::String& languageCode)
{
    juce::StringArray options;

    if (L == nullptr)
        return options;

    pushText (L, languageCode);
    // Kept in the state even when the list has no such language; getAssignmentForLocalisedChoice
    // builds its column name from it.
    lua_setglobal (L, "foreignLocale");

    const auto rows = categoryEntries (L);
    const auto category = "Category_" + languageCode, sub = "SubCategory_" + languageCode;

    if (! rows.empty() && rows.front().containsKey (category))
    {
        for (auto& row : rows)
        {
            const auto localSub = row[sub];
            options.add (row[category] + (localSub.isNotEmpty() ? "/" + localSub : juce::String()));
        }

        // Sorted by the rules of the language, not by bytes as the stored rows are.
        auto* locales = QLLocaleManager::getInstance();
        std::sort (options.begin(), options.end(),
                   [&] (const juce::String& a, const juce::String& b) { return locales->lessThan (a, b, languageCode); });
    }

    finishOn (L);
    return options;
}

juce::StringArray QLMasterCategoryLuaList::buildLongCatIDs (lua_State* L)
{
    juce::StringArray list;

    if (L == nullptr)
        return list;

    for (auto& row : categoryEntries (L))
    {
        const auto id = row["CatID"];

        if (id.isEmpty())
            continue;

        // The ID is padded to 12 bytes of UTF-8, not characters: "AIRBurs" has 7 bytes and gets 5
        // spaces before "(AIR-BURST)". An ID of 12 bytes or more is followed by the bracket at
        // once.
        const auto bytes = (int) id.getNumBytesAsUTF8();
        auto entry = id + juce::String::repeatedString (" ", juce::jmax (0, 12 - bytes)) + "(" + row["Category"];

        if (row["SubCategory"].isNotEmpty())
            entry << "-" << row["SubCategory"];

        list.add (entry + ")");
    }

    std::sort (list.begin(), list.end(), byteOrderLess);
    finishOn (L);
    return list;
}

juce::StringPairArray QLMasterCategoryLuaList::getAssignmentForChoice (lua_State* L, const juce::String& choice)
{
    if (L == nullptr)
        return {};

    // An empty choice would otherwise clear every category field of the records it is
    // assigned to; it names nothing, so it assigns nothing.
    if (choice.isEmpty())
    {
        jassertfalse;
        finishOn (L);
        return {};
    }

    juce::StringPairArray result;

    if (! choice.containsChar ('/'))
    {
        result = assignmentForCategory (categoryEntries (L), choice);
    }
    else
    {
        // Splits at the last slash, so a category may contain one: "A/B/C" is category "A/B" and
        // subcategory "C".
        const auto category = choice.upToLastOccurrenceOf ("/", false, false);
        const auto sub = choice.fromLastOccurrenceOf ("/", false, false);
        std::vector<CategoryRow> built;
        // If buildCategoryOptions has not yet run in this state, built stays empty and so does the
        // result.
        readRows (L, "built_entries", built);

        // The containsKey test keeps "AIR/" from matching the entry for AIR alone, whose missing
        // subcategory also reads as empty text. A match also carries the Key field added by
        // buildCategoryOptions.
        for (auto& entry : built)
            if (entry["Category"] == category && entry.containsKey ("SubCategory") && entry["SubCategory"] == sub)
            {
                result = entry;
                break;
            }
    }

    finishOn (L);
    return nullForEmpty (result);
}

// Expects the form of CategoryFull with a dash, such as "AIR-BURST", in the language last given to
// buildLocalisedCategoryOptions. Without a dash the choice is looked for in all category columns,
// whatever the language.
juce::StringPairArray QLMasterCategoryLuaList::getAssignmentForLocalisedChoice (lua_State* L, const juce::String& choice)
{
    if (L == nullptr)
        return {};

    finishOn (L);
    juce::StringPairArray result;

    if (! choice.containsChar ('-'))
    {
        result = assignmentForCategory (categoryEntries (L), choice);
    }
    else
    {
        lua_getglobal (L, "foreignLocale");
        const bool hasLocale = lua_type (L, -1) == LUA_TSTRING;
        const auto locale = categoryLuaText (L, -1);
        lua_pop (L, 1);

        if (hasLocale)
            for (auto& row : categoryEntries (L))
                if (row.containsKey ("CategoryFull_" + locale) && row["CategoryFull_" + locale] == choice)
                {
                    result = row;
                    break;
                }
    }

    finishOn (L);
    return nullForEmpty (result);
}

// Takes the first row whose CatID matches with case. Empty values are returned as they are,
// without the null marker.
juce::StringPairArray QLMasterCategoryLuaList::getCatID (lua_State* L, const juce::String& catId)
{
    if (L == nullptr)
        return {};

    juce::StringPairArray result;

    for (auto& row : categoryEntries (L))
        if (row.containsKey ("CatID") && row["CatID"] == catId)
        {
            result = row;
            break;
        }

    finishOn (L);
    return result;
}

std::map<juce::String, juce::StringPairArray> QLMasterCategoryLuaList::getCatIDMap (lua_State* L)
{
    std::map<juce::String, juce::StringPairArray> map;

    if (L == nullptr)
        return map;

    // If two rows share a CatID, the later one is kept.
    for (auto& row : categoryEntries (L))
    {
        if (! row.containsKey ("CatID"))
        {
            // A list without its CatID column: no map at all rather than a partial one.
            jassertfalse;
            map.clear();
            break;
        }

        if (row.size() > 0)
            map[row["CatID"]] = row;
    }

    finishOn (L);
    return map;
}

juce::ValueTree QLMasterCategoryLuaList::buildCatIDsTree (lua_State* L)
{
    // Needs no check of L: getCatIDMap returns an empty map for null, and an empty map gives an
    // invalid tree.
    const auto map = getCatIDMap (L);

    if (map.empty())
        return {};

    juce::ValueTree tree ("catids");

    for (auto& [catId, fields] : map)
    {
        juce::ValueTree id ("id");
        id.setProperty ("name", catId, nullptr);

        for (auto& name : fields.getAllKeys())
        {
            const auto value = fields[name];
            juce::ValueTree entry ("entry");
            entry.setProperty ("name", name, nullptr);
            // The null marker becomes empty text, so readers of the tree never meet it.
            entry.setProperty ("value", value == nullValueText ? juce::String() : value, nullptr);
            id.appendChild (entry, nullptr);
        }

        tree.appendChild (id, nullptr);
    }

    return tree;
}

// Turns the flat options into a tree below the read-only Category node: AIR/BURST and AIR/HISS
// share one AIR node with two children. Through buildCategoryOptions it also fills built_entries.
// With a null state only the Category node is there.
juce::ValueTree QLMasterCategoryLuaList::buildTagPresets (lua_State* L)
{
    juce::ValueTree presets ("tagpresets");
    juce::ValueTree categories ("tag");
    categories.setProperty ("name", "Category", nullptr);
    categories.setProperty ("readOnly", true, nullptr);
    presets.appendChild (categories, nullptr);

    for (auto& option : buildCategoryOptions (L))
    {
        juce::StringArray parts;
        parts.addTokens (option, "/", "\"");
        // ValueTree is a handle to shared data, so moving node down a level and appending to it
        // changes the presets tree itself.
        auto node = categories;

        for (auto& part : parts)
        {
            if (part.isEmpty())
                continue;

            auto child = node.getChildWithProperty ("name", part);

            if (! child.isValid())
            {
                child = juce::ValueTree ("tag");
                child.setProperty ("name", part, nullptr);
                node.appendChild (child, nullptr);
            }

            node = child;
        }
    }

    return presets;
}

// Works on a tree such as buildCatIDsTree makes and needs no Lua state. Returns null if the tree
// is invalid or has no such CatID, so a result holds at least the CatID.
boost::shared_ptr<QLCFDictionary> QLMasterCategoryLuaList::getCatIDDictionary (const juce::ValueTree& catids, const juce::String& catId)
{
    if (! catids.isValid())
        return nullptr;

    juce::ValueTree category;

    for (const auto& child : catids)
        if (child.hasType ("id") && child["name"].toString() == catId)
        {
            category = child;
            break;
        }

    if (! category.isValid())
        return nullptr;

    auto fields = boost::make_shared<QLCFDictionary>();
    // setString takes the value first, then the key. An entry named CatID in the tree sets the
    // same key again below.
    fields->setString (catId, "CatID");

    for (const auto& entry : category)
        if (entry.hasType ("entry") && entry["name"].toString().isNotEmpty())
            fields->setString (entry["value"].toString(), entry["name"].toString());

    return fields;
}

// On failure the rows in the state stay as they were. The message is the HTTP status if that is
// not 200, "0" when there is no address or HTTP function, and a sentence otherwise.
juce::Result QLMasterCategoryLuaList::downloadCategoryList (lua_State* L)
{
    const auto address = QLApplication::getInstance()->v5Prefs.getProperty (spreadsheetSetting, {}).toString().trim();

    HttpGet get;
    {
        const std::lock_guard<std::mutex> guard (categoryListHookLock());
        get = categoryListHttpGet();
    }

    if (address.isEmpty() || ! get)
        return juce::Result::fail ("0");

    juce::MemoryBlock body;
    const int status = get (address, body);

    if (status != 200)
        return juce::Result::fail (juce::String (status));

    // Any 200 is not a list: an error or sign-in page must not replace the user's list.
    const auto text = decodeListText (body);

    if (! isCategoryListHeader (text))
        return juce::Result::fail ("The answer is not a category list");

    const auto file = supportCategoryList();
    // Writes the decoded text as UTF-8 without a byte order mark, whatever the download's
    // encoding; decodeListText reads it back as such.
    if (! writeFileWhole (file, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, "\n"); }))
        return juce::Result::fail ("Unable to write " + file.getFullPathName());

    // With a null L the new list is still saved, and only the parsing is skipped.
    parseCategoryList (file, L);
    return juce::Result::ok();
}
