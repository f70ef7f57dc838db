/*
 * Covers reading and changing single records: export lines, field lookups, column descriptions,
 * counters, deletion with its signals, quoting of names and values, and the temporary table made
 * from the results. Tests insert rows through the fixture, call the controller and compare what it
 * returns or what SQL then finds in the tables. Where the statement itself matters, a trace on the
 * SQLite connection records the text that was run. Field names are given in varying case on
 * purpose, since the controller has to match them to the stored columns.
 */
#include "LibraryFixture.h"

#include "database/sqlite_controller/queries/QLIdTables.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"

#include <sqlite3.h>

using namespace qltest;

namespace
{
class RecordReadTests : public LibraryFixture
{
protected:
    /** Every statement text the connection runs while the object lives. */
    struct StatementTrace
    {
        // SQLite keeps the address of this object as the callback's context, so it must stay in
        // place until the destructor ends the trace. A connection has one trace callback at a
        // time: a second object on the same handle would replace the first.
        explicit StatementTrace (sqlite3* handle) : db (handle)
        {
            sqlite3_trace_v2 (db, SQLITE_TRACE_STMT, [] (unsigned, void* context, void* statement, void*)
            {
                auto* self = static_cast<StatementTrace*> (context);
                // The expanded text has the bound values filled in. SQLite allocates it, so it
                // goes back through sqlite3_free, and it can be null when memory runs out; an
                // empty entry is recorded then.
                char* expanded = sqlite3_expanded_sql (static_cast<sqlite3_stmt*> (statement));
                self->statements.add (juce::String::fromUTF8 (expanded != nullptr ? expanded : ""));
                sqlite3_free (expanded);
                return 0;
            }, this);
        }

        // An empty mask and no callback end the trace. Without this the connection would go on
        // calling into an object that is gone.
        ~StatementTrace()  { sqlite3_trace_v2 (db, 0, nullptr, nullptr); }

        sqlite3* db;
        juce::StringArray statements;
    };
};

TEST_F (RecordReadTests, ExportLinesSeparateCleanAndQuoteValues)
{
    addRecord ({ { "recid", 17 }, { "Filename", "f.wav" }, { "Description", "Door slam" } });
    // With the id asked for by the third argument it leads the line, although the list names it
    // second, and it is not repeated in its listed place.
    EXPECT_EQ (controller->exportLineForRecID (17, { "Filename", "RecID", "Description" }, true, false), "17\tf.wav\tDoor slam");

    struct Case { const char* description; const char* lyrics; bool commaMode; const char* expected; };
    // Tabs and line breaks inside a description are dropped, while a line break in the lyrics
    // becomes "|". In comma mode only a value holding a comma is quoted: 12" door, oak becomes
    // "12"" door, oak" with the inner quote doubled, and a value already in quotes passes
    // unchanged. Empty lyrics still get their separator, hence the trailing tab or comma.
    const Case cases[] = {
        { "Door slam",                 "", false, "17\tf.wav\tDoor slam\t" },
        { "tab\there\nand\rthere",     "", false, "17\tf.wav\ttabhereandthere\t" },
        { "big, heavy",                "", true,  "17,f.wav,\"big, heavy\"," },
        { "\"already, quoted\"",       "", true,  "17,f.wav,\"already, quoted\"," },
        { "12\" door, oak",            "", true,  "17,f.wav,\"12\"\" door, oak\"," },
        { "no comma \"here\"",         "", true,  "17,f.wav,no comma \"here\"," },
        { "x",                         "line one\nline two", false, "17\tf.wav\tx\tline one|line two" },
    };

    for (const auto& c : cases)
    {
        // Each case uses id 17 again, so the row of the case before has to go first.
        db->execute ("delete from Vorlanmetadata");
        addRecord ({ { "recid", 17 }, { "Filename", "f.wav" }, { "Description", c.description }, { "Lyrics", c.lyrics } });
        controller->results = { 17 };

        // The first argument is a place in the results, not a record id: place 0 holds record 17.
        EXPECT_EQ (controller->getExportLine (0, { "Filename", "RecID", "Description", "Lyrics" }, true, c.commaMode), c.expected)
            << c.description;
    }

    EXPECT_EQ (controller->exportLineForRecID (17, { "filename" }, false, false), "f.wav");
    // Id 0 gives an empty line, and so does an empty field list, even though the id was asked for.
    EXPECT_EQ (controller->exportLineForRecID (0, { "Filename" }, true, false), "");
    EXPECT_EQ (controller->exportLineForRecID (17, {}, true, false), "");
}

TEST_F (RecordReadTests, FieldForRecIDsListsTheIdsInAscendingOrder)
{
    for (int id : { 1, 2, 3 })
        addRecord ({ { "recid", id }, { "Description", "d" + juce::String (id) } });

    juce::BigInteger ids;
    // A BigInteger is a set of bits and does not remember the order of setting, so the ids come
    // out as 1, 2, 3.
    for (int id : { 3, 1, 2 })
        ids.setBit (id);

    // Started after the inserts, so that only the statements of the read are recorded.
    StatementTrace trace (db->getHandle());
    // The unknown field is left out and the other one is still read. Null comes back only when no
    // known field or no id is left, as the last two checks show.
    auto rows = controller->getFieldForRecIDs (ids, { "DESCRIPTION", "NoSuchField" });

    ASSERT_NE (rows, nullptr);
    ASSERT_EQ (rows->count(), 3);
    EXPECT_TRUE (trace.statements.joinIntoString ("\n").contains ("in (1,2,3)"));

    // The retain adds a reference for the wrapper, so the one belonging to the array is not used
    // up.
    const QLCFDictionary first ((CFDictionaryRef) CFRetain (rows->getValueAt (0)));
    // SQLite names the columns as the table declares them, whatever case the statement used.
    EXPECT_EQ (first.getString ("Description"), "d1");
    EXPECT_EQ (first.getInt ("recid"), 1);

    EXPECT_EQ (controller->getFieldForRecIDs (ids, { "NoSuchField" }), nullptr);
    EXPECT_EQ (controller->getFieldForRecIDs (juce::BigInteger(), { "Description" }), nullptr);
}

TEST_F (RecordReadTests, FieldDescriptionsListFacetsAndVisibleColumns)
{
    const auto tree = controller->getFieldDescriptions();
    ASSERT_TRUE (tree.isValid());
    ASSERT_EQ (tree.getNumChildren(), 2);

    const auto facets = tree.getChild (0);
    EXPECT_EQ (facets.getType().toString(), "rdb");
    EXPECT_EQ (facets.getNumChildren(), 3);
    EXPECT_EQ (facets.getChild (0)["name"].toString(), "Category");

    const auto columns = tree.getChildWithName ("metadata");
    // A leading underscore alone does not hide a column: this one is listed, "_xlink" is not.
    EXPECT_TRUE (columns.getChildWithProperty ("name", "_PictureLink").isValid());
    EXPECT_FALSE (columns.getChildWithProperty ("name", "_xlink").isValid());

    const auto rating = columns.getChildWithProperty ("name", "Rating");
    EXPECT_FALSE ((bool) rating["nullable"]);
    EXPECT_EQ (rating["default"].toString(), "0");
    EXPECT_TRUE (rating["type"].toString().equalsIgnoreCase ("integer"));

    const auto recid = columns.getChildWithProperty ("name", "recid");
    // SQLite reports a key column as nullable unless it is declared NOT NULL. A missing default is
    // void, which differs from a default of empty text.
    EXPECT_TRUE ((bool) recid["nullable"]);
    EXPECT_TRUE (recid["default"].isVoid());
}

TEST_F (RecordReadTests, CountersAndStamps)
{
    // On an empty table the highest date is NULL in SQL and has to arrive as 0.
    EXPECT_EQ (controller->getLastTouchedDate(), 0.0);
    EXPECT_EQ (controller->getTotalRecordCount(), 0);

    addRecord ({ { "recid", 1 }, { "TouchedDate", 700 } });
    addRecord ({ { "recid", 2 }, { "TouchedDate", 900 }, { "Popularity", 4 } });

    EXPECT_EQ (controller->getLastTouchedDate(), 900.0);
    EXPECT_EQ (controller->getTotalRecordCount(), 2);

    // Record 1 was given no popularity and counts from nothing to 1; record 2 goes from 4 to 5.
    controller->incrementPopularity (1);
    controller->incrementPopularity (2);
    EXPECT_EQ (number ("select Popularity from Vorlanmetadata where recid=1"), 1);
    EXPECT_EQ (number ("select Popularity from Vorlanmetadata where recid=2"), 5);
}

TEST_F (RecordReadTests, DeletingARecordRemovesItsLinksAndTellsListeners)
{
    addRecords (2);
    controller->addRecordToPlaylistByName (1, "A");
    controller->addRecordToPlaylistByName (1, "B");
    controller->addRecordToPlaylistByName (2, "B");

    std::vector<int> deleted;
    std::vector<juce::String> logged;
    // Two base classes each have a signal of this name, so the class has to be spelled out. The
    // first sends only the id, the second also the record, and the second fires only while change
    // logging is on.
    controller->QLDatabaseController::recordDeleted.connect ([&] (int id) { deleted.push_back (id); });
    controller->QLDBBinLogger::recordDeleted.connect ([&] (int, QLDatabaseController::Record record)
    {
        logged.push_back (record != nullptr ? record->getString ("Filename") : "<none>");
    });

    controller->deleteRecord (1);
    // Record 1 had two of the three links, so one is left.
    EXPECT_EQ (number ("select count(*) from Vorlanlinks"), 1);
    EXPECT_EQ (number ("select count(*) from Vorlanmetadata"), 1);
    EXPECT_EQ (deleted, (std::vector<int> { 1 }));
    EXPECT_TRUE (logged.empty());

    controller->changeLoggingEnabled = true;
    // The listener still gets the file name, so the record has to be read before its row is
    // deleted.
    controller->deleteRecord (2);
    EXPECT_EQ (deleted, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (logged, (std::vector<juce::String> { "file2" }));

    // Id 0 is turned away without a signal, unlike the unknown id 42 below.
    controller->deleteRecord (0);
    EXPECT_EQ (deleted.size(), 2u);

    // An id that does not exist deletes nothing and is announced all the same.
    controller->changeLoggingEnabled = false;
    controller->deleteRecord (42);
    EXPECT_EQ (deleted, (std::vector<int> { 1, 2, 42 }));
}

TEST_F (RecordReadTests, FieldReadsUseTheStoredColumnName)
{
    addRecord ({ { "recid", 5 }, { "Description", "Rain" }, { "Popularity", 3 } });

    EXPECT_EQ (controller->getFieldForRecID (5, "description"), "Rain");
    // This call keeps the type of the column, so the value is the number 3; the call above gives
    // text.
    EXPECT_EQ (controller->getFieldsForRecID (5, "popularity"), juce::var (3));
    EXPECT_EQ (controller->findRecIDByFieldValue ("Rain", "DESCRIPTION"), 5);
    // No match gives -1, while a field of a missing record gives empty text.
    EXPECT_EQ (controller->findRecIDByFieldValue ("Snow", "Description"), -1);
    EXPECT_EQ (controller->getFieldForRecID (6, "Description"), "");
}

TEST_F (RecordReadTests, QuotingHelpers)
{
    // Only single quotes are doubled, since the value is meant to stand between single quotes.
    EXPECT_EQ (controller->escapeString ("it's \"x\""), "it''s \"x\"");
    // A name already in backticks is not wrapped twice; a backtick inside a bare name is doubled.
    EXPECT_EQ (controller->quoteIdentifier ("`Name`"), "`Name`");
    EXPECT_EQ (controller->quoteIdentifier ("Name"), "`Name`");
    EXPECT_EQ (controller->quoteIdentifier ("a`b"), "`a``b`");
}

TEST_F (RecordReadTests, DirtyFlagAndArtworkLinkAreWrittenForTheOneRecord)
{
    addRecords (2);
    // Both records start from 0, so whatever differs afterwards comes from the calls below.
    db->execute ("update Vorlanmetadata set _Dirty = 0, _PictureLink = 0");

    controller->setDirtyFlag (2, true);
    // The artwork id comes first and the record id second, hence 7 in the row of record 2.
    controller->setArtworkLink (7, 2);
    controller->setArtworkLink (9, 0);   // no record: nothing
    EXPECT_EQ (text ("select group_concat(_Dirty || ':' || _PictureLink) from (select * from Vorlanmetadata order by recid)"),
               "0:0,1:7");

    controller->setDirtyFlag (2, false);
    EXPECT_EQ (number ("select _Dirty from Vorlanmetadata where recid=2"), 0);
}

TEST_F (RecordReadTests, TempTableFromResultsHoldsTheCurrentResults)
{
    addRecords (3);
    controller->results = { 3, 1 };
    ASSERT_TRUE (controller->createTempTableFromResults());
    // The inner order by sorts on the first column, so the text is "1,3" although the results were
    // 3, 1.
    EXPECT_EQ (text ("select group_concat(_tempRecID) from (select _tempRecID from `" + QLIdTables::getTempRecIDTableName()
                     + "` order by 1)"),
               "1,3");

    controller->results.clear();
    // Without results no table is offered, so callers have to check the answer before they join to
    // it.
    EXPECT_FALSE (controller->createTempTableFromResults());
}
}
