/*
 * Drives the process log through its C++ interface and through the Lua globals, then reads the
 * SQLite file back over a separate connection. rowsOf turns each row into its cells joined by "|",
 * so a whole query compares with one string array. One logger is shared by everybody who asks for
 * it, and letting go of the last reference closes it. For that reason several tests hold it in an
 * inner block and query the file after the block, while others query it with the logger still
 * open.
 */
#include "QLTestSupport.h"

#include "scripting/stores/LuaProcessLoggerFunctions.h"
#include "scripting/stores/QLLuaProcessLogger.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace
{
// Opens a connection of its own on each call, so it checks what has reached the database and not
// what the logger holds in memory.
juce::StringArray rowsOf (const juce::File& file, const juce::String& sql)
{
    QLSQLite db;
    db.open (file.getFullPathName(), false);
    juce::StringArray rows;
    auto statement = db.prepare (sql);
    // An empty row marks the end of the result; a query without matches therefore gives an empty
    // array.
    for (auto row = statement->executeAndFetchRow(); ! row.empty(); row = statement->fetchRow())
    {
        juce::StringArray cells;
        // An empty cell is spelled NULL to tell it from text without characters: the cells "note"
        // and "" give "note|", not "note|NULL".
        for (int i = 0; i < (int) row.size(); ++i)
            cells.add (row[(size_t) i].empty() ? juce::String ("NULL") : sqliteRowGetString (row, i));
        rows.add (cells.joinIntoString ("|"));
    }
    return rows;
}

// Owns one Lua state. Closing it in the destructor also lets go of whatever the registered globals
// hold, so its scope decides when a logger can close.
struct LuaState
{
    LuaState() : L (luaL_newstate())  { luaL_openlibs (L); }
    ~LuaState()  { lua_close (L); }
    juce::String run (const char* chunk)
    {
        if (luaL_dostring (L, chunk) == 0)
            return {};
        // The text is copied before the pop, because Lua may free its string once it has left the
        // stack.
        juce::String message (lua_tostring (L, -1));
        lua_pop (L, 1);
        return message;
    }
    lua_State* L;
};
}

TEST (QLLuaProcessLogger, OneInstanceAtATimeWritesErrorAndInfoRows)
{
    // Declared before the loggers, so it is destroyed after them.
    qltest::TempFolder folder;
    const auto file = folder.child ("medialog.sqlite");
    {
        auto logger = QLLuaProcessLogger::getOrCreate (file);
        // While one logger is alive, the file passed in is ignored and the same logger comes back.
        // The check after the block shows that other.sqlite was never created.
        EXPECT_EQ (QLLuaProcessLogger::getOrCreate (folder.child ("other.sqlite")), logger);
        EXPECT_EQ (QLLuaProcessLogger::getInstance(), logger);

        logger->logError (12, "/src/a.wav", "source file missing");
        logger->logInfo ("note", "");
        EXPECT_EQ (logger->getErrorCount(), 1);

        auto error = logger->getError (0);
        ASSERT_NE (error, nullptr);
        // The second argument of logError is stored under "error" and the third under "type".
        EXPECT_EQ (error->getString ("error"), "/src/a.wav");
        EXPECT_EQ (error->getString ("type"), "source file missing");
        // With one error stored, index 1 is past the end and gives null.
        EXPECT_EQ (logger->getError (1), nullptr);
    }
    EXPECT_FALSE (folder.child ("other.sqlite").exists());

    EXPECT_EQ (rowsOf (file, "SELECT recid, error, type FROM errors"), juce::StringArray ({ "12|/src/a.wav|source file missing" }));
    EXPECT_EQ (rowsOf (file, "SELECT info, type FROM info"), juce::StringArray ({ "note|" }));
    EXPECT_EQ (rowsOf (file, "SELECT schema, version FROM schema"), juce::StringArray ({ "Quillon Razi|1" }));

    // The last reference closed it; the next run makes a new one and upgrades nothing twice.
    qltest::LogCapture log;
    auto again = QLLuaProcessLogger::getOrCreate (file);
    // The count includes the row written by the earlier logger, so it comes from the file.
    EXPECT_EQ (again->getErrorCount(), 1);
    EXPECT_EQ (rowsOf (file, "SELECT version FROM schema"), juce::StringArray ({ "1" }));
}

// Holds only while nothing else in the process keeps a logger alive, since getInstance would hand
// that one out.
TEST (QLLuaProcessLogger, GetInstanceWithoutALoggerIsReported)
{
    qltest::LogCapture log;
    EXPECT_EQ (QLLuaProcessLogger::getInstance(), nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure in"));
}

TEST (QLLuaProcessLogger, LuaLogInfoWritesOneNoteWithAnEmptyType)
{
    qltest::TempFolder folder;
    const auto file = folder.child ("log.sqlite");
    auto logger = QLLuaProcessLogger::getOrCreate (file);
    {
        // The state closes at the end of this block, before the file is read.
        LuaState lua;
        registerProcessLoggerFunctions (lua.L);
        logger = nullptr;   // the globals keep it alive

        EXPECT_EQ (lua.run ("logInfo('x')"), "");
        EXPECT_EQ (lua.run ("logInfo(42)"), "");
        EXPECT_EQ (lua.run ("logInfo({})"), "");
        EXPECT_EQ (lua.run ("logError(7, '/a.wav', 'unable to copy file')"), "");
        // A wrong argument type raises before anything is stored: errors holds only the row of the
        // call above.
        EXPECT_TRUE (lua.run ("logError('seven', 'a', 'b')").contains ("number expected"));
    }

    // The number 42 is stored as its text, and a table gives an empty note instead of an error.
    EXPECT_EQ (rowsOf (file, "SELECT info, type FROM info ORDER BY id"), juce::StringArray ({ "x|", "42|", "|" }));
    EXPECT_EQ (rowsOf (file, "SELECT recid, error, type FROM errors"), juce::StringArray ({ "7|/a.wav|unable to copy file" }));
}

TEST (QLLuaProcessLogger, LogExportKeepsOneRowPerSourceWithoutFilePropertiesAndStoresArtworkOnce)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("export.sqlite");
    {
        auto logger = QLLuaProcessLogger::getOrCreate (file);
        // Without a record the export is refused with -1 and adds no row.
        EXPECT_EQ (logger->logExport ("/a.wav", "/b.wav", nullptr), -1);

        // The setters take the value first and the key second: "Rain" is stored under
        // "Description".
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("hash1", "_FilePathHash");
        record->setString ("Rain", "Description");
        record->setString ("/a.wav", "FilePath");
        record->setString ("7", "_PictureLink");
        record->setString ("arthash", "hash");
        record->setData (juce::MemoryBlock ("png", 3), "Picture");

        // Both exports have the same source and _FilePathHash, so one row is left, with the later
        // destination /b.wav.
        logger->logExport ("/a.wav", "/old.wav", record);
        const auto id = logger->logExport ("/a.wav", "/b.wav", record);
        EXPECT_GT (id, 0);

        LuaState lua;
        registerProcessLoggerFunctions (lua.L);
        EXPECT_EQ (lua.run ("logExport('/c.wav', '/d.wav', { Description = 'Wind', RecID = 3 })"), "");
    }

    // quote() keeps text and NULL apart: the first row shows 'hash1' in quotes and picture 1,
    // while the record from Lua has neither a hash nor a picture.
    EXPECT_EQ (rowsOf (file, "select sourceFile, destFile, quote(sourcefilepathhash), quote(pic_id) from export order by id")
                   .joinIntoString (" / "),
               "/a.wav|/b.wav|'hash1'|1 / /c.wav|/d.wav|NULL|NULL");
    const auto metadata = rowsOf (file, "select metadata from export order by id");
    EXPECT_TRUE (metadata[0].contains ("Rain") && metadata[0].contains ("arthash"));
    // The path, the picture link and the picture bytes stay out of the metadata, although the
    // record holds them.
    EXPECT_FALSE (metadata[0].contains ("/a.wav") || metadata[0].contains ("_PictureLink") || metadata[0].contains ("png"));
    EXPECT_FALSE (metadata[1].contains ("RecID"));
    // Two exports carried the same picture, yet artwork has one row.
    EXPECT_EQ (rowsOf (file, "select count(*), hash from artwork"), juce::StringArray ({ "1|arthash" }));
}

TEST (QLLuaProcessLogger, ANewLogHasEveryTableAndIndexAndReopeningChangesNothing)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("schema.sqlite");
    // Leaves out the objects SQLite makes for itself and sorts by name, so the list does not
    // depend on the order of creation.
    const auto objects = "select type || ':' || name from sqlite_master where name not like 'sqlite_%' order by name";
    // The returned reference is dropped at the end of the statement, so the logger is closed
    // before the file is read.
    QLLuaProcessLogger::getOrCreate (file);
    const auto created = rowsOf (file, objects);
    EXPECT_EQ (created.joinIntoString (" "),
               "table:adminpicks table:artwork index:artworkhashindex table:errors index:existsindex table:export "
               "index:exportshipmentindex table:importlog table:info table:job index:pickedindex index:picksindex "
               "table:schema table:shipment index:shipmentindex index:shippedindex index:srcpathindex");
    EXPECT_EQ (rowsOf (file, "select count(*) from pragma_table_info('adminpicks') where name = 'CDTitle'"), juce::StringArray ({ "1" }));

    QLLuaProcessLogger::getOrCreate (file);
    EXPECT_EQ (rowsOf (file, objects), created);
    EXPECT_EQ (rowsOf (file, "select count(*), max(version) from schema"), juce::StringArray ({ "1|1" }));
}

TEST (QLLuaProcessLogger, AFailedExportInsertGivesMinusOne)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("failing.sqlite");
    auto logger = QLLuaProcessLogger::getOrCreate (file);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("Rain", "Description");
    EXPECT_GT (logger->logExport ("/a.wav", "/b.wav", record), 0);

    // The trigger makes SQLite itself reject the insert, so a record that was accepted a moment
    // ago now fails.
    logger->getDatabase()->execute ("CREATE TRIGGER refuseexport BEFORE INSERT ON export BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ (logger->logExport ("/c.wav", "/d.wav", record), -1);
    EXPECT_EQ (rowsOf (file, "select count(*) from export"), juce::StringArray ({ "1" }));
}

TEST (QLLuaProcessLogger, RemoveInvalidPicksDeletesTheirExportsAndThenThePicks)
{
    qltest::TempFolder temp;
    const auto file = temp.child ("picks.sqlite");
    auto logger = QLLuaProcessLogger::getOrCreate (file);
    auto db = logger->getDatabase();
    // Two picks have Valid 0, A/V and one with an empty Library; B/V is valid.
    db->execute ("insert into adminpicks (Library, Volume, Valid) values ('A', 'V', 0), ('B', 'V', 1), ('', 'V', 0)");

    const auto exportOf = [&] (const char* library, const char* volume)
    {
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString (library, "Library");
        record->setString (volume, "Volume");
        // The source is the same each time, yet the rows stay apart; unlike the record in the
        // export test, these carry no _FilePathHash.
        logger->logExport ("/s.wav", "/d.wav", record);
    };

    // No export of the invalid pick yet: nothing is deleted, the pick stays.
    exportOf ("B", "V");
    logger->removeInvalidPicks();
    EXPECT_EQ (rowsOf (file, "select count(*) from export"), juce::StringArray ({ "1" }));
    EXPECT_EQ (rowsOf (file, "select count(*) from adminpicks where Valid = 0"), juce::StringArray ({ "2" }));

    exportOf ("A", "V");
    exportOf ("A", "W");
    exportOf ("A", "V");
    logger->removeInvalidPicks();
    // Library and Volume must both match the invalid pick: both A/V exports go, while A/W stays.
    EXPECT_EQ (rowsOf (file, "select json_extract(metadata, '$.Library') || json_extract(metadata, '$.Volume') from export order by id"),
               juce::StringArray ({ "BV", "AW" }));
    // Once matching exports have been deleted, the pick with the empty Library goes too, although
    // no export names it.
    EXPECT_EQ (rowsOf (file, "select Library from adminpicks order by id"), juce::StringArray ({ "B" }));
}
