/*
 * Builds a small library file in a temporary folder, opens it through the real controller and
 * offers helpers to query it. SearchLibrarySupport prepares the folder and preferences, and
 * SearchLibrary is itself the controller, so tests can call its operations and set its members
 * directly. The constructor creates the schema and rows over a plain connection, reopens the file
 * through the controller and then builds the full-text index. From then on db and the controller's
 * database are the same connection, so the helpers see its uncommitted work too. The free
 * functions at the end derive expected ids from the same rows or from a hand-written select.
 */
#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/queries/QLIdTables.h"
#include "database/sqlite_controller/maintenance/QLLibraryMaintenance.h"
#include "database/sqlite_controller/queries/QLResultOrdering.h"
#include "database/sqlite_controller/queries/QLSearchQuery.h"
#include "database/sqlite_controller/QLSQLiteController.h"

#include <gtest/gtest.h>

namespace qltest
{
/** A library controller over a small library file with a hand-made schema holding the tables
    the search, ordering and upkeep operations touch: twelve records over three libraries with
    weightings, Library, Pathname and CategoryFull facets, volumes and tracks, two pictures. */
struct SearchLibrarySupport
{
    // The controller binds its preferences when it is made, so the support folder of the test
    // must be in place before.
    SearchLibrarySupport()
    {
        // Members are constructed before this body runs, so the folder already exists when its
        // path is taken.
        QLApplication::setSupportFolderOverride (folder.child ("support"));
        app = QLApplication::getInstance();
        // Library order is therefore on by default; a test that wants it off sets
        // libraryWeightingValue.
        app->v5Prefs.setProperty ("useLibraryWeighting", true, nullptr);
    }

    // Runs after the controller base is destroyed, so the controller never outlives its
    // preferences. The application reference is dropped before the override is cleared, and the
    // folder goes last because it is declared first.
    ~SearchLibrarySupport()
    {
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    TempFolder folder;
    QLApplication::Ptr app;
};

// The order of the bases matters: the support part must be constructed before the controller and
// destroyed after it.
class SearchLibrary : public SearchLibrarySupport,
                      public QLSQLiteController
{
public:
    /** Record rows: id, Description, Category, Library, Volume, Track, Pathname, CategoryFull,
        picture id (0: none), SampleRate, ReleaseDate. */
    struct Row
    {
        int id;
        const char* description;
        const char* category;
        // Null means no library; fill() then stores NULL in both the text column and the link.
        const char* library;
        const char* volume;
        int track;
        const char* pathname;
        const char* categoryFull;
        int picture;
        int sampleRate;
        const char* releaseDate;
    };

    static const std::vector<Row>& rows()
    {
        // Ids ascend, and recordsWhere() relies on that for its sorted result. Many rows are near
        // misses for one another: /Lib/Rain and /Lib/Rainforest, DOORS and DOORSTOP, capital and
        // small letters, an accent, an apostrophe and an underscore. Changing a value here changes
        // expected ids in the tests and in libraryOrder().
        static const std::vector<Row> r {
            { 1,  "Rain on roof",       "WEATHER",  "Nature",             "V1", 1, "/Lib/Rain",        "WEATHER",    1, 48000, "2019-03-07" },
            { 2,  "Heavy rain storm",   "WEATHER",  "Nature",             "V1", 2, "/Lib/Rain/Heavy",  "WEATHER",    1, 96000, "2019-03-07" },
            { 3,  "Wooden door slam",   "DOORS",    "Hollywood Edge",     "V2", 1, "/Lib/Doors",       "DOORS-WOOD", 2, 44100, "2019-03-09" },
            { 4,  "Big_Door creak",     "DOORS",    "Hollywood Edge",     "V2", 2, "/Lib/Doors",       "DOORS",      0, 48000, "2019-03-09" },
            { 5,  "Dog bark",           "ANIMALS",  "Hollywood Classics", "V3", 1, "/Lib/Animals",     "ANIMALS",    0, 44100, "2018-01-01" },
            { 6,  "Cat meow",           "ANIMALS",  "Hollywood Classics", "V3", 2, "/Lib/Animals",     "ANIMALS",    0, 44100, "2018-01-01" },
            { 7,  "Rain forest birds",  "AMBIENCE", "Nature",             "V2", 1, "/Lib/Rainforest",  "AMBIENCE",   0, 48000, "2019-04-01" },
            { 8,  "Wind howl",          "WEATHER",  "Nature",             "V2", 2, "/Lib/Wind",        "WEATHER",    0, 48000, "2019-04-01" },
            { 9,  "Caf\xc3\xa9 crowd",  "AMBIENCE", nullptr,              "V1", 3, "/Lib/Town",        "AMBIENCE",   0, 22050, "2017-05-05" },
            { 10, "Doorstop thud",      "DOORSTOP", "Hollywood Edge",     "V1", 1, "/Lib/Doors",       "DOORSTOP",   0, 48000, "2019-03-09" },
            { 11, "O'Hara speech",      "VOICE",    "Hollywood Classics", "V1", 1, "/Lib/Voices",      "VOICE",      0, 44100, "2018-01-01" },
            { 12, "big cat roar",       "ANIMALS",  "Hollywood Classics", "V3", 3, "/Lib/Animals",     "ANIMALS",    0, 44100, "2018-01-01" },
        };
        return r;
    }

    /** The whole library in library order: Hollywood Edge (weighting 0), Nature (1), Hollywood
        Classics (2), volumes descending, tracks ascending; record 9 has no library. */
    static std::vector<int> libraryOrder() { return { 9, 3, 4, 10, 7, 8, 1, 2, 5, 6, 12, 11 }; }

    SearchLibrary()
    {
        // Removes any sort field from the preferences, so a test starts in library order.
        orderClause().removeAllChildren (nullptr);

        // The tables must exist before the controller opens the file, so they are made over a
        // separate connection, which reopen() then lets go.
        db = boost::make_shared<QLSQLite>();
        // An empty string means that the file was opened; otherwise it is the error text shown by
        // the failed check.
        EXPECT_EQ (db->open (file.getFullPathName(), false), "");
        createSchema();
        fill();
        reopen();
        // Comes after fill() and reopen(), because it runs on the controller's connection and the
        // records to index must already be there. These two columns are also the ones that pattern
        // terms search.
        createSearchIndex ({ "Description", "Category" });
        allRecordsDeleted.connect ([this] { ++clearedNotifications; });
    }

    /** Opens the file again, as after a schema change: fresh connection, fresh name lists. */
    void reopen()
    {
        // Gives up the fixture's share first, so that this handle does not keep the old connection
        // alive. Closing a connection with an open transaction rolls it back, which lets a test
        // see whether a write was really committed.
        db.reset();
        EXPECT_TRUE (openDatabaseFile (file).wasOk());
        db = database;
    }

    ~SearchLibrary() override
    {
        // The preferences are still reachable here, since the support base is destroyed later.
        orderClause().removeAllChildren (nullptr);
    }

    //==============================================================================================
    // Helpers for the tests.

    juce::ValueTree orderClause()
    {
        auto& prefs = app->v5Prefs;
        auto tree = prefs.getChildWithName ("orderclause");

        // A missing child comes back as an invalid tree, and changes to that would go nowhere. A
        // ValueTree refers to shared data, so what callers do to the returned tree reaches the
        // preferences.
        if (! tree.isValid())
        {
            tree = juce::ValueTree ("orderclause");
            prefs.appendChild (tree, nullptr);
        }

        return tree;
    }

    void setSortField (const juce::String& field, bool ascending)
    {
        auto tree = orderClause();
        // There is at most one sort field: the old one is removed first, and an empty name leaves
        // none.
        tree.removeAllChildren (nullptr);

        if (field.isNotEmpty())
        {
            juce::ValueTree order ("order");
            order.setProperty ("orderfield", field, nullptr);
            order.setProperty ("sortorder", ascending, nullptr);
            tree.appendChild (order, nullptr);
        }
    }

    /** Column 0 of every row of a query, joined by ",". */
    juce::String query (const juce::String& sql)
    {
        juce::StringArray values;

        // A statement that cannot be prepared or run gives an empty string, just like a query
        // without rows. A test expecting "" cannot tell the two apart.
        if (auto statement = db->prepare (sql))
            if (QLLibrarySQL::executeStatement (*statement))
                for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
                    values.add (sqliteRowGetString (row, 0));

        return values.joinIntoString (",");
    }

    /** The ids a statement with text binds selects, in its order. */
    std::vector<int> select (const juce::String& sql, const juce::StringArray& binds)
    {
        std::vector<int> ids;

        if (auto statement = db->prepare (sql))
        {
            // SQLite numbers its parameters from 1.
            for (int i = 0; i < binds.size(); ++i)
                statement->bindString (i + 1, binds[i]);

            if (QLLibrarySQL::executeStatement (*statement))
                QLLibrarySQL::appendIntColumn (*statement, ids);
        }

        return ids;
    }

    /** The ids a request selects, sorted ascending: the set, whatever the order. */
    std::vector<int> idsFor (const juce::var& request)
    {
        juce::String sql;
        juce::StringArray binds;
        buildSearchQuery (getSearchTerms (request), sql, binds);
        // A request without a usable condition builds an empty statement, which stands for every
        // record.
        auto ids = select (sql.isEmpty() ? "SELECT recid from Vorlanmetadata" : sql, binds);
        std::sort (ids.begin(), ids.end());
        return ids;
    }

    juce::StringArray tempTables() { return *getTempTableNames(); }

    //==============================================================================================
    juce::File file { folder.child ("library.sqlite") };
    // The controller's own connection after reopen(). Setting the controller's database to null
    // leaves this one open.
    SharedDatabase db;
    // Counts the allRecordsDeleted signals since construction.
    int clearedNotifications = 0;

private:
    // Each facet table holds a value once, and records point to it through their link column. The
    // UNIQUE constraints are what lets facetValueId() insert a value again without adding a second
    // row.
    void createSchema()
    {
        for (auto* sql : {
                 "CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Description TEXT, Category TEXT, Keywords TEXT, "
                 "Library TEXT, Volume TEXT, Track INTEGER, SampleRate INTEGER, ReleaseDate TEXT, CDTitle TEXT, EntryDate INTEGER, _UMID TEXT, "
                 "_LibraryLink INTEGER, _PathnameLink INTEGER, _CategoryFullLink INTEGER, _PictureLink INTEGER)",
                 "CREATE TABLE Vorlanrdb_Library (recid INTEGER PRIMARY KEY, Library TEXT UNIQUE, weighting INTEGER)",
                 "CREATE TABLE Vorlanrdb_Pathname (recid INTEGER PRIMARY KEY, Pathname TEXT UNIQUE, weighting INTEGER)",
                 "CREATE TABLE Vorlanrdb_CategoryFull (recid INTEGER PRIMARY KEY, CategoryFull TEXT UNIQUE, weighting INTEGER)",
                 "CREATE TABLE artwork (recid INTEGER PRIMARY KEY, hash TEXT, picture BLOB)",
                 "CREATE TABLE Vorlantags (recid INTEGER PRIMARY KEY, tag TEXT)",
                 "CREATE TABLE Vorlantagshash (recid INTEGER PRIMARY KEY, id INTEGER, ids INTEGER)",
                 "CREATE TABLE Vorlanplaylists (recid INTEGER PRIMARY KEY, name TEXT)",
                 "CREATE TABLE Vorlanlinks (recid INTEGER PRIMARY KEY, playlistNameRecID INTEGER, metadataRecID INTEGER)",
                 "CREATE TABLE Vorlanlists (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, ids BLOB, creationdate datetime, userdata BLOB)" })
            EXPECT_EQ (db->execute (sql), 0) << sql;
    }

    // Returns the id of a facet value, adding the value when it is new. Null gives 0, which cannot
    // be mistaken for a row, since SQLite hands out ids from 1 in these tables.
    int facetValueId (const juce::String& facet, const char* value)
    {
        if (value == nullptr)
            return 0;

        db->execute ("INSERT OR IGNORE INTO Vorlanrdb_" + facet + " (" + facet + ", weighting) VALUES ('" + juce::String (value) + "', 0)");
        return query ("SELECT recid FROM Vorlanrdb_" + facet + " WHERE " + facet + " = '" + juce::String (value) + "'").getIntValue();
    }

    void fill()
    {
        db->execute ("INSERT INTO artwork (recid, hash) VALUES (1, 'aaaa'), (2, 'bbbb')");

        // Added before the records so that the weightings can be set once. The later inserts for
        // the same names are ignored and leave those weightings alone.
        for (auto* library : { "Hollywood Edge", "Nature", "Hollywood Classics" })
            facetValueId ("Library", library);

        db->execute ("UPDATE Vorlanrdb_Library SET weighting = CASE Library WHEN 'Hollywood Edge' THEN 0 WHEN 'Nature' THEN 1 ELSE 2 END");

        for (const auto& r : rows())
        {
            auto insert = db->prepare ("INSERT INTO Vorlanmetadata (recid, Description, Category, Volume, Track, SampleRate, ReleaseDate, "
                                       "_UMID, _LibraryLink, _PathnameLink, _CategoryFullLink, _PictureLink, Library) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
            insert->bindInt (1, r.id);
            // The description of record 9 holds UTF-8 bytes, so the text has to be decoded as
            // UTF-8.
            insert->bindString (2, juce::String (juce::CharPointer_UTF8 (r.description)));
            insert->bindString (3, r.category);
            insert->bindString (4, r.volume);
            insert->bindInt (5, r.track);
            insert->bindInt (6, r.sampleRate);
            insert->bindString (7, r.releaseDate);
            insert->bindString (8, "umid" + juce::String (r.id));
            const int library = facetValueId ("Library", r.library);
            // A missing library must be NULL and not 0: conditions on records without a library
            // test the link with IS NULL.
            library > 0 ? insert->bindInt (9, library) : insert->bind (9, SQLiteNull());
            insert->bindInt (10, facetValueId ("Pathname", r.pathname));
            insert->bindInt (11, facetValueId ("CategoryFull", r.categoryFull));
            r.picture > 0 ? insert->bindInt (12, r.picture) : insert->bind (12, SQLiteNull());
            // Library is the last column in the insert list, hence parameter 13, although it
            // stands earlier in the table.
            r.library != nullptr ? insert->bindString (13, r.library) : insert->bind (13, SQLiteNull());
            EXPECT_TRUE (insert->run());
        }
    }
};

/** Sorted ids of the fixture records that satisfy a predicate. */
template <typename Predicate>
std::vector<int> recordsWhere (Predicate predicate)
{
    std::vector<int> ids;

    // The rows are in id order, so the result needs no sorting.
    for (const auto& r : SearchLibrary::rows())
        if (predicate (r))
            ids.push_back (r.id);

    return ids;
}

/** A request object from a JSON text. */
inline juce::var request (const juce::String& json)
{
    const auto value = juce::JSON::parse (json);
    // A text that does not parse to an object fails the test here, but the value is still returned
    // and the test goes on.
    EXPECT_TRUE (value.isObject()) << json;
    return value;
}

/** The ids a search of the JSON request finds, in library order. */
inline std::vector<int> searchInLibraryOrder (SearchLibrary& library, const char* json)
{
    library.searchOrderedByLibrary (request (json));
    // Returned as a copy, because the next search replaces the results.
    return library.results;
}

/** The library order as the ordering select sorts it, optionally of the records holding a word. */
inline std::vector<int> orderBySelect (SearchLibrary& library, const juce::String& word = {})
{
    const auto where = word.isEmpty() ? juce::String()
                                      : "WHERE m.recid IN (SELECT docid FROM fulltext WHERE fulltext MATCH '" + word + "*')";
    // The left join keeps record 9, whose NULL weighting sorts first. The record id comes last to
    // settle ties, so the order is fully determined.
    return library.select ("SELECT m.recid FROM Vorlanmetadata m LEFT JOIN Vorlanrdb_Library l ON m._LibraryLink = l.recid " + where
                               + " ORDER BY l.weighting, m.Volume DESC, m.Track, m.recid", {});
}
}
