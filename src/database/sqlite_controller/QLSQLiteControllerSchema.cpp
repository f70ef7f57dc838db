/*
 * Creates the tables of a new library, with columns and facets partly decided by a Lua template.
 * createSchema starts from a fixed column list, lets the template's buildTable append columns
 * through callbacks that hold a pointer to the statement text, then executes it and adds indexes,
 * facet tables and the remaining tables. The template's functions are reached through the global
 * databaseOptions table by callTemplateMethod. The Lua state is shared, so the code empties its
 * stack between steps and removes the callbacks once the template is done.
 */
#include "database/sqlite_controller/QLSQLiteController.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <lua.hpp>

namespace
{
// The "#" marks are replaced by the table prefix. The text is left open on purpose: template
// columns and bwColumns are appended to it before createSchema adds the closing parenthesis.
const char* const fixedColumns =
    "CREATE TABLE IF NOT EXISTS `#metadata` (`recid` integer primary key,"
    "`Filename` text,`Pathname` text,`Duration` text,`CreationDate` date,`ModificationDate` date,"
    "`ReleaseDate` date,`ChannelLayout` text,`AudioFileType` text,`Channels` integer,`BitDepth` integer,"
    "`SampleRate` integer,`TotalFrames` integer,`Popularity` integer,`EntryDate` real,`ScannedDate` integer,"
    "`TouchedDate` integer,`Volume` text,`Track` integer,`Index` integer,`_Dirty` integer default 0,"
    "`_Time` real,`Rating` integer default 0,`AuditionLevel` real default 0,`FilePath` text,"
    "`_FilePathHash` text,`_Tags` text,`_TrackColour` text,`_PictureLink` integer,"
    "`_WaveformLink` integer default 0,`_id` text,`_UpVotes` integer  default '0',"
    "`_DownVotes` integer  default '0',`_AudioCRC` text,`_UMID` text";

const char* const bwColumns =
    ", `BWDescription` text, `BWOriginator` text, `BWOriginatorRef` text,`BWTimeStamp` integer,`BWTime` text,`BWDate` text";

// Executed in this order, so each table comes before the indexes on it. artwork and waveform carry
// no "#", so their names are the same whatever the prefix is, and getMetadataForRecID queries
// artwork by that bare name.
const char* const tableStatements[] = {
    "CREATE INDEX IF NOT EXISTS  `#PictureLinkIndex` ON `#metadata` (`_PictureLink`)",
    "CREATE INDEX IF NOT EXISTS  `#SortIndex` ON `#metadata` (`ReleaseDate` DESC, `Volume` DESC, `Track` ASC)",
    "CREATE TABLE if not exists `#lists` (`id` integer primary key AUTOINCREMENT,`name` TEXT NOT NULL, `ids` BLOB, `creationdate` datetime,`userdata` BLOB)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `listnameindex` ON `#lists` (`name`)",
    "CREATE TABLE IF NOT EXISTS `#tags` (`recid` integer primary key,`tag_name` text, `tag_type` TEXT )",
    "CREATE INDEX IF NOT EXISTS `#tagsindex` ON `#tags` (`tag_name`,`tag_type`)",
    "CREATE TABLE IF NOT EXISTS `#tagshash` (`recid` integer primary key, `id` integer, `ids` integer)",
    "CREATE INDEX IF NOT EXISTS `#hashidindex` ON `#tagshash` (`id`)",
    "CREATE INDEX IF NOT EXISTS `#hashidsindex` ON `#tagshash` (`ids`)",
    "CREATE TABLE IF NOT EXISTS `artwork` (`recid` integer primary key,`hash` text,`Picture` blob)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `arthashIndex` ON `artwork` (`hash`)",
    "CREATE TABLE IF NOT EXISTS `waveform` (`recid` integer primary key,`FilePath` text NOT NULL, `hash` TEXT, `created_at` datetime, `updated_at` datetime, `refcount` integer default 0, `waveformrep` blob)",
    "CREATE UNIQUE INDEX IF NOT EXISTS `wavehashIndex` ON `waveform` (`hash`)",
    "CREATE TABLE IF NOT EXISTS `#playlists` (`recid` integer primary key AUTOINCREMENT, `playlistName` TEXT)",
    "CREATE TABLE IF NOT EXISTS `#links` (`playlistNameRecID` integer not null, `metadataRecID` integer not null)",
    "CREATE TABLE IF NOT EXISTS `#schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)"
};

juce::String luaText (lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring (L, index, &length);
    return text != nullptr ? QLUTF8Text::toString (text, (int) length) : juce::String();
}

// The callbacks raise Lua errors, which unwind with longjmp: no C++ object with a destructor
// may be alive in their frame when luaL_error runs, so each builds its text in a helper.
void appendColumn (juce::String& statement, const char* name, const char* type, bool notNull)
{
    // Starts with a comma because the text already ends in a complete column definition. Each
    // addition must leave it that way for the next one.
    statement << "," << QLSQLiteController::quoteName (QLUTF8Text::toString (name)) << " " << type;

    if (notNull)
        statement << " NOT NULL";
}

// Lua function createField(name), which adds a text column. The statement text is reached through
// the closure's first upvalue. A missing or empty name is ignored, whereas createDBField raises an
// error for it.
int createFieldCallback (lua_State* L)
{
    auto* statement = (juce::String*) lua_touserdata (L, lua_upvalueindex (1));
    const char* name = lua_tostring (L, 1);

    if (statement != nullptr && name != nullptr && *name != 0)
        appendColumn (*statement, name, "text", false);

    return 0;
}

// Lua function createDBField, which takes a table with name, type and nullable. Types other than
// datetime, integer and real, or none at all, become text.
int createDBFieldCallback (lua_State* L)
{
    auto* statement = (juce::String*) lua_touserdata (L, lua_upvalueindex (1));

    if (! lua_istable (L, 1))
        return luaL_error (L, "Invalid call. Pass the field description");

    lua_getfield (L, 1, "name");

    if (! lua_isstring (L, -1))
        return luaL_error (L, "missing name descriptor");

    // The pointer belongs to Lua and is good as long as the string stays on the stack. The stack
    // is therefore cleared only after appendColumn has used the name.
    const char* name = lua_tostring (L, -1);

    if (*name == 0)
        return luaL_error (L, "blank name");

    lua_getfield (L, 1, "type");
    const char* type = lua_isstring (L, -1) ? lua_tostring (L, -1) : nullptr;
    const char* columnType = "text";

    if (type != nullptr)
    {
        if (std::strcmp (type, "datetime") == 0)      columnType = "datetime";
        else if (std::strcmp (type, "integer") == 0)  columnType = "integer";
        else if (std::strcmp (type, "real") == 0)     columnType = "real";
    }

    lua_getfield (L, 1, "nullable");
    // Only an explicit false makes the column NOT NULL. A missing nullable is nil, which
    // lua_toboolean alone would also report as false.
    const bool notNull = lua_isboolean (L, -1) && ! lua_toboolean (L, -1);

    if (statement != nullptr)
        appendColumn (*statement, name, columnType, notNull);

    lua_settop (L, 0);
    return 0;
}

void addFacetFromLua (QLSQLiteController& controller, const char* name)
{
    controller.addFacetTable (QLUTF8Text::toString (name));
}

// Lua function createNormaledField(field, length), which creates a facet table through the
// controller. The length has to be given and be a number, but it has no effect on the table.
int createNormaledFieldCallback (lua_State* L)
{
    auto* controller = (QLSQLiteController*) lua_touserdata (L, lua_upvalueindex (1));

    if (lua_gettop (L) != 2)
        return luaL_error (L, "Invalid call. Pass the field and length");

    const char* name = luaL_checkstring (L, 1);
    const lua_Number length = luaL_checknumber (L, 2);
    jassert (length > 0);
    juce::ignoreUnused (length);

    if (controller != nullptr && *name != 0)
        addFacetFromLua (*controller, name);

    return 0;
}

void registerClosure (lua_State* L, const char* name, lua_CFunction function, void* upvalue)
{
    // Light userdata is a bare pointer that Lua neither owns nor keeps alive, so the object must
    // exist for as long as the global can be called.
    lua_pushlightuserdata (L, upvalue);
    lua_pushcclosure (L, function, 1);
    lua_setglobal (L, name);
}

/** The string elements of the array at the index, in order up to the first nil; others skipped. */
juce::StringArray stringsOfArray (lua_State* L, int index)
{
    juce::StringArray strings;

    for (int i = 1;; ++i)
    {
        // Each round pops what it pushed, so the array is on top again for the next one. That is
        // what allows callers to pass -1 as the index.
        lua_rawgeti (L, index, i);

        if (lua_isnil (L, -1))
        {
            lua_pop (L, 1);
            return strings;
        }

        if (lua_type (L, -1) == LUA_TSTRING)
            strings.add (luaText (L, -1));

        lua_pop (L, 1);
    }
}

void logLuaFailure (lua_State* L)
{
    juce::Logger::writeToLog ("[ ERROR ]1:" + luaText (L, -1));
    jassertfalse;
    // Takes the error message off the stack, so callers must not pop it again.
    lua_pop (L, 1);
}
}

// Calls a function of databaseOptions with the table itself as first argument, as
// databaseOptions:method(name) would in Lua. Returns 0 with the results left on the stack, or 1
// with the failure logged and nothing left there.
int QLSQLiteController::callTemplateMethod (lua_State* L, const char* method, const juce::String& name, int results)
{
    lua_getglobal (L, "databaseOptions");

    if (! lua_istable (L, -1))
    {
        lua_pop (L, 1);
        juce::Logger::writeToLog ("[ ERROR ]1:databaseOptions is not a table");
        jassertfalse;
        return 1;
    }

    lua_getfield (L, -1, method);
    lua_pushvalue (L, -2);
    int arguments = 1;

    if (name.isNotEmpty())
    {
        lua_pushstring (L, name.toRawUTF8());
        arguments = 2;
    }

    const int outcome = lua_pcall (L, arguments, results, 0);
    // Removes databaseOptions from beneath whatever the call left. With one result, or with an
    // error message, it is at -2; with no results it is at -1.
    lua_remove (L, -(outcome == 0 ? results : 1) - 1);   // databaseOptions

    if (outcome != 0)
    {
        logLuaFailure (L);
        return 1;
    }

    return 0;
}

// Returns the name if the template exists, or otherwise the first template that Lua's traversal
// yields, whose order is not defined. The result is empty if there is none with a string key. If
// databaseOptions or its templates are not tables, the name is returned unchecked. Clears the
// whole Lua stack.
juce::String QLSQLiteController::resolveTemplateName (lua_State* L, const juce::String& name)
{
    juce::String resolved (name);
    lua_getglobal (L, "databaseOptions");

    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "templates");

        if (lua_istable (L, -1))
        {
            lua_getfield (L, -1, name.toRawUTF8());

            if (lua_isnil (L, -1))
            {
                juce::Logger::writeToLog ("Template not Found:" + name);
                resolved.clear();
                // A nil key starts the traversal. The stack now holds the templates table, the nil
                // from the failed lookup and this key, which puts the table at -3. One step is
                // enough; popping the value leaves the key, which is the template's name.
                lua_pushnil (L);

                if (lua_next (L, -3) != 0)
                {
                    lua_pop (L, 1);
                    resolved = lua_type (L, -1) == LUA_TSTRING ? luaText (L, -1) : juce::String();
                }

                juce::Logger::writeToLog ("Using Template:" + resolved);
            }
        }
    }

    lua_settop (L, 0);
    return resolved;
}

// Builds the schema in dependent steps: the metadata table must exist before its indexes and
// before facet tables add link columns to it. Must run on the message thread. The name "min" gives
// the fixed and BW columns without calling a template, and an empty one takes the field types and
// facet fields from databaseOptions.
void QLSQLiteController::createSchema (const juce::String& templateName)
{
    if (database == nullptr)
        return;

    juce::String statement (withPrefix (fixedColumns));

    JUCE_ASSERT_MESSAGE_THREAD
    lua_State* L = QLLua::getInstance()->getLuaState();

    try
    {
        lua_settop (L, 0);
        const auto name = resolveTemplateName (L, templateName);
        const bool usesTemplate = name.isNotEmpty() && name != "min";

        if (usesTemplate)
        {
            // Both closures point to the local statement text, so buildTable can append to it
            // while it runs. They are removed from Lua further down, before the text goes out of
            // scope.
            registerClosure (L, "createField", createFieldCallback, &statement);
            registerClosure (L, "createDBField", createDBFieldCallback, &statement);
            callTemplateMethod (L, "buildTable", name, 0);
            lua_settop (L, 0);
        }
        else if (name.isEmpty())
        {
            lua_getglobal (L, "databaseOptions");

            if (lua_istable (L, -1))
            {
                lua_getfield (L, -1, "FieldTable");

                if (lua_istable (L, -1))
                {
                    lua_pushnil (L);

                    while (lua_next (L, -2) != 0)
                    {
                        // Checking the key's type first also protects the loop: luaText would turn
                        // a number key into a string in place, and lua_next would then lose its
                        // position.
                        if (lua_type (L, -2) == LUA_TSTRING)
                            fieldTypes.set (luaText (L, -2), (int) lua_tointeger (L, -1));

                        lua_pop (L, 1);
                    }
                }

                // Takes FieldTable off, so that databaseOptions is on top again for the next
                // field.
                lua_pop (L, 1);
                lua_getfield (L, -1, "RDB");

                if (lua_istable (L, -1))
                    rdbFields.addArray (stringsOfArray (L, -1));
            }

            lua_settop (L, 0);
        }

        statement << bwColumns << ")";
        database->execute (statement);
        database->execute (withPrefix ("CREATE INDEX `#filePathindex` ON `#metadata` (`FilePath`)"));
        // Serves findRecIDByFilePath and findRecIDsByFilePaths, as the UMID index below serves
        // recIDForUMID.
        database->execute (withPrefix ("CREATE INDEX `#filePathHashindex` ON `#metadata` (`_FilePathHash`)"));
        database->execute (withPrefix ("CREATE INDEX `#umidindex` ON `#metadata` (`_UMID`)"));
        // Names cached before the table existed are outdated, and the steps below need the new
        // columns.
        clearNameCaches();

        if (usesTemplate)
        {
            lua_settop (L, 0);

            if (callTemplateMethod (L, "getIndexes", name, 1) == 0)
            {
                juce::StringArray indexes;
                jassert (lua_istable (L, -1));

                if (lua_istable (L, -1))
                    indexes = stringsOfArray (L, -1);

                indexes.removeEmptyStrings();

                if (! indexes.isEmpty())
                    rebuildSearchIndex (indexes);
            }

            lua_settop (L, 0);
            // Has to wait until the metadata table exists, since each facet adds a link column to
            // it with ALTER TABLE.
            registerClosure (L, "createNormaledField", createNormaledFieldCallback, this);
            callTemplateMethod (L, "buildNormaledTables", name, 0);
            lua_settop (L, 0);

            auto app = QLApplication::getInstance();
            const auto language = app->getLanguage();

            if (language.isNotEmpty() && language != "en" && app->getBoolPreference ("enableLang", false))
                addLocalisedCategoryColumns();

            for (auto* global : { "createField", "createDBField", "createNormaledField" })
            {
                // The closures hold the address of a local variable and of this controller. Left
                // in the shared Lua state, a later call would write through a pointer to something
                // that is gone.
                lua_pushnil (L);
                lua_setglobal (L, global);
            }
        }

        for (auto* text : tableStatements)
            database->execute (withPrefix (text));

        // The facet tables have added columns since the last clearing.
        clearNameCaches();
        getDatabaseUUID();
    }
    catch (...)
    {
        jassertfalse;
    }

    lua_settop (L, 0);
}

// Creates the value table of a facet and the link to it. With prefix "x_", the field Volume gets
// the table x_rdb_Volume and the metadata column _VolumeLink. changeFilePath and updateRow build
// the same names themselves, so the pattern must not change in one place alone.
void QLSQLiteController::addFacetTable (const juce::String& field)
{
    if (database == nullptr || field.isEmpty())
        return;

    const auto link = quoteName ("_" + field + "Link");
    const auto facetTable = quoteName (tablePrefix + "rdb_" + field);
    const auto metadata = quoteName (tablePrefix + "metadata");

    database->execute ("CREATE TABLE  " + facetTable + " (`recid` integer primary key," + quoteName (field)
                       + " text UNIQUE,`weighting` INTEGER NOT NULL default 0 )");
    // The column has to be added before the index on it can be created.
    database->execute ("ALTER TABLE " + metadata + " ADD COLUMN " + link + " integer ");
    database->execute ("CREATE INDEX " + quoteName (tablePrefix + field + "linkindex") + " ON " + metadata + "(" + link + ")");
    database->execute ("CREATE UNIQUE INDEX " + quoteName (tablePrefix + field + "rdbindex") + " ON " + facetTable + "(" + quoteName (field) + ")");
}
