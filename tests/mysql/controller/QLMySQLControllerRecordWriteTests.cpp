/*
 * Checks what the controller stores when records are written, updated, moved and deleted, and
 * which SQL it builds from search criteria. Each test hands a record to the controller, then reads
 * the row back column by column, so it compares the database itself and not just the return value.
 * Several tests also look at the record they passed in, because the writer puts derived values
 * such as Time and _UMID back into it. The fixture's list of sent statements is cleared just
 * before a step whose SQL traffic is counted, or else earlier writes would be counted too. Tests
 * that need a row to work on insert it first through writeRecord with the id -1.
 */
#include "MySQLRecordTestSupport.h"

#include "foundation/values/QLCFDate.h"
#include "search/query/SearchCriterion.h"

namespace
{
using MySQLRecordWrites = qltest::MySQLRecordsFixture;

// Times come from TotalFrames divided by SampleRate, or from a _Time already in the record.
// Release dates are brought to the form YYYY-MM-DD before they are stored.
TEST_F (MySQLRecordWrites, TheWriterDerivesTimesAndReleaseDates)
{
    // The fixture reports a failed setup as text in problem. ASSERT leaves the test at once, so
    // the controller is not used after a setup that failed.
    ASSERT_TRUE (problem.isEmpty()) << problem;

    struct Case { const char* totalFrames; const char* sampleRate; double time; const char* expectedTime; double expectedSeconds; };
    // 96000 frames at 48000 per second give 2 seconds. 3725.4 seconds are 1 h, 2 min and 5.4 s,
    // and the text form drops the fraction. A sample rate of 0 must give no time at all, stored as
    // NULL, instead of a division by zero.
    const Case times[] = {
        { "96000", "48000", 0.0, "00:00:02", 2.0 },
        { nullptr, nullptr, 3725.4, "01:02:05", 3725.4 },
        { "96000", "0", 0.0, "NULL", 0.0 },
    };

    // The counter runs on through the loops below, so each record gets a file path of its own:
    // time0 to time2, then date3 to date5, then date6.
    int n = 0;
    for (const auto& c : times)
    {
        auto written = fileRecord ("/t/time" + juce::String (n++) + ".wav");
        if (c.totalFrames != nullptr)
        {
            written->setDouble (juce::String (c.totalFrames).getDoubleValue(), "TotalFrames");
            written->setDouble (juce::String (c.sampleRate).getDoubleValue(), "SampleRate");
        }
        if (c.time > 0.0)
            written->setDouble (c.time, "_Time");

        const auto recID = controller->writeRecord (-1, written, false, {});
        ASSERT_GT (recID, 0);
        EXPECT_EQ (column (recID, "Time"), c.expectedTime);
        if (c.expectedSeconds > 0.0)
        {
            // The writer hands the derived values back in the caller's record, both as text and as
            // seconds.
            EXPECT_EQ (written->getString ("Time"), c.expectedTime);
            EXPECT_NEAR (written->getDouble ("_Time"), c.expectedSeconds, 1e-9);
            // The value read back from the column is compared more loosely than the one in the
            // record: 1e-3 against 1e-9.
            EXPECT_NEAR (column (recID, "_Time").getDoubleValue(), c.expectedSeconds, 1e-3);
        }
        else
        {
            // Without a usable time the key stays absent. A zero here could be taken for a real
            // length.
            EXPECT_FALSE (written->hasKey ("_Time"));
        }
    }

    struct DateCase { const char* text; const char* stored; };
    // A two-digit year is completed, so 19-07-04 is stored as 2019-07-04. Text that is no date
    // does not make the write fail.
    const DateCase dates[] = {
        { "2019-07-04", "2019-07-04" },
        { "19-07-04", "2019-07-04" },
        { "no date", "0000-00-00" },   // the empty text, which the date column reads as zero
    };

    for (const auto& c : dates)
    {
        auto written = fileRecord ("/t/date" + juce::String (n++) + ".wav", { { "ReleaseDate", c.text } });
        const auto recID = controller->writeRecord (-1, written, false, {});
        EXPECT_EQ (column (recID, "ReleaseDate"), c.stored) << c.text;
    }

    // The same column is filled from a date value instead of text. The leap day shows that the day
    // survives the conversion unchanged.
    auto dated = fileRecord ("/t/date" + juce::String (n++) + ".wav");
    dated->setDate (QLCFDate::parse ("2020-02-29"), "ReleaseDate");
    EXPECT_EQ (column (controller->writeRecord (-1, dated, false, {}), "ReleaseDate"), "2020-02-29");
}

// Some columns belong to the writer: whatever the caller puts under those keys is left out of the
// row. A null value in the record means "clear this column", which ends as NULL or as empty text,
// depending on whether the column allows NULL.
TEST_F (MySQLRecordWrites, OwnedKeysAreNeverTakenFromTheRecordAndCFNullClearsByNullability)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    auto written = fileRecord ("/t/a.wav", { { "Notes", "some" }, { "Code", "C1" }, { "Library", "Nature" } });
    // These four values are chosen to differ from what the writer stores itself, so that a value
    // copied from the record would show up below.
    written->setInt (999, "RecID");
    written->setInt (5, "_PictureLink");
    written->setInt (1, "_Dirty");
    written->setInt (3, "_LibraryLink");
    const auto recID = controller->writeRecord (-1, written, true, {});
    ASSERT_GT (recID, 0);
    EXPECT_NE (recID, 999);
    EXPECT_EQ (count ("metadata", "RecID=999"), 0);
    EXPECT_EQ (column (recID, "_PictureLink"), "0");
    // A new row has no dirty state yet: neither the 1 in the record nor the true passed as the
    // third argument reaches the column on an insert.
    EXPECT_EQ (column (recID, "_Dirty"), "NULL");
    // The link has to be the id of the facet row made for "Nature", not the 3 from the record.
    EXPECT_EQ (column (recID, "_LibraryLink"), rows ("select RecID from " + q + "rdb_Library where Library='Nature'")[0]);
    EXPECT_GT (column (recID, "TouchedDate").getDoubleValue(), 0.0);
    EXPECT_GT (column (recID, "EntryDate").getDoubleValue(), 0.0);
    EXPECT_NE (column (recID, "ScannedDate"), "1970-01-01 01:00:00");

    // On an update the third argument alone decides the flag. The record says 1 both times, yet
    // the column becomes 0 for false and 1 for true.
    for (const bool dirty : { false, true })
    {
        auto update = qltest::MySQLRecordsFixture::record ({ { "Code", "C2" } });
        update->setInt (1, "_Dirty");
        EXPECT_EQ (controller->writeRecord (recID, update, dirty, {}), recID);
        EXPECT_EQ (column (recID, "_Dirty"), dirty ? "1" : "0");
    }

    // This record holds nothing but the two nulls, so the update shows clearing on its own. Code
    // cannot take NULL and becomes empty text.
    auto cleared = boost::make_shared<QLCFDictionary>();
    cleared->setNull ("Notes");   // nullable
    cleared->setNull ("Code");    // NOT NULL
    EXPECT_EQ (controller->writeRecord (recID, cleared, false, {}), recID);
    EXPECT_EQ (column (recID, "Notes"), "NULL");
    EXPECT_EQ (column (recID, "Code"), "");

    // An empty facet text clears the link without a facet row.
    sent.clear();
    EXPECT_EQ (controller->writeRecord (recID, qltest::MySQLRecordsFixture::record ({ { "CDTitle", "" } }), false, {}), recID);
    EXPECT_EQ (column (recID, "_CDTitleLink"), "0");
    // No statement may even mention a facet table, so the empty text is neither looked up nor
    // inserted.
    EXPECT_EQ (countSent ("rdb_"), 0) << sent.joinIntoString ("\n");
    EXPECT_EQ (count ("rdb_CDTitle"), 0);

    // So does a cleared (NULL) facet value: no NULL row is made for it.
    auto nulled = boost::make_shared<QLCFDictionary>();
    nulled->setNull ("Library");
    EXPECT_EQ (controller->writeRecord (recID, nulled, false, {}), recID);
    EXPECT_EQ (column (recID, "_LibraryLink"), "0");
    // The one row left is "Nature" from the first write. Clearing a record's link does not delete
    // the facet row it pointed to.
    EXPECT_EQ (count ("rdb_Library"), 1);
}

// Follows how the identifier of a new record is chosen: one passed by the caller is used, a
// persistent one is taken if it is free, and otherwise a fresh one is generated.
TEST_F (MySQLRecordWrites, NewRecordsGetAFreshUMIDAndOneKeySetIsPreparedOnce)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    auto first = fileRecord ("/t/u1.wav", { { "Category", "DOORS" } });
    const auto firstID = controller->writeRecord (-1, first, false, {});
    // The generated identifier is read from the record the caller passed in, then compared with
    // the stored column. It is 32 lowercase hexadecimal digits.
    const auto umid = first->getString ("_UMID");
    EXPECT_EQ (umid.length(), 32);
    EXPECT_TRUE (umid.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (column (firstID, "_UMID"), umid);

    auto second = fileRecord ("/t/u2.wav", { { "Category", "DOORS" } });
    const auto secondID = controller->writeRecord (-1, second, false, {});
    EXPECT_NE (second->getString ("_UMID"), umid);
    // Two records with the same keys were written, but the insert text was sent once, so the
    // prepared statement was used again. This has to be counted before the next write, whose
    // record has other keys.
    EXPECT_EQ (countSent ("INSERT IGNORE into " + q + "`metadata`"), 1);
    // Equal category text shares one facet row, so both records carry the same link.
    EXPECT_EQ (column (firstID, "_CategoryLink"), column (secondID, "_CategoryLink"));
    EXPECT_EQ (count ("rdb_Category"), 1);

    // A persistent identifier is taken while no record holds it.
    auto persistent = fileRecord ("/t/u3.wav", { { "_PersistentUMID", "persistent-1" } });
    EXPECT_GT (controller->writeRecord (-1, persistent, false, {}), 0);
    EXPECT_EQ (persistent->getString ("_UMID"), "persistent-1");
    // The second record asks for an identifier that is now in use. It is still written, but with a
    // generated identifier, which keeps _UMID distinct between the two rows.
    auto copy = fileRecord ("/t/u4.wav", { { "_PersistentUMID", "persistent-1" } });
    EXPECT_GT (controller->writeRecord (-1, copy, false, {}), 0);
    EXPECT_EQ (copy->getString ("_UMID").length(), 32);
    EXPECT_EQ (count ("metadata", "_UMID='persistent-1'"), 1);

    const auto givenID = controller->writeRecord (-1, fileRecord ("/t/u5.wav"), false, "given-umid");
    EXPECT_EQ (column (givenID, "_UMID"), "given-umid");
}

// Tags and artwork live in tables of their own, so a refused metadata row must not leave entries
// there that belong to no record. This is checked for an insert and for an update.
TEST_F (MySQLRecordWrites, AFailedWriteReturnsZeroAndStoresNoTagsOrPicture)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    // The triggers make the server raise an error for each insert or update on metadata, which
    // gives a real failure with a known message text.
    connection->execute ("CREATE TRIGGER " + q + "refuse BEFORE INSERT ON " + q + "metadata FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
    connection->execute ("CREATE TRIGGER " + q + "refuseUpdate BEFORE UPDATE ON " + q + "metadata FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");

    auto written = fileRecord ("/t/f.wav", { { "_TagsCategory", "Doors|Wood" } });
    written->setData (pngPicture (juce::Colours::red), "Picture");

    // The capture has to exist before the write, as the error text is expected in the log while
    // the caller sees only 0.
    qltest::LogCapture log;
    EXPECT_EQ (controller->writeRecord (-1, written, false, {}), 0);
    EXPECT_TRUE (log.contains ("refused"));
    EXPECT_EQ (count ("multitags"), 0);
    EXPECT_EQ (count ("multitagshash"), 0);
    EXPECT_EQ (count ("artwork"), 0);

    // Only the insert trigger goes. A row can now be created, while the update that follows is
    // still refused.
    connection->execute ("DROP TRIGGER " + q + "refuse");
    const auto recID = controller->writeRecord (-1, fileRecord ("/t/g.wav"), false, {});
    ASSERT_GT (recID, 0);
    // The same record is used again because it still carries the tags and the picture that must
    // not be stored.
    EXPECT_EQ (controller->updateRecord (recID, written), 0);
    EXPECT_EQ (count ("multitagshash"), 0);
    EXPECT_EQ (count ("artwork"), 0);
}

// Covers what updateRecord adds to the caller's changes, and that updateHook is called before the
// row is altered.
TEST_F (MySQLRecordWrites, UpdatesFillTrackFromSourceClearTheCategoryAndRunTheHookFirst)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto recID = controller->writeRecord (-1, fileRecord ("/t/a.wav", { { "CatID", "DOORWood" }, { "CategoryFull", "DOORS-WOOD" } }), false, {});
    ASSERT_GT (recID, 0);

    juce::String seenWhenHooked;
    int hookedID = 0;
    // The hook reads the row and the changes together. It captures local variables by reference
    // and stays installed for the second update below, so those variables must outlive both calls.
    controller->updateHook = [&] (int id, QLDatabaseController::Record changes)
    {
        hookedID = id;
        seenWhenHooked = column (id, "CategoryFull") + "/" + changes->getString ("Track");
    };

    // The source "CD12/7" is split at the slash into Volume "CD12" and Track "7". An empty CatID
    // also clears CategoryFull, though the changes don't name that column.
    auto changes = qltest::MySQLRecordsFixture::record ({ { "Source", "CD12/7" }, { "CatID", "" } });
    EXPECT_EQ (controller->updateRecord (recID, changes), recID);
    EXPECT_EQ (hookedID, recID);
    // "DOORS-WOOD" is still the old column value, while 7 is already the derived track: the
    // changes are completed first, then the hook runs, then the row is written.
    EXPECT_EQ (seenWhenHooked, "DOORS-WOOD/7");
    EXPECT_EQ (column (recID, "Track"), "7");
    EXPECT_EQ (column (recID, "Volume"), "CD12");
    EXPECT_EQ (column (recID, "CategoryFull"), "NULL");
    EXPECT_EQ (column (recID, "CatID"), "");
    EXPECT_EQ (column (recID, "_Dirty"), "1");

    // An update marks the row dirty by default, as the check above shows. _SetDirty set to false
    // turns that off and stores 0.
    auto clean = qltest::MySQLRecordsFixture::record ({ { "Code", "x" } });
    clean->setBool (false, "_SetDirty");
    EXPECT_EQ (controller->updateRecord (recID, clean), recID);
    EXPECT_EQ (column (recID, "_Dirty"), "0");
}

// A path change is a narrow kind of update. It touches the path columns, their hash, the linked
// waveform row and the folder link, and leaves other fields in the same record unwritten.
TEST_F (MySQLRecordWrites, FixedNamesAPathChangeWritesOnlyThePathColumnsItsWaveformRowAndItsFolderLink)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    // This database has a fixed name instead of one made by the fixture. It may already exist,
    // hence IF NOT EXISTS, and the test removes just its own row at the end.
    connection->execute ("CREATE DATABASE IF NOT EXISTS `ql_waveforms`");
    connection->execute ("CREATE TABLE IF NOT EXISTS `ql_waveforms`.`waveform` (RecID int unsigned auto_increment primary key, FilePath text, hash varchar(62))");
    connection->execute ("INSERT INTO `ql_waveforms`.`waveform` (FilePath, hash) VALUES ('/old/a.wav', 'oldhash')");
    // The server keeps last_insert_id per connection, so it has to be asked for before another
    // insert on the same connection replaces it.
    const auto waveformID = rows ("select last_insert_id()")[0];

    const auto recID = controller->writeRecord (-1, fileRecord ("/old/a.wav", { { "Description", "kept" } }), false, {});
    // The link is set directly in SQL, so that the record points at the waveform row whose path
    // should follow the move.
    connection->execute ("UPDATE " + q + "metadata SET _WaveformLink = " + waveformID + " WHERE RecID = " + juce::String (recID));

    auto move = qltest::MySQLRecordsFixture::record ({ { "FilePath", "/new/place/b.wav" }, { "Description", "ignored" } });
    // This flag turns the update into a path change. Description is in the record as well, to show
    // that it is ignored.
    move->setBool (true, "_ChangeFilePath");
    EXPECT_EQ (controller->updateRecord (recID, move), recID);

    EXPECT_EQ (column (recID, "Filename"), "b.wav");
    EXPECT_EQ (column (recID, "Pathname"), "/new/place");
    EXPECT_EQ (column (recID, "FilePath"), "/new/place/b.wav");
    EXPECT_EQ (column (recID, "_FilePathHash"), sha1OfString ("/new/place/b.wav"));
    EXPECT_EQ (column (recID, "Description"), "kept");
    // The waveform row keeps its id, and gets the new path together with the SHA-1 of that path in
    // place of "oldhash".
    EXPECT_EQ (rows ("select FilePath, hash from `ql_waveforms`.`waveform` where RecID=" + waveformID),
               juce::StringArray ("/new/place/b.wav|" + sha1OfString ("/new/place/b.wav")));
    // The new folder had no facet row before. The move has to create one and link the record to
    // it.
    const auto folderRow = rows ("select RecID from " + q + "rdb_Pathname where Pathname='/new/place'");
    ASSERT_EQ (folderRow.size(), 1);
    EXPECT_EQ (column (recID, "_PathnameLink"), folderRow[0]);

    // A path without a folder goes whole into all three columns; one ending in "/" writes nothing.
    controller->changeFilePath (recID, "bare.wav", false);
    EXPECT_EQ (column (recID, "Filename"), "bare.wav");
    EXPECT_EQ (column (recID, "Pathname"), "bare.wav");
    EXPECT_EQ (column (recID, "FilePath"), "bare.wav");

    sent.clear();
    controller->changeFilePath (recID, "/new/folder/", true);
    EXPECT_EQ (column (recID, "FilePath"), "bare.wav");
    EXPECT_EQ (countSent ("UPDATE"), 0);

    // Nothing here drops the shared database, so the inserted row is taken out by its id.
    connection->execute ("DELETE FROM `ql_waveforms`.`waveform` WHERE RecID = " + waveformID);
}

// Deleting a record also removes its playlist links and one entry in the current results. The
// smaller per-record writes, dirty flag and popularity, are checked on the record that stays.
TEST_F (MySQLRecordWrites, DeletesTakeTheRowItsPlaylistLinksAndItsPlaceInTheResults)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto kept = controller->writeRecord (-1, fileRecord ("/t/kept.wav"), false, {});
    const auto gone = controller->writeRecord (-1, fileRecord ("/t/gone.wav"), false, {});
    connection->execute ("INSERT INTO " + q + "links (playlistNameRecID, metadataRecID) VALUES (1, " + juce::String (gone) + "), (1, "
                         + juce::String (kept) + ")");
    // The deleted id is listed twice on purpose, to show below that just the first entry is
    // removed: gone, kept, gone becomes kept, gone.
    controller->results = { gone, kept, gone };
    // The writes above may have left an update pending. It is cancelled so that the later check
    // tells about the delete alone.
    controller->cancelPendingUpdate();

    sent.clear();
    // The id 0 stands for no record and must not cause any statement.
    controller->deleteRecord (0);
    EXPECT_TRUE (sent.isEmpty());

    controller->changeLoggingEnabled = true;
    QLDatabaseController::Record announced;
    // The signal carries the record as it was before the delete. Its FilePath is checked below,
    // when the row itself is already gone.
    controller->QLDBBinLogger::recordDeleted.connect ([&announced] (int, QLDatabaseController::Record previous) { announced = previous; });
    controller->deleteRecord (gone);

    EXPECT_EQ (count ("metadata", "RecID=" + juce::String (gone)), 0);
    EXPECT_EQ (count ("links"), 1);
    EXPECT_EQ (controller->results, (std::vector<int> { kept, gone }));
    ASSERT_NE (announced, nullptr);
    EXPECT_EQ (announced->getString ("FilePath"), "/t/gone.wav");
    EXPECT_FALSE (controller->isUpdatePending());   // no change is announced

    controller->setDirtyFlag (kept, true);
    EXPECT_EQ (column (kept, "_Dirty"), "1");
    controller->incrementPopularity (kept);
    controller->incrementPopularity (kept);
    EXPECT_EQ (column (kept, "Popularity"), "2");
}

// Pins the exact SQL text built from criteria, then runs it. The second argument joins the
// criteria: 0 gives "and", 1 gives "or".
TEST_F (MySQLRecordWrites, CriteriaBecomeOneSelectOfRecordIds)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    auto criterion = [] (const char* field, int type, int datatype, const char* value)
    {
        auto made = new SearchCriterion();
        made->field = field;
        made->type = type;
        made->datatype = datatype;
        made->value = value;
        return made;
    };

    // The text value is lowercased, X to x. The first criterion forms the outer select, and the
    // second becomes a nested select of ids.
    SearchCriteria plain;
    plain.add (criterion ("Description", SearchCriterion::equal, SearchCriterion::text, "X"));
    plain.add (criterion ("SampleRate", SearchCriterion::greater, SearchCriterion::number, "48000"));
    EXPECT_EQ (controller->buildCriteriaQuery (plain, 0),
               "SELECT `metadata`.recid from  `metadata` where `metadata`.`Description`= 'x' and `metadata`.recid in (SELECT `metadata`.recid from  "
               "`metadata` where `metadata`.`SampleRate`> '48000')");

    // An unknown field is dropped, so the second criterion stands alone. Library is a facet, so
    // its text is matched in the joined facet table, with the quote in the value escaped.
    SearchCriteria skipped;
    skipped.add (criterion ("NoSuchField", SearchCriterion::equal, SearchCriterion::text, "a"));
    skipped.add (criterion ("Library", SearchCriterion::contains, SearchCriterion::text, "Na'"));
    EXPECT_EQ (controller->buildCriteriaQuery (skipped, 1),
               "SELECT `metadata`.recid from `metadata` LEFT JOIN " + q + "`rdb_Library` ON `metadata`.`_LibraryLink` = `rdb_Library`.RecID "
               "WHERE `rdb_Library`.`Library` like '%na\\'%'");

    // search_index is not compared as a column: the query matches against Description and Notes
    // joined with commas.
    SearchCriteria fullText;
    fullText.add (criterion ("SampleRate", SearchCriterion::less, SearchCriterion::number, "96000"));
    fullText.add (criterion ("search_index", SearchCriterion::contains, SearchCriterion::text, "rain"));
    const auto sql = controller->buildCriteriaQuery (fullText, 1);
    EXPECT_EQ (sql, "SELECT `metadata`.recid from  `metadata` where `metadata`.`SampleRate`< '96000' or `metadata`.recid in (SELECT `metadata`.recid "
                    "from `metadata` where CONCAT_WS (',',`Description`,`Notes`)  like '%rain%')");

    // Every form is a select the server runs.
    controller->writeRecord (-1, fileRecord ("/t/rain.wav", { { "Description", "Rain on glass" }, { "Library", "Nature" } }), false, {});
    // The new record was given no SampleRate, so it is found through the word "rain" in the second
    // half of the "or".
    EXPECT_EQ (controller->selectRecIDSet (sql)->countNumberOfSetBits(), 1);
    EXPECT_EQ (controller->selectRecIDSet (controller->buildCriteriaQuery (plain, 0))->countNumberOfSetBits(), 0);
    EXPECT_EQ (connection->execute (controller->buildCriteriaQuery (skipped, 1)), 0);
}
}

namespace
{
// A criterion that can't be compared counts as matching nothing. Dropping it instead would widen
// an "and" search to whatever the remaining criteria find.
TEST_F (MySQLRecordWrites, ACriterionThatComparesNothingMatchesNoRecordAndNeverWidens)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    addFileRecord ("/t/rain.wav", { { "Description", "Rain on glass" }, { "SampleRate", "48000" } });
    addFileRecord ("/t/wind.wav", { { "Description", "Wind" }, { "SampleRate", "96000" } });

    struct Item { const char* field; int type; int datatype; const char* value; };
    struct Case { std::vector<Item> items; int mode; int count; };
    const Item rain { "Description", SearchCriterion::contains, SearchCriterion::text, "rain" };
    // Both records have a rate of at least 48000, so the first case finds 2. An unusable criterion
    // beside "rain" gives 0 with "and" (mode 0) and 1 with "or" (mode 1). Both orders are tried,
    // because the first criterion and the later ones take different places in the SQL.
    const Case cases[] = {
        { { { "SampleRate", SearchCriterion::greaterOrEqual, SearchCriterion::number, "48000" } }, 0, 2 },
        { { { "SampleRate", SearchCriterion::equal, SearchCriterion::number, "48000abc" } }, 0, 0 },
        { { { "SampleRate", SearchCriterion::yes, SearchCriterion::number, "" } }, 0, 0 },
        { { { "SampleRate", SearchCriterion::equal, SearchCriterion::date, "48000" } }, 1, 0 },
        { { rain, { "SampleRate", SearchCriterion::equal, SearchCriterion::number, "abc" } }, 0, 0 },
        { { { "SampleRate", SearchCriterion::yes, SearchCriterion::number, "" }, rain }, 0, 0 },
        { { rain, { "SampleRate", SearchCriterion::equal, SearchCriterion::number, "abc" } }, 1, 1 },
        { { { "SampleRate", SearchCriterion::yes, SearchCriterion::number, "" }, rain }, 1, 1 },
    };

    qltest::LogCapture log;
    for (const auto& c : cases)
    {
        SearchCriteria criteria;
        juce::String label;
        for (const auto& item : c.items)
        {
            auto made = new SearchCriterion();
            made->field = item.field;
            made->type = item.type;
            made->datatype = item.datatype;
            made->value = item.value;
            criteria.add (made);
            label << item.field << " " << item.type << " " << item.value << "; ";
        }
        const auto sql = controller->buildCriteriaQuery (criteria, c.mode);
        auto found = controller->selectRecIDSet (sql);
        // The loop stops at a query that yields no set, since the next line reads through the
        // pointer.
        ASSERT_NE (found, nullptr) << sql;
        EXPECT_EQ (found->countNumberOfSetBits(), c.count) << label << "mode " << c.mode << ": " << sql;
    }
    // The user is told in the log which field's criterion could not be used.
    EXPECT_TRUE (log.contains ("Advanced Find: the criterion on SampleRate"));
}
}
