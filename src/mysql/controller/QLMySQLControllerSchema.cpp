/*
 * Builds, extends and empties the tables of a MySQL library. The metadata table joins a fixed list
 * of columns with those a Lua template adds: the template's callbacks reach the half-built CREATE
 * statement through a pointer kept in their closure, so they are usable only while
 * buildMetadataTable runs. Facet tables come after it, because they are made only for columns the
 * controller already knows. The methods that talk to the server hold the connection's lock
 * throughout; it is re-entrant, so one of them may call another while holding it.
 */
#include "mysql/controller/QLMySQLController.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <cstring>

namespace
{
// One column that the metadata table gets whatever the template says. The definition goes into the
// SQL as it stands, while the name is quoted first, which lets a reserved word such as Index be a
// column name.
struct QLMySQLFixedColumn
{
    const char* name;
    const char* definition;
    // True for a column that is created only when the Lua table databaseOptions has allowVoting
    // set.
    bool voting;
};

// Other code relies on some of these by name: the UNIQUE key of the CREATE statement needs
// _FilePathHash, the picture index needs _PictureLink, and the recovery of interrupted writes
// finds records by _UMID. Renaming one here means changing those places too.
const QLMySQLFixedColumn qlMySQLFixedColumns[] = {
    { "Filename", "varchar(512) NOT NULL", false },
    { "Pathname", "varchar(512) NOT NULL", false },
    { "Duration", "varchar(10) NOT NULL default ''", false },
    { "CreationDate", "datetime NOT NULL default '1970-01-01 01:00:00'", false },
    { "ModificationDate", "datetime NOT NULL default '1970-01-01 01:00:00'", false },
    { "ReleaseDate", "date  default NULL", false },
    { "ChannelLayout", "varchar(70) NOT NULL default ''", false },
    { "AudioFileType", "varchar(4) NOT NULL default ''", false },
    { "FileType", "varchar(4) NOT NULL default ''", false },
    { "Channels", "TINYINT unsigned NOT NULL default '0'", false },
    { "BitDepth", "TINYINT unsigned NOT NULL default '0'", false },
    { "SampleRate", "int(5) unsigned NOT NULL default '0'", false },
    { "TotalFrames", "int(10) unsigned NOT NULL default '0'", false },
    { "Popularity", "int(10) unsigned NOT NULL default '0'", false },
    { "EntryDate", "DOUBLE NOT NULL default '0'", false },
    { "ScannedDate", "datetime NOT NULL default '1970-01-01 01:00:00'", false },
    { "TouchedDate", "DOUBLE NOT NULL default '0'", false },
    { "Volume", "varchar(100) NOT NULL default ''", false },
    { "Track", "SMALLINT unsigned", false },
    { "Index", "TINYINT unsigned", false },
    { "_Dirty", "TINYINT unsigned", false },
    { "AuditionLevel", "DOUBLE NOT NULL default '0'", false },
    { "_Time", "FLOAT unsigned", false },
    { "FilePath", "text NOT NULL", false },
    { "_FilePathHash", "varchar(62) NOT NULL", false },
    { "_AudioCRC", "varchar(32)", false },
    { "_FlatCategory", "varchar(255) NOT NULL default ''", false },
    { "_Tags", "text", false },
    { "_TrackColour", "varchar(128)", false },
    { "_UpVotes", "int(11) unsigned NOT NULL default '0'", true },
    { "_DownVotes", "int(11) unsigned NOT NULL default '0'", true },
    { "_UMID", "varchar(64) NOT NULL default ''", false },
    { "Split", "TINYINT(1) unsigned NOT NULL default '0'", false },
    { "Rating", "SMALLINT unsigned NOT NULL default '0'", false },
    { "_WaveformLink", "int(10) unsigned NOT NULL default '0'", false },
    { "_PictureLink", "int(10) unsigned NOT NULL default '0'", false },
    { "Time", "TIME", false },
};

// Each row holds the table name, its CREATE statement and the caption passed to checkError. A null
// caption means that checkError is not called for that table. The statements name their tables
// without a database, so they act on the connection's current one.
const char* const qlMySQLLibraryTables[][3] = {
    { "artwork", "CREATE TABLE `artwork` (`RecID` int(10) unsigned NOT NULL auto_increment,\t`hash` TEXT(40) NOT NULL,\tPRIMARY KEY (`RecID`),\tKEY `hashindex` (`hash`(40)),\t`Picture` MEDIUMBLOB) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", "Create Artwork" },
    { "counter", "CREATE TABLE `counter` (`counter_id` int(10) unsigned NOT NULL,\tPRIMARY KEY (`counter_id`)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", "Create Counter" },
    { "waveform", "CREATE TABLE `waveform` (`RecID` int(10) unsigned NOT NULL auto_increment,\t`FilePath` text NOT NULL,\t`WaveformLength` int(10) unsigned,\tPRIMARY KEY  (`RecID`),\t`WaveformData` MEDIUMBLOB,\t`WaveformRep` MEDIUMBLOB,\t`SpectroRep` MEDIUMBLOB) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci MAX_ROWS=4200000000;", "Create Waveform table" },
    { "multitags", "CREATE TABLE `multitags` (`RecID` int(10) unsigned NOT NULL auto_increment,\t`tag_name` varchar(128) NOT NULL,\t`tag_type` varchar(128) NOT NULL,\tPRIMARY KEY  (`RecID`),\tKEY(`tag_name`),\tKEY(`tag_type`)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", nullptr },
    { "multitagshash", "CREATE TABLE `multitagshash` (`RecID` int(10) unsigned NOT NULL auto_increment,\t`id` INTEGER unsigned,\t`ids` INTEGER unsigned,\tPRIMARY KEY  (`RecID`),\tKEY(`id`),\tKEY(`ids`)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", nullptr },
    { "playlists", "CREATE TABLE `playlists` (`RecID` int(10) unsigned NOT NULL auto_increment,\tPRIMARY KEY (`RecID`),\t`playlistName` VARCHAR(62) NOT NULL default '') ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", "Playlist table" },
    { "links", "CREATE TABLE `links` (`playlistNameRecID` int(10) unsigned NOT NULL,\t`metadataRecID` int(10) unsigned NOT NULL) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;", "Playlist links table" },
    { "schema", "CREATE TABLE `schema` (`schema` VARCHAR(30) NOT NULL default '',\t`version` TINYINT unsigned,\t`version_min` TINYINT unsigned,\t`UMID` varchar(128) NOT NULL,\t`ql_version` VARCHAR(255),\t`display_name` VARCHAR(255)) ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci MAX_ROWS=1;", nullptr },
};

// The template callbacks raise Lua errors, which unwind with longjmp: no C++ object with a
// destructor may be alive in their frames when luaL_error runs, so the texts are built in
// these helpers.
void qlMySQLAppendColumn (juce::String& statement, const char* name, const char* definition, bool notNull)
{
    // The comma comes first, so the statement must already end in a complete column. Definitions
    // are spliced in unquoted and must be valid SQL.
    statement << "," << QLMySQLController::quoteName (QLUTF8Text::toString (name)) << " " << definition;

    if (notNull)
        statement << " NOT NULL";
}

void qlMySQLAppendSizedColumn (juce::String& statement, const char* name, lua_Number length, bool notNull)
{
    // The fraction is cut off before the choice is made: 40.9 gives varchar(40), and 0 gives TEXT.
    const auto size = (int) length;
    const auto definition = size == 0 ? juce::String ("TEXT") : "varchar(" + juce::String (size) + ")";
    qlMySQLAppendColumn (statement, name, definition.toRawUTF8(), notNull);
}

/** createField (name, length), or createField (name) as a local library's templates call it:
    a text column without a length, as the local library makes it, so that one template makes
    the same fields in both kinds of library. */
int qlMySQLCreateField (lua_State* L)
{
    // The upvalue is the address of a string local to buildMetadataTable. Lua neither owns it nor
    // keeps it alive.
    auto* statement = (juce::String*) lua_touserdata (L, lua_upvalueindex (1));
    const int arguments = lua_gettop (L);

    // Lua's tests accept what can be converted: a number passes as a name and the string "40" as a
    // length. They must come before lua_tostring, which returns null for other types and would
    // make the read of *name below invalid.
    if (arguments < 1 || arguments > 2 || ! lua_isstring (L, 1) || (arguments == 2 && ! lua_isnumber (L, 2)))
        return luaL_error (L, "Invalid call. Pass the fieldname and length");

    const char* name = lua_tostring (L, 1);

    // A blank name is passed over silently here, whereas createDBField raises an error for it.
    if (statement != nullptr && *name != 0)
        qlMySQLAppendSizedColumn (*statement, name, arguments == 2 ? lua_tonumber (L, 2) : 0, false);

    return 0;
}

// createDBField takes one table with name, nullable, type and length. A type decides the column
// alone and length is then not read; without a type, length is required. For example { name =
// "Take", type = "integer", nullable = false } appends an integer NOT NULL column, and { name =
// "Note", length = 0 } a TEXT column that may be null.
int qlMySQLCreateDBField (lua_State* L)
{
    auto* statement = (juce::String*) lua_touserdata (L, lua_upvalueindex (1));

    if (lua_gettop (L) != 1 || ! lua_istable (L, 1))
        return luaL_error (L, "Invalid call. Pass the field description");

    lua_getfield (L, 1, "name");
    if (! lua_isstring (L, -1))
        return luaL_error (L, "missing name descriptor");

    const char* name = lua_tostring (L, -1);
    if (*name == 0)
        return luaL_error (L, "blank name");

    lua_getfield (L, 1, "nullable");
    // Only an explicit false makes the column NOT NULL. A missing entry, or a value that is not a
    // boolean such as 0, leaves it nullable.
    const bool notNull = lua_isboolean (L, -1) && ! lua_toboolean (L, -1);

    lua_getfield (L, 1, "type");
    if (! lua_isnil (L, -1))
    {
        // A type that is not a string becomes "" here, matches none of the names below and so ends
        // in the error.
        const char* type = lua_isstring (L, -1) ? lua_tostring (L, -1) : "";
        const char* definition = nullptr;

        if (std::strcmp (type, "datetime") == 0)      definition = "datetime";
        else if (std::strcmp (type, "integer") == 0)  definition = "integer";
        else if (std::strcmp (type, "real") == 0)     definition = "float";

        // An unknown type appends nothing, so its NOT NULL would land on the previous column.
        if (definition == nullptr)
            return luaL_error (L, "invalid type descriptor");

        if (statement != nullptr)
            qlMySQLAppendColumn (*statement, name, definition, notNull);

        // The stack is cleared only after the column is appended: name points into a string owned
        // by Lua, which is sure to stay valid only while its value is on the stack.
        lua_settop (L, 0);
        return 0;
    }

    lua_getfield (L, 1, "length");
    if (! lua_isnumber (L, -1))
        return luaL_error (L, "missing length descriptor");

    if (statement != nullptr)
        qlMySQLAppendSizedColumn (*statement, name, lua_tonumber (L, -1), notNull);

    lua_settop (L, 0);
    return 0;
}

void qlMySQLCreateFacet (QLMySQLController& controller, const char* name, lua_Number length)
{
    controller.createFacetTable (QLUTF8Text::toString (name), (int) length);
}

// Unlike the two callbacks above, this one carries the controller as its upvalue and makes a table
// at once instead of adding to a statement. A blank name or a length of 0 or less does nothing.
int qlMySQLCreateNormaledField (lua_State* L)
{
    auto* controller = (QLMySQLController*) lua_touserdata (L, lua_upvalueindex (1));

    if (lua_gettop (L) != 2 || ! lua_isstring (L, 1) || ! lua_isnumber (L, 2))
        return luaL_error (L, "Invalid call. Pass the field and length");

    const char* name = lua_tostring (L, 1);
    const lua_Number length = lua_tonumber (L, 2);

    if (controller != nullptr && *name != 0 && length > 0)
        qlMySQLCreateFacet (*controller, name, length);

    return 0;
}

// Makes the function a Lua global with one pointer bound to it, and leaves the stack as it was.
// Only the address is stored, so whatever it points to must outlive the last call through that
// global.
void qlMySQLRegister (lua_State* L, const char* name, lua_CFunction function, void* upvalue)
{
    lua_pushlightuserdata (L, upvalue);
    lua_pushcclosure (L, function, 1);
    lua_setglobal (L, name);
}

}

// Drops the status that callTemplateMethod returns. Callers that must know whether the method ran,
// as for getIndexes, call the SQLite controller's version directly.
void QLMySQLController::runTemplateMethod (lua_State* L, const char* method, const juce::String& templateName, int results)
{
    QLSQLiteController::callTemplateMethod (L, method, templateName, results);
}

// The order is fixed: the template adds its columns, the table is created, its column names are
// loaded, and only then are facets and localised columns made. The connection stays locked while
// the template's Lua code runs.
void QLMySQLController::buildMetadataTable (const juce::String& templateName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (databaseName.isNotEmpty());

    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    lua_State* L = QLLua::getInstance()->getLuaState();
    lua_settop (L, 0);

    // Voting stays off when databaseOptions is missing or allowVoting is nil or false. In Lua any
    // other value counts as true, even 0.
    bool voting = false;
    lua_getglobal (L, "databaseOptions");
    if (lua_istable (L, -1))
    {
        lua_getfield (L, -1, "allowVoting");
        voting = lua_toboolean (L, -1) != 0;
    }
    lua_settop (L, 0);

    // The commas must meet exactly: this text ends in one, the fixed columns are joined without
    // one at the end, and each template column and key brings its own in front. With fixed columns
    // A and B and a template column C the list reads RecID,A,B,C,PRIMARY KEY. If the table already
    // exists the server leaves it as it is, columns included.
    juce::String statement ("CREATE TABLE if not exists " + qualified ("metadata") + " ( `RecID` int(10) unsigned NOT NULL auto_increment,");
    juce::StringArray columns;
    for (const auto& column : qlMySQLFixedColumns)
        if (voting || ! column.voting)
            columns.add (quoteName (column.name) + " " + column.definition);
    statement << columns.joinIntoString (",");

    qlMySQLRegister (L, "createField", qlMySQLCreateField, &statement);
    qlMySQLRegister (L, "createDBField", qlMySQLCreateDBField, &statement);
    runTemplateMethod (L, "buildTable", templateName, 0);
    lua_settop (L, 0);

    // The unique key admits one record per path hash; a plain insert of a second row with the same
    // hash is refused.
    statement << ",PRIMARY KEY(`RecID`)" << ",UNIQUE (`_FilePathHash`)" << ")ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;";
    connection->execute (statement);
    checkError (statement);
    // ensurePictureLinkIndex looks for this same index name, so the two must stay alike. The
    // result is not looked at: a table that already has the index refuses a second one of that
    // name.
    connection->execute ("ALTER TABLE " + qualified ("metadata") + " ADD INDEX `_PictureLinkindex` (`_PictureLink`)");

    // The stack top is read as the list of index columns only if the call returned 0.
    if (QLSQLiteController::callTemplateMethod (L, "getIndexes", templateName, 1) == 0)
    {
        juce::StringArray indexes;
        jassert (lua_istable (L, -1));

        if (lua_istable (L, -1))
        {
            // Lua lists count from 1 and the first nil ends the walk, so entries after a gap are
            // not seen. Each value is popped again, so that index -1 is the list itself on the
            // next round.
            for (int i = 1;; ++i)
            {
                lua_rawgeti (L, -1, i);
                if (lua_isnil (L, -1))
                {
                    lua_pop (L, 1);
                    break;
                }

                jassert (lua_type (L, -1) == LUA_TSTRING);
                // lua_type is stricter than lua_isstring: a number in the list is skipped instead
                // of being converted to text.
                if (lua_type (L, -1) == LUA_TSTRING)
                    indexes.add (QLUTF8Text::toString (lua_tostring (L, -1)));
                lua_pop (L, 1);
            }
        }

        indexes.removeEmptyStrings();
        if (! indexes.isEmpty())
        {
            loadColumnNames();
            rebuildSearchIndex (indexes);
        }
    }
    lua_settop (L, 0);

    // Registered only now, because the facets it creates need the finished table and the column
    // names loaded on the next line.
    qlMySQLRegister (L, "createNormaledField", qlMySQLCreateNormaledField, this);
    loadColumnNames();
    loadTextColumns();
    runTemplateMethod (L, "buildNormaledTables", templateName, 0);
    lua_settop (L, 0);

    auto app = QLApplication::getInstance();
    const auto language = app->getLanguage();
    if (language.isNotEmpty() && language != "en" && app->getBoolPreference ("enableLang", false))
        addLocalisedCategoryColumns();

    // Two of these closures hold the address of the local statement, which is gone once this
    // method returns. Clearing the globals keeps a later script from calling them with a dangling
    // pointer.
    for (auto* global : { "createField", "createDBField", "createNormaledField" })
    {
        lua_pushnil (L);
        lua_setglobal (L, global);
    }
}

// Expects the metadata table to exist, since the first step alters it. The tables in the list are
// dropped and made anew, so calling this on a filled library loses their contents.
void QLMySQLController::createLibraryTables()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    if (QLApplication::getInstance()->getBoolPreference ("createBext", true))
        connection->execute ("ALTER TABLE " + qualified ("metadata") + " ADD `BWDescription` VARCHAR(255) NOT NULL default '',"
                             "ADD `BWOriginator` VARCHAR(62) NOT NULL default '',ADD `BWOriginatorRef` VARCHAR(62) NOT NULL default '',"
                             "ADD `BWTimeStamp` BIGINT(20) unsigned default 0,ADD `BWTime` VARCHAR(8) NOT NULL default '',"
                             "ADD `BWDate` VARCHAR(10) NOT NULL default '';");

    for (const auto& table : qlMySQLLibraryTables)
    {
        connection->execute ("DROP TABLE IF EXISTS " + quoteName (table[0]));
        connection->execute (table[1]);

        // Gives the counter table its one row, starting at 0.
        if (std::strcmp (table[0], "counter") == 0)
            connection->execute ("INSERT INTO `counter` (`counter_id`) values(0)");

        if (table[2] != nullptr)
            checkError (table[2]);
    }
}

// Can be run again on the same library: each group of columns is added only if its first column is
// missing. Relies on columnNames having been loaded beforehand.
void QLMySQLController::addLocalisedCategoryColumns()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // Database and column names are spliced in quoted, after the rest of the text is fixed:
    // a name holding "#", "@" or "$" stays that name.
    const auto table = qualified ("metadata");
    const auto language = QLApplication::getInstance()->getLanguage();
    auto add = [] (const juce::String& column, const char* type) { return " ADD COLUMN " + quoteName (column) + " " + type; };

    // The facet tables below are made only for known columns: each ALTER's columns join the
    // list before their facets are asked for.
    auto alter = [this, &connection] (const juce::String& sql)
    {
        // The column list is read again only when the ALTER succeeded. After a failure the new
        // columns stay unknown, so no facet tables are made for them.
        if (connection->execute (sql) == 0)
        {
            columnNames.clear();
            loadColumnNames();
        }
    };

    // Both columns come from one ALTER, so the presence of CatID stands for the pair. The groups
    // below work the same way.
    if (! columnNames.contains ("CatID"))
    {
        alter ("ALTER TABLE " + table + add ("CatID", "varchar(12)") + "," + add ("CategoryFull", "varchar(256)"));
        createFacetTable ("CatID", 12);
        createFacetTable ("CategoryFull", 256);
    }

    if (! columnNames.contains ("UserCategory"))
    {
        alter ("ALTER TABLE " + table + add ("UserCategory", "varchar(256)") + "," + add ("VendorCategory", "varchar(256)"));
        createFacetTable ("UserCategory", 256);
        createFacetTable ("VendorCategory", 256);
    }

    // With "de" all the groups are added, such as CategoryFull_de. With "en_US" buildMetadataTable
    // still calls this method, but the library gets only the two groups above; with "en" it does
    // not call it at all.
    if (language.isNotEmpty() && language != "en" && language != "en_US" && language != "en_CA")
    {
        if (! columnNames.contains ("CategoryFull_" + language))
        {
            alter ("ALTER TABLE " + table + add ("CategoryFull_" + language, "varchar(256)"));
            createFacetTable ("CategoryFull_" + language, 256);
        }

        if (! columnNames.contains ("Category_" + language))
        {
            alter ("ALTER TABLE " + table + add ("Category_" + language, "varchar(256)") + "," + add ("SubCategory_" + language, "varchar(256)"));
            createFacetTable ("Category_" + language, 256);
            createFacetTable ("SubCategory_" + language, 256);
        }

        // Descriptions get a column but no facet table.
        if (! columnNames.contains ("Description_" + language))
            alter ("ALTER TABLE " + table + add ("Description_" + language, "varchar(1024)"));
    }

    // Clears what the controller remembers of the library and reads the names back from the
    // server, so that the new columns and facets are seen from here on.
    databaseCache->clear();
    columnNames.clear();
    facetNames.clear();
    loadColumnNames();
    loadFacetNames();
}

// Only the server's table changes here; columnNames is not refreshed, so code that tests it needs
// loadColumnNames first.
void QLMySQLController::addTextColumn (const juce::String& column)
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    connection->execute ("ALTER TABLE " + qualified ("metadata") + " ADD COLUMN " + quoteName (column) + " varchar(1024)");
}

// Adds the picture index to a library that lacks it. Both the lookup and the CREATE work on the
// connection's current database, not on databaseName, which appears only in the log.
void QLMySQLController::ensurePictureLinkIndex()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);

    // The server lists one row per column of an index, so this single-column index counts 1 when
    // present and 0 when missing. If the query fails, nothing is created.
    auto statement = run ("select count(*) as indexcount from information_schema.statistics where table_name = 'metadata' "
                          "and index_name = '_PictureLinkindex' and table_schema = database()");
    if (statement == nullptr)
        return;

    if (auto row = statement->fetchRowDictionary (true))
        if (row->getInt ("indexcount") == 0)
        {
            // The server rebuilds the whole table for a new index: on a large library that is
            // minutes of its work before the one answer, which the read bound must not end as a
            // lost link (and a selection that starts it all over).
            const MySQLConnection::MaintenanceScope maintenance (*connection);
            if (connection->execute ("create index _PictureLinkindex on `metadata` (_PictureLink)") == 0)
                juce::Logger::writeToLog ("MySQL: the picture links of " + databaseName + " are indexed");
        }
}

// The unique key on md_recid and user_id allows one vote per user and record: if user 7 has voted
// on record 12, another plain insert for that pair is refused. Rows with a null in either column
// are exempt, as MySQL does not treat nulls as equal.
void QLMySQLController::createVotesTable()
{
    auto connection = getConnection();
    const juce::ScopedLock sl (connection->lock);
    connection->execute ("CREATE TABLE if not exists " + qualified ("votes") + " (`id` int NOT NULL AUTO_INCREMENT,\t`timestamp` int UNSIGNED NOT NULL,"
                         "\t`md_recid` int UNSIGNED,\t`user_id` int ,\t`vote` tinyint,\tPRIMARY KEY (`id`),\tINDEX `mdindex` (`md_recid`),"
                         "\tINDEX `userindex` (`user_id`),\tINDEX `voteindex` (`vote`),\tINDEX `stampindex` (`timestamp`),"
                         "\tUNIQUE `usermdindex` (`md_recid`, `user_id`) )ENGINE=MyISAM CHARACTER SET=utf8mb4 COLLATE=utf8mb4_general_ci;");
}

QLDatabaseController::SharedStrings QLMySQLController::getMBTableNames()
{
    auto connection = getConnection();
    jassert (databaseName.isNotEmpty() && connection->isConnected());

    const juce::ScopedLock sl (connection->lock);
    // A failed query and an empty answer both come back as null, so a caller that gets a list can
    // count on at least one name.
    auto tables = readColumn ("show tables from " + quoteName (databaseName) + " like 'MB_%'");
    return tables != nullptr && ! tables->isEmpty() ? tables : nullptr;
}

// Empties the library but keeps its tables and columns, then tells the listeners.
void QLMySQLController::clearLibrary()
{
    auto connection = getConnection();
    jassert (databaseName.isNotEmpty());
    // The assertion above is active only in debug builds; this return is what stops a release
    // build from sending deletes without a database name.
    if (databaseName.isEmpty())
        return;

    const juce::ScopedLock sl (connection->lock);

    connection->execute ("DELETE quick from " + qualified ("metadata"));
    checkError ("Delete all records");
    // DELETE QUICK leaves gaps in a MyISAM table and its index; this rebuilds them.
    connection->execute ("OPTIMIZE TABLE " + qualified ("metadata"));
    checkError ("Optimize Records");
    // Must follow the delete: the server does not set the counter below the highest RecID still in
    // the table. The next record then gets RecID 1. The truncated tables below start their
    // numbering again by themselves.
    connection->execute ("ALTER TABLE " + qualified ("metadata") + " AUTO_INCREMENT = 1");

    for (auto* table : { "artwork", "playlists", "links", "multitagshash", "multitags" })
        connection->execute ("TRUNCATE table " + qualified (table));

    // Each facet has its own table, named rdb_ plus the facet's name. facetNames must therefore be
    // loaded, or the values of the deleted records stay behind.
    for (const auto& facet : facetNames)
        connection->execute ("TRUNCATE table " + qualified ("rdb_" + facet));

    if (hasVoteColumns())
        connection->execute ("TRUNCATE table " + qualified ("votes"));

    // Comes last, so that whoever reacts by reading the library finds it already emptied.
    postResultsChanged (true);

    if (changeLoggingEnabled)
        allRecordsDeleted();
}
