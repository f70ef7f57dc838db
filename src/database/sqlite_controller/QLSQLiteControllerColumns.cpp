/*
 * Adds columns to the open library's metadata table, for localised categories, for fields that a
 * Lua template asks for and for spotting, and passes record trees on to the spot view holder. The
 * controller caches the names of columns and facet tables, so a method that has added columns then
 * empties the caches it made stale, and the next getter reads the schema again. The category and
 * iXML methods first consult those names to see what exists; addSpotColumns does not. It also
 * creates the holder that the tree methods at the end work on.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "scripting/mainstate/QLLua.h"
#include "spotting/spotlists/QLSpotViewHolder.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

namespace
{
// The strings made here are destroyed before control is back in the Lua callback, which keeps that
// frame free of destructors. quoteName doubles a backtick inside the name, so a`b becomes `a``b`
// and stays one identifier.
void addTextColumnFromLua (QLSQLiteController& controller, const char* name)
{
    if (auto db = controller.getDatabase())
        db->execute ("ALTER TABLE " + QLSQLiteController::quoteName (controller.tablePrefix + "metadata") + " ADD COLUMN "
                     + QLSQLiteController::quoteName (QLUTF8Text::toString (name)) + " TEXT");
}

// Raises Lua errors (longjmp): nothing with a destructor may live in this frame.
int createIXMLFieldCallback (lua_State* L)
{
    auto* controller = (QLSQLiteController*) lua_touserdata (L, lua_upvalueindex (1));

    if (lua_gettop (L) != 2)
        return luaL_error (L, "Invalid call. Pass the fieldname and length");

    // Null for anything but a string or a number; such a call adds no column and raises no error.
    // The text belongs to Lua and is valid while the value is on its stack.
    const char* name = lua_tostring (L, 1);

    if (controller != nullptr && name != nullptr && *name != 0)
        addTextColumnFromLua (*controller, name);

    return 0;
}
}

void QLSQLiteController::addLocalisedCategoryColumns()
{
    const juce::ScopedLock sl (controllerLock);

    // The checks below all use this one list, read before any column is added. It is null when no
    // library is open.
    auto columns = getColumnNames();

    if (database == nullptr || columns == nullptr)
        return;

    const auto addColumns = [this] (const juce::StringArray& names)
    {
        juce::StringArray statements;

        for (auto& name : names)
            statements.add ("ALTER TABLE " + quoteName (tablePrefix + "metadata") + " ADD COLUMN " + quoteName (name) + " TEXT");

        database->execute (statements.joinIntoString (";"));
    };

    // CatID decides for the pair: a table that has it is taken to have CategoryFull too.
    // UserCategory does the same for VendorCategory.
    if (! columns->contains ("CatID"))
    {
        addColumns ({ "CatID", "CategoryFull" });
        addFacetTable ("CatID");
        addFacetTable ("CategoryFull");
    }

    if (! columns->contains ("UserCategory"))
    {
        addColumns ({ "UserCategory", "VendorCategory" });
        addFacetTable ("UserCategory");
        addFacetTable ("VendorCategory");
    }

    const auto language = QLApplication::getInstance()->getLanguage();

    // These three codes use the plain columns. "de" leads to CategoryFull_de, Category_de,
    // SubCategory_de and Description_de; "en_GB" is not excepted and gets its own set as well.
    if (language.isNotEmpty() && language != "en" && language != "en_US" && language != "en_CA")
    {
        if (! columns->contains ("CategoryFull_" + language))
        {
            addColumns ({ "CategoryFull_" + language });
            addFacetTable ("CategoryFull_" + language);
        }

        if (! columns->contains ("Category_" + language))
        {
            addColumns ({ "Category_" + language, "SubCategory_" + language });
            addFacetTable ("Category_" + language);
            addFacetTable ("SubCategory_" + language);
        }

        if (! columns->contains ("Description_" + language))
            addColumns ({ "Description_" + language });
    }

    clearNameCaches();
    getColumnNames();
    getFacetTableNames();
}

juce::Result QLSQLiteController::buildIXMLFields()
{
    const juce::ScopedLock sl (controllerLock);

    auto columns = getColumnNames();

    // Having no library open counts as success, with nothing added.
    if (database == nullptr || columns == nullptr)
        return juce::Result::ok();

    if (columns->contains ("ixmlTrackLayout"))
        return juce::Result::fail ("ixml fields already exist");

    JUCE_ASSERT_MESSAGE_THREAD
    lua_State* L = QLLua::getInstance()->getLuaState();

    // The closure carries a bare pointer to this controller, so the global exists just for the
    // template call and is set to nil right after it, lest a later script reach a controller that
    // is gone.
    lua_pushlightuserdata (L, this);
    lua_pushcclosure (L, createIXMLFieldCallback, 1);
    lua_setglobal (L, "createField");

    callTemplateMethod (L, "buildIXMLFields", {}, 0);

    lua_pushnil (L);
    lua_setglobal (L, "createField");
    lua_gc (L, LUA_GCCOLLECT, 0);

    // The callback leaves the caches alone, so they are emptied here once its columns are in. It
    // makes no facet table, hence the facet names stay cached.
    storeCache (columnNamesCache, {});
    storeCache (textColumnNamesCache, {});
    return juce::Result::ok();
}

// Expects a metadata table without these columns, since SQLite refuses to add a name twice.
void QLSQLiteController::addSpotColumns()
{
    if (database == nullptr)
        return;

    const auto metadata = quoteName (tablePrefix + "metadata");

    for (auto* column : { "`UUID` TEXT", "`spotUUID` TEXT", "`_monitormatrix` TEXT", "`Pitch` real", "`SyncPoint` real",
                          "`InPoint` real", "`OutPoint` real", "`SuperNote` TEXT", "`SpottingFolderPath` TEXT" })
        database->execute ("ALTER TABLE " + metadata + " ADD COLUMN " + column);

    addFacetTable ("SpottingFolderPath");
    storeCache (columnNamesCache, {});
    storeCache (textColumnNamesCache, {});
    storeCache (facetTableNamesCache, {});
    spotItems = std::make_unique<QLSpotViewHolder>();
}

QLSpotViewHolder* QLSQLiteController::getSpotViewHolder() noexcept
{
    // Only the controller of a swapped-in folder has one; asking any other is a caller error.
    jassert (spotItems != nullptr);
    return spotItems.get();
}

// Where jassert is compiled out, a missing holder makes this and clear() do nothing, while the two
// getters below return an empty tree and a null record.
void QLSQLiteController::setTree (int recordId, const juce::ValueTree& tree)
{
    if (auto* holder = getSpotViewHolder())
        holder->setTree (recordId, tree);
}

void QLSQLiteController::clear()
{
    if (auto* holder = getSpotViewHolder())
        holder->clear();
}

juce::ValueTree QLSQLiteController::getTree (int recordId)
{
    auto* holder = getSpotViewHolder();
    return holder != nullptr ? holder->getTree (recordId) : juce::ValueTree();
}

QLDatabaseController::Record QLSQLiteController::spotItemMetadataForRecord (int recordId)
{
    auto* holder = getSpotViewHolder();
    return holder != nullptr ? holder->spotItemMetadataForRecord (recordId) : nullptr;
}
