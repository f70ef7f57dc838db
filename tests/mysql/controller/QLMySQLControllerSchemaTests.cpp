/*
 * Checks the tables and columns a new library gets from its template, the preferences, the
 * language and the voting option, and what is left after a library is cleared. Each test creates
 * libraries through the fixture and reads the layout back from information_schema, so it sees what
 * the server really made. Preferences and Lua options must be set before the library is created,
 * as they shape its columns. They are switched back afterwards, because the Lua state is shared
 * and a left-over option would change the libraries created later.
 */
#include "../MySQLTestSupport.h"

#include <lua.hpp>

namespace
{
// Adds helpers for reading the metadata layout and for looking at the shared Lua state.
struct MySQLSchema : public qltest::MySQLControllerFixture
{
    /** Column name -> type as SHOW FIELDS gives it, in order "name type [NOT NULL]". */
    juce::StringArray columns (const juce::String& database)
    {
        juce::StringArray all;
        // Sorting by ordinal_position matters, as the tests compare the positions of neighbouring
        // columns.
        for (const auto& row : rows ("select column_name, column_type, is_nullable from information_schema.columns where table_schema = '"
                                     + connection->escapeString (database) + "' and table_name = 'metadata' order by ordinal_position"))
        {
            // A row arrives as one text with "|" between its values: "Gain|float|NO" becomes "Gain
            // float NOT NULL", while "YES" adds nothing.
            const auto parts = juce::StringArray::fromTokens (row, "|", "");
            all.add (parts[0] + " " + parts[1] + (parts[2] == "NO" ? " NOT NULL" : ""));
        }
        return all;
    }

    bool hasTable (const juce::String& database, const juce::String& table)
    {
        // The count comes back as one row, "1" or "0". A failed query that gives no rows therefore
        // counts as "no such table".
        return rows ("select count(*) from information_schema.tables where table_schema = '" + connection->escapeString (database)
                     + "' and table_name = '" + table + "'") == juce::StringArray ("1");
    }

    // lua_getglobal pushes one value, and lua_pop takes it off again after the test, so the shared
    // Lua stack is left as it was found.
    bool globalIsNil (const char* global)
    {
        auto* L = QLLua::getInstance()->getLuaState();
        lua_getglobal (L, global);
        const bool nil = lua_isnil (L, -1);
        lua_pop (L, 1);
        return nil;
    }
};

// Fixes the column order: built-in columns first, then those of the template in template order,
// then the broadcast columns.
TEST_F (MySQLSchema, TemplateColumnsFollowTheFixedOnesAndTheBroadcastColumnsFollowThem)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("cols");
    const auto all = columns (database);

    EXPECT_EQ (all[0], "RecID int(10) unsigned NOT NULL");
    EXPECT_TRUE (all.contains ("Time time"));
    EXPECT_FALSE (all.contains ("_UpVotes int(11) unsigned NOT NULL"));
    const auto description = all.indexOf ("Description text");
    // A missing column has the index -1, which would make the offsets below point at unrelated
    // columns, so the test stops here in that case.
    ASSERT_GT (description, all.indexOf ("Time time"));
    EXPECT_EQ (all[description + 1], "Category varchar(255)");
    EXPECT_EQ (all[description + 5], "Notes text");
    EXPECT_EQ (all[description + 6], "Gain float NOT NULL");
    // This comparison would also hold if _CategoryLink were missing, as its index would be -1. Its
    // presence is therefore checked separately below.
    EXPECT_GT (all.indexOf ("BWDescription varchar(255) NOT NULL"), all.indexOf ("_CategoryLink int(10) unsigned NOT NULL"));
    EXPECT_TRUE (all.contains ("BWTimeStamp bigint(20) unsigned"));
    EXPECT_TRUE (all.contains ("_LibraryLink int(10) unsigned NOT NULL"));
    EXPECT_TRUE (all.contains ("_CategoryLink int(10) unsigned NOT NULL"));
    EXPECT_TRUE (hasTable (database, "rdb_Library"));

    // The functions a template calls exist just while the template runs. Afterwards the globals
    // have to be nil again.
    for (auto* global : { "createField", "createDBField", "createNormaledField" })
        EXPECT_TRUE (globalIsNil (global)) << global;

    // Without broadcast columns, with voting: the votes columns and, on every selection, the
    // votes table.
    app->setBoolPreference ("createBext", false);
    QLLua::getInstance()->runString ("databaseOptions.allowVoting = true");
    const auto voting = library ("vote");
    // Both settings go back as soon as the library exists, before the checks, so that a failing
    // check can't leave them changed.
    QLLua::getInstance()->runString ("databaseOptions.allowVoting = false");
    app->setBoolPreference ("createBext", true);

    const auto votingColumns = columns (voting);
    EXPECT_TRUE (votingColumns.contains ("_UpVotes int(11) unsigned NOT NULL"));
    EXPECT_TRUE (votingColumns.contains ("_DownVotes int(11) unsigned NOT NULL"));
    EXPECT_FALSE (votingColumns.joinIntoString (",").contains ("BW"));
    EXPECT_TRUE (controller->hasVoteColumns());
    EXPECT_TRUE (hasTable (voting, "votes"));
    // The option is already false again at this point, yet selecting the library must bring the
    // dropped votes table back.
    connection->execute ("DROP TABLE `" + voting + "`.votes");
    ASSERT_TRUE (controller->selectDatabase (voting).wasOk());
    EXPECT_TRUE (hasTable (voting, "votes"));
}

// An error in a template stops the template, not the library: the message is logged, the columns
// added before the error stay, and the rest of the layout still follows.
TEST_F (MySQLSchema, TemplateErrorsAreLoggedAndKeepTheColumnsAppendedSoFar)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    struct Case { const char* templateName; const char* error; };
    const Case cases[] = {
        { "badcount", "Invalid call. Pass the fieldname and length" },
        { "nodesc",   "Invalid call. Pass the field description" },
        { "noname",   "missing name descriptor" },
        { "blank",    "blank name" },
        { "nolength", "missing length descriptor" },
        { "badtype",  "invalid type descriptor" },
    };

    for (const auto& c : cases)
    {
        // A new capture for each template, so a message logged for an earlier one can't satisfy
        // the check.
        qltest::LogCapture log;
        const auto database = library (c.templateName, c.templateName);
        EXPECT_TRUE (log.contains (c.error)) << c.templateName;

        const auto all = columns (database);
        const auto before = all.indexOf ("Before varchar(10)");
        // The index must be above 0, which rules out both a missing column (-1) and the first
        // place, held by the built-in columns.
        EXPECT_GT (before, 0) << c.templateName;
        EXPECT_EQ (all[before + 1], "BWDescription varchar(255) NOT NULL") << c.templateName;   // nothing after, nothing moved
    }

    // Outside a template the function does not exist, so the call ends in a Lua error, reported as
    // 1.
    EXPECT_EQ (QLLua::getInstance()->runString ("createNormaledField ('x', 10)"), 1);
}

// Covers names that hold quoting characters: a backtick in a column name, and a double quote in a
// template name.
TEST_F (MySQLSchema, TemplateAndLanguageNamesReachSqlOnlyQuoted)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("quote", "quoted");
    EXPECT_TRUE (columns (database).contains ("we`ird varchar(20)"));

    // A template name is handed to Lua as a string, never run as code.
    qltest::LogCapture log;
    // The global is set to nil first, so a value found later can only come from the call below.
    QLLua::getInstance()->runString ("pwned = nil");
    // If this name were pasted into Lua source, it would close the string and the call and then
    // assign the global. Passed as a value, it is just the name of a template.
    library ("inject", "x\") pwned = true --");
    EXPECT_TRUE (globalIsNil ("pwned"));
}

// With the preference on, a library gets the general category columns and, for French, a second
// set ending in "_fr".
TEST_F (MySQLSchema, LocalisedCategoryColumnsFollowTheLanguage)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    app->setBoolPreference ("enableLang", true);

    app->setLanguage ("fr");
    const auto french = library ("fr");
    auto all = columns (french);
    for (auto* column : { "CatID varchar(12)", "CategoryFull varchar(256)", "UserCategory varchar(256)", "VendorCategory varchar(256)",
                          "CategoryFull_fr varchar(256)", "Category_fr varchar(256)", "SubCategory_fr varchar(256)", "Description_fr varchar(1024)" })
        EXPECT_TRUE (all.contains (column)) << column;
    // The category columns are also facets. Description_fr is a column but not a facet.
    for (auto* facet : { "CatID", "CategoryFull", "UserCategory", "VendorCategory", "CategoryFull_fr", "Category_fr", "SubCategory_fr" })
        EXPECT_TRUE (controller->facetNames.contains (facet)) << facet;
    EXPECT_FALSE (controller->facetNames.contains ("Description_fr"));

    // For en_CA the general columns are still made, but no column carries the language suffix.
    app->setLanguage ("en_CA");
    const auto canadian = library ("ca");
    all = columns (canadian);
    EXPECT_TRUE (all.contains ("CatID varchar(12)"));
    EXPECT_FALSE (all.joinIntoString (",").contains ("_en_CA"));
    app->setBoolPreference ("enableLang", false);
}

// Names are the user's: whatever they hold, the statements that lay out a library act on that
// library alone. The schema is read back by the mysql client.
TEST_F (MySQLSchema, ALibraryNameHoldingPlaceholderCharactersGetsItsWholeSchemaAndAltersNoOther)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    app->setBoolPreference ("enableLang", true);
    app->setLanguage ("fr");
    QLLua::getInstance()->runString ("databaseOptions.allowVoting = true");

    // The names the old splicing rewrote ("#" to metadata, "@" to the language), with a
    // library of that rewritten name standing by to be altered.
    const auto decoy = name ("SFX metadata2");
    // The client prints nothing for statements that succeed without a result, so any output here
    // means the setup went wrong.
    ASSERT_TRUE (qltest::mysqlClient (socket, "CREATE DATABASE `" + decoy + "`; CREATE TABLE `" + decoy + "`.metadata (RecID INT)").isEmpty());
    // The columns of this process's other databases (tests of other processes come and go).
    auto otherColumns = [this] (const juce::String& except)
    {
        // The underscore is escaped because LIKE reads a bare one as "any character". For process
        // 123, the pattern qlmy123_% would also match qlmy1234_x, a database of another process.
        return qltest::mysqlClient (socket, "select table_schema, table_name, column_name from information_schema.columns "
                                            "where table_schema like 'qlmy" + juce::String ((int) getpid()) + "\\_%' and table_schema <> "
                                            + qltest::sqlLiteral (except) + " order by 1, 2, 3");
    };
    // Exactly one row is expected: the single RecID column of the standby library, with no other
    // database of this process yet.
    const auto decoyColumns = otherColumns ({});
    ASSERT_EQ (decoyColumns.size(), 1);

    const char* const suffixes[] = { "SFX #2", "team@home", "cost$5", "we`ird", "with space", "Geräusche ñ", "a#b@c$d`e f" };
    juce::StringArray made;

    for (auto* suffix : suffixes)
    {
        // The snapshot is taken anew each time, since every library made in this loop adds its own
        // columns. Leaving out the new library, the list must be the same before and after.
        const auto before = otherColumns ({});
        // One of the names has letters outside ASCII, so the bytes must be read explicitly as
        // UTF-8.
        const auto database = library (juce::String::fromUTF8 (suffix));
        made.add (database);
        EXPECT_EQ (otherColumns (database).joinIntoString ("\n"), before.joinIntoString ("\n")) << database;
        const auto schema = qltest::sqlLiteral (database);

        const auto all = qltest::mysqlClient (socket, "select column_name from information_schema.columns where table_schema = " + schema
                                                      + " and table_name = 'metadata'");
        // Columns from each source are looked for: broadcast, voting, language, template facets
        // and the link of a localised facet.
        for (auto* column : { "BWDescription", "BWOriginator", "BWOriginatorRef", "BWTimeStamp", "BWTime", "BWDate", "_UpVotes", "CatID",
                              "CategoryFull", "UserCategory", "VendorCategory", "CategoryFull_fr", "Category_fr", "SubCategory_fr",
                              "Description_fr", "_LibraryLink", "_CategoryFull_frLink" })
            EXPECT_TRUE (all.contains (column)) << database << ": " << column;

        const auto tables = qltest::mysqlClient (socket, "select table_name from information_schema.tables where table_schema = " + schema);
        for (auto* table : { "metadata", "votes", "rdb_Library", "rdb_CategoryFull_fr", "schema", "uuid", "multitags" })
            EXPECT_TRUE (tables.contains (table)) << database << ": " << table;

        // The broadcast-wave fields of a record reach their columns.
        auto record = boost::make_shared<QLCFDictionary>();
        record->setString ("/sounds/" + database + "/door.wav", "FilePath");
        record->setString ("Door slam, close", "BWDescription");
        record->setString ("Nature", "Library");
        const auto id = controller->addRecord (record, false, 0, false);
        EXPECT_GT (id, 0) << database;
        // Inside a quoted identifier a backtick is written twice, so we`ird becomes we``ird. The
        // join returns its row only if the record's link really points at the "Nature" facet row.
        EXPECT_EQ (qltest::mysqlClient (socket, "select m.BWDescription, l.Library from `" + database.replace ("`", "``") + "`.metadata m join `"
                                                + database.replace ("`", "``") + "`.rdb_Library l on l.RecID = m._LibraryLink").joinIntoString ("\n"),
                   "Door slam, close|Nature") << database;
    }

    EXPECT_TRUE (otherColumns ({}).contains (decoyColumns[0]));
    // The complete names must come back from the server exactly as they were given, and all these
    // libraries exist side by side.
    const auto databases = qltest::mysqlClient (socket, "show databases");
    for (const auto& database : made)
        EXPECT_TRUE (databases.contains (database)) << database;

    QLLua::getInstance()->runString ("databaseOptions.allowVoting = false");
    app->setBoolPreference ("enableLang", false);
}

// Clearing empties the record, facet, playlist and tag tables and starts the record ids afresh,
// but leaves the counter value and the waveform rows alone.
TEST_F (MySQLSchema, ClearingTheLibraryEmptiesRecordsButKeepsCounterAndWaveforms)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto database = library ("clear");
    const auto q = "`" + database + "`.";

    // Two records are inserted, so the next id would be 3 if the numbering were not reset.
    connection->execute ("INSERT INTO " + q + "metadata (Filename, Pathname, FilePath, _FilePathHash) VALUES ('a', 'b', 'c', 'd'), ('e', 'f', 'g', 'h')");
    connection->execute ("INSERT INTO " + q + "rdb_Library (Library) VALUES ('Nature')");
    connection->execute ("INSERT INTO " + q + "playlists (playlistName) VALUES ('Mine')");
    connection->execute ("INSERT INTO " + q + "links VALUES (1, 1)");
    connection->execute ("INSERT INTO " + q + "waveform (FilePath) VALUES ('c')");
    connection->execute ("UPDATE " + q + "counter SET counter_id = 5");

    bool replaced = false;
    controller->resultsChanged.connect ([&replaced] (bool flag) { replaced = flag; });
    int deleted = 0;
    controller->allRecordsDeleted.connect ([&deleted] { ++deleted; });
    controller->changeLoggingEnabled = true;

    controller->clearLibrary();
    // The change of results may be announced later than the call returns, so the test waits for it
    // instead of checking at once.
    EXPECT_TRUE (qltest::waitUntil ([&replaced] { return replaced; }));
    // However many tables are emptied, the deletion is announced once.
    EXPECT_EQ (deleted, 1);

    for (auto* table : { "metadata", "rdb_Library", "rdb_Category", "playlists", "links", "artwork", "multitags", "multitagshash" })
        EXPECT_EQ (rows ("select count(*) from " + q + table), juce::StringArray ("0")) << table;
    EXPECT_EQ (rows ("select counter_id from " + q + "counter"), juce::StringArray ("5"));
    EXPECT_EQ (rows ("select count(*) from " + q + "waveform"), juce::StringArray ("1"));

    connection->execute ("INSERT INTO " + q + "metadata (Filename, Pathname, FilePath, _FilePathHash) VALUES ('a', 'b', 'c', 'd')");
    // The first record after clearing gets the id 1 again. Merely deleting the rows would have
    // left the numbering at 3.
    EXPECT_EQ (rows ("select RecID from " + q + "metadata"), juce::StringArray ("1"));

    // Of the many tables in the library, the call should list just this one, with its name as
    // created.
    connection->execute ("CREATE TABLE " + q + "MB_releases (id INT)");
    const auto mb = controller->getMBTableNames();
    ASSERT_NE (mb, nullptr);
    EXPECT_EQ (*mb, juce::StringArray ("MB_releases"));
}
}
