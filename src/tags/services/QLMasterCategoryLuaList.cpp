/*
 * Loads the category CSV into a Lua global, one table per row, and answers menu, list and
 * assignment requests from that global. Each such request copies the rows out of the Lua state
 * again, so it sees what the global holds at that moment. The localized choice lookup also depends
 * on a language kept in a file-wide variable, so the localized options have to be built before it
 * is used. The CatID dictionary comes from a value tree instead and needs no Lua state.
 */
#include "tags/services/QLMasterCategoryLuaList.h"

#include "app/services/QLApplication.h"
#include "foundation/text/QLImportText.h"
#include "foundation/values/QLCFDictionary.h"
#include "tags/services/QLLocaleManager.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <vector>

namespace
{
using CategoryRow = juce::StringPairArray;

// The language of the last localized options: a localized choice is looked up in it.
juce::String categoryListLanguage;

// Trims first because unquoting looks only at the outermost characters: a cell of space, "AMB" in
// quotes, space becomes AMB.
juce::String categoryField (const juce::String& text)
{
    return text.trim().unquoted();
}

std::vector<CategoryRow> categoryRows (lua_State* L)
{
    std::vector<CategoryRow> rows;

    if (L == nullptr)
        return rows;

    lua_getglobal (L, QLMasterCategoryLuaList::rowsGlobal);

    if (lua_istable (L, -1))
    {
        const int count = (int) lua_objlen (L, -1);

        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti (L, -1, i);

            if (lua_istable (L, -1))
            {
                CategoryRow row;
                // A nil key starts the traversal. From here the row table lies at -2 whenever
                // lua_next is called.
                lua_pushnil (L);

                while (lua_next (L, -2) != 0)
                {
                    // Both types are tested before lua_tostring, which turns a number into a
                    // string in place; a key changed that way would confuse lua_next.
                    if (lua_type (L, -2) == LUA_TSTRING && lua_type (L, -1) == LUA_TSTRING)
                        row.set (juce::String::fromUTF8 (lua_tostring (L, -2)), juce::String::fromUTF8 (lua_tostring (L, -1)));

                    // Removes only the value, since lua_next needs the key to find the next pair.
                    lua_pop (L, 1);
                }

                rows.push_back (row);
            }

            lua_pop (L, 1);
        }
    }

    // Removes the global, whatever its type, so the caller's stack is as it was before.
    lua_pop (L, 1);
    return rows;
}

juce::String categoryOption (const CategoryRow& row, const juce::String& category, const juce::String& sub)
{
    // A column that the row lacks reads as an empty string, so it counts as having no subcategory.
    const auto c = row[category], s = row[sub];
    return s.isEmpty() ? c : c + "/" + s;
}

// Every field of the row; empty ones as the null marker.
juce::StringPairArray categoryAssignmentOf (const CategoryRow& row)
{
    juce::StringPairArray result;

    for (auto& key : row.getAllKeys())
        result.set (key, row[key].isEmpty() ? juce::String (QLMasterCategoryLuaList::nullValueText) : row[key]);

    return result;
}

// A category chosen alone: every field cleared, then the category columns of its first row; a
// category without subcategories gives that row whole.
juce::StringPairArray categoryAssignmentForCategory (const std::vector<CategoryRow>& rows, const juce::String& column,
                                                     const juce::String& category)
{
    for (auto& row : rows)
    {
        if (row[column] != category)
            continue;

        if (row["SubCategory"].isEmpty())
            return categoryAssignmentOf (row);

        // Starting with the marker in every column clears those that the next loop passes over,
        // such as SubCategory and CatID.
        juce::StringPairArray result;

        for (auto& key : row.getAllKeys())
            result.set (key, QLMasterCategoryLuaList::nullValueText);

        for (auto& key : row.getAllKeys())
        {
            // CategoryFull also begins with "Category", so it is kept out here and cut at its
            // first hyphen below: "ANIMALS-DOG" becomes "ANIMALS".
            if (key.startsWith ("Category") && ! key.startsWith ("CategoryFull") && row[key].isNotEmpty())
                result.set (key, row[key]);
            else if (key.startsWith ("CategoryFull") && row[key].isNotEmpty())
                result.set (key, row[key].upToFirstOccurrenceOf ("-", false, false));
        }

        return result;
    }

    return {};
}
}

void QLMasterCategoryLuaList::loadCategoryList (lua_State* L)
{
    if (L == nullptr)
        return;

    // Made before the file is looked for, so a missing file replaces earlier rows with an empty
    // table.
    lua_newtable (L);
    const auto file = QLApplication::getInstance()->getSupportFolder().getChildFile ("_categorylist.csv");

    if (file.existsAsFile())
    {
        QLImportText reader (file.loadFileAsString(), 1);
        juce::StringArray headers;

        if (reader.headers != nullptr)
            for (auto& header : *reader.headers)
                headers.add (categoryField (header));

        int index = 0;

        for (auto row = reader.getNextRow(); row != nullptr; row = reader.getNextRow())
        {
            lua_newtable (L);

            // Stopping at the shorter of the two drops cells without a header and sets no key for
            // missing cells.
            for (int column = 0; column < juce::jmin (headers.size(), row->size()); ++column)
            {
                lua_pushstring (L, headers[column].toRawUTF8());
                lua_pushstring (L, categoryField ((*row)[column]).toRawUTF8());
                lua_rawset (L, -3);
            }

            // Lua arrays start at 1, hence the increment before use; the call also pops the row
            // and leaves the outer table on top.
            lua_rawseti (L, -2, ++index);
        }
    }

    lua_setglobal (L, rowsGlobal);
}

void QLMasterCategoryLuaList::registerNullValue (lua_State* L)
{
    if (L == nullptr)
        return;

    lua_getglobal (L, "ql");

    if (! lua_istable (L, -1))
    {
        lua_pop (L, 1);
        lua_newtable (L);
        // lua_setglobal pops what it stores, so a second reference is pushed to keep the table for
        // the field set below.
        lua_pushvalue (L, -1);
        lua_setglobal (L, "ql");
    }

    // A table equals only itself, so the marker differs from nil and from an empty string. Calling
    // this again makes a new marker that no longer equals the earlier one.
    lua_newtable (L);
    lua_setfield (L, -2, "null");
    lua_pop (L, 1);
}

juce::StringArray QLMasterCategoryLuaList::buildCategoryOptions (lua_State* L)
{
    juce::StringArray options;

    for (auto& row : categoryRows (L))
        if (row["Category"].isNotEmpty())
            options.add (categoryOption (row, "Category", "SubCategory"));

    return options;
}

juce::StringArray QLMasterCategoryLuaList::buildLocalizedOptions (lua_State* L, const juce::String& language)
{
    // Kept for assignmentForLocalizedChoice, which gets no language of its own and builds its
    // column names from this one.
    categoryListLanguage = language;
    const auto category = "Category_" + language, sub = "SubCategory_" + language;
    juce::StringArray options;

    for (auto& row : categoryRows (L))
        if (row[category].isNotEmpty())
            options.addIfNotAlreadyThere (categoryOption (row, category, sub));

    auto* locales = QLLocaleManager::getInstance();
    std::sort (options.begin(), options.end(), [&] (const juce::String& a, const juce::String& b)
    {
        return locales != nullptr ? locales->collatesBefore (a, b, language) : a < b;
    });
    return options;
}

juce::StringArray QLMasterCategoryLuaList::buildCatIdList (lua_State* L)
{
    juce::StringArray list;

    for (auto& row : categoryRows (L))
    {
        const auto id = row["CatID"];

        if (id.isEmpty())
            continue;

        // The padding aligns the brackets: "AMBBird" gets five spaces before "(". A longer id is
        // not cut.
        auto entry = id.paddedRight (' ', 12) + "(" + row["Category"];

        if (row["SubCategory"].isNotEmpty())
            entry << "-" << row["SubCategory"];

        list.add (entry + ")");
    }

    list.sort (false);
    return list;
}

juce::StringPairArray QLMasterCategoryLuaList::assignmentForChoice (lua_State* L, const juce::String& choice)
{
    const auto rows = categoryRows (L);

    if (! choice.containsChar ('/'))
        return categoryAssignmentForCategory (rows, "Category", choice);

    // Splits at the first slash, so "A/B/C" is looked up as category "A" with subcategory "B/C".
    const auto category = choice.upToFirstOccurrenceOf ("/", false, false);
    const auto sub = choice.fromFirstOccurrenceOf ("/", false, false);

    for (auto& row : rows)
        if (row["Category"] == category && row["SubCategory"] == sub)
            return categoryAssignmentOf (row);

    return {};
}

juce::StringPairArray QLMasterCategoryLuaList::assignmentForLocalizedChoice (lua_State* L, const juce::String& choice)
{
    const auto rows = categoryRows (L);

    if (! choice.containsChar ('-'))
        return categoryAssignmentForCategory (rows, "Category_" + categoryListLanguage, choice);

    for (auto& row : rows)
        if (row["CategoryFull_" + categoryListLanguage] == choice)
            return categoryAssignmentOf (row);

    return {};
}

juce::StringPairArray QLMasterCategoryLuaList::getCatIdEntry (lua_State* L, const juce::String& catId)
{
    // Gives the first matching row as it was loaded: empty fields stay empty here and are not
    // turned into the null marker.
    for (auto& row : categoryRows (L))
        if (row["CatID"] == catId)
            return row;

    return {};
}

boost::shared_ptr<QLCFDictionary> QLMasterCategoryLuaList::dictionaryForCatID (const juce::ValueTree& catids, const juce::String& catId)
{
    if (! catids.isValid() || catId.isEmpty())
        return nullptr;

    const auto category = catids.getChildWithProperty ("name", catId);
    if (! category.isValid())
        return nullptr;

    auto fields = boost::make_shared<QLCFDictionary>();
    fields->setString (catId, "CatID");

    for (const auto& entry : category)
        if (entry.hasType ("entry") && entry["name"].toString().isNotEmpty())
            fields->setString (entry["value"].toString(), entry["name"].toString());

    return fields;
}
