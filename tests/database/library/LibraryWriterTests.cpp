/*
 * Exercises the writing of records: adding and updating them, the tag, facet and artwork rows tied
 * to them, the full-text index, and what remains after a write fails. The tests write through the
 * controller and then query the same database directly, so they check what is stored and not just
 * what a call returns. Batch tests open a transaction on the controller's database around their
 * adds, and that order decides how the writer works. Others write from several threads at once or
 * fill up a small disk.
 */
#include "LibraryTestSupport.h"

#include "ExternalTool.h"
#include "QLScopedFileSizeLimit.h"
#include "QLScopedSmallFilesystem.h"

#include "platform/alerts/QLAlertPresenter.h"

#include <sqlite3.h>

#include <thread>

using qltest::LibraryFixture;

using RecordWriter = LibraryFixture;

TEST_F (RecordWriter, TagsAreSplitTrimmedLowerCasedAndLinkedPerPiece)
{
    create();
    // The list splits at the bars into dark, dark, calm and x. The one-letter piece gets no tag,
    // so two tag rows remain, while the repeated dark still gets two links.
    const int id = add ("/Lib/a.wav", { { "_TagsMood", "Dark | dark |  Calm|x" }, { "_TagsTempo", "" } });
    ASSERT_GT (id, 0);

    EXPECT_EQ (rows ("select tag_name, tag_type from Vorlantags order by tag_name"), juce::StringArray ("calm|Mood", "dark|Mood"));
    EXPECT_EQ (rows ("select t.tag_name, count(*) from Vorlantagshash h join Vorlantags t on t.recid = h.id where h.ids = "
                     + juce::String (id) + " group by t.tag_name order by t.tag_name"),
               juce::StringArray ("calm|1", "dark|2"));

    // The summary keeps the list as it was given, with its capitals, spaces and x. The empty list
    // gets no entry in it.
    auto summary = juce::JSON::parse (scalar ("select _Tags from Vorlanmetadata"));
    EXPECT_EQ (summary["_TagsMood"].toString(), "Dark | dark |  Calm|x");
    EXPECT_FALSE (summary.hasProperty ("_TagsTempo"));

    // Written again, the record's links are rebuilt, not added to.
    auto again = record ({ { "_TagsMood", "calm" } });
    controller->writeRecord (again, false, id, {});
    EXPECT_EQ (scalar ("select count(*) from Vorlantagshash where ids = " + juce::String (id)), "1");
    // The tag dark keeps its row although the record no longer links to it, so the count stays at
    // 2 while the links drop to 1.
    EXPECT_EQ (scalar ("select count(*) from Vorlantags"), "2");
}

TEST_F (RecordWriter, ARecordWrittenAgainWithTheSummaryItWasReadWithGetsItsSummaryAnew)
{
    create();
    const int id = add ("/Lib/a.wav", { { "_TagsMood", "dark" }, { "_TagsTempo", "slow" } });
    ASSERT_GT (id, 0);
    const auto first = scalar ("select _Tags from Vorlanmetadata where recid=" + juce::String (id));

    // A record read back from the library brings its summary with its tag lists: each write
    // sums up the lists anew, and the summary never holds the one before it.
    for (int write = 0; write < 3; ++write)
    {
        // Read again on each pass, so that a summary which took in the one before it would grow
        // and no longer equal the first.
        const auto stored = scalar ("select _Tags from Vorlanmetadata where recid=" + juce::String (id));
        auto again = record ({ { "_Tags", stored.toRawUTF8() }, { "_TagsMood", "dark" }, { "_TagsTempo", "slow" } });
        ASSERT_EQ (controller->writeRecord (again, false, id, {}), id);
        EXPECT_EQ (scalar ("select _Tags from Vorlanmetadata where recid=" + juce::String (id)), first) << "write " << write;
    }
    auto summary = juce::JSON::parse (first);
    EXPECT_EQ (summary["_TagsMood"].toString(), "dark");
    EXPECT_EQ (summary["_TagsTempo"].toString(), "slow");
    EXPECT_FALSE (summary.hasProperty ("_Tags"));

    // Without tag lists the summary it brings is the one stored.
    auto summaryOnly = record ({ { "_Tags", first.toRawUTF8() }, { "Description", "rain" } });
    ASSERT_EQ (controller->writeRecord (summaryOnly, false, id, {}), id);
    EXPECT_EQ (scalar ("select _Tags from Vorlanmetadata where recid=" + juce::String (id)), first);
    // The write without tag lists leaves the record's two tag links in place as well.
    EXPECT_EQ (rows ("select t.tag_name from Vorlantagshash h join Vorlantags t on t.recid = h.id where h.ids = " + juce::String (id)
                     + " order by t.tag_name"),
               juce::StringArray ("dark", "slow"));
}

TEST_F (RecordWriter, AnUpdateChangesTheRecordsTagsOnlyWhenItBringsTagLists)
{
    create();
    struct Case { const char* what; std::vector<std::pair<const char*, const char*>> changes;
                  juce::StringArray links; const char* summary; };
    // Every record starts with dark and calm. Editing another field keeps both links, a new list
    // replaces them with its own lower-cased tag, and an emptied list removes them and sets _Tags
    // to NULL.
    const Case cases[] = {
        { "an edit of another field", { { "Description", "heavy rain" } }, { "Mood|calm", "Mood|dark" }, R"({"_TagsMood": "dark|calm"})" },
        { "a list made anew", { { "_TagsMood", "Still" } }, { "Mood|still" }, R"({"_TagsMood": "Still"})" },
        { "a list emptied", { { "_TagsMood", "" } }, {}, "<null>" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        const int id = add ("/Lib/t" + juce::String (++n) + ".wav", { { "_TagsMood", "dark|calm" }, { "Description", "rain" } });
        ASSERT_GT (id, 0);
        auto changes = record ({});
        // An empty string still counts as a tag list that was brought along, unlike a key that is
        // absent.
        for (const auto& [key, value] : c.changes)
            changes->setString (value, key);
        ASSERT_EQ (controller->updateRecord (id, changes), id) << c.what;
        EXPECT_EQ (rows ("select t.tag_type, t.tag_name from Vorlantagshash h join Vorlantags t on t.recid = h.id where h.ids = "
                         + juce::String (id) + " order by t.tag_name"), c.links) << c.what;
        EXPECT_EQ (scalar ("select ifnull(_Tags, '<null>') from Vorlanmetadata where recid=" + juce::String (id)), c.summary) << c.what;
    }
    // The first case's record has recid 1 in this new library, so this checks that its edit was
    // stored.
    EXPECT_EQ (scalar ("select Description from Vorlanmetadata where recid=1"), "heavy rain");
}

TEST_F (RecordWriter, ValuesAreStoredInTheirColumnForms)
{
    // The times below are built as UTC, so a fixed zone keeps the expected texts the same on every
    // machine.
    qltest::ScopedTimeZone zone ("UTC");
    create();

    struct Case { const char* column; std::function<void (QLCFDictionary&)> set; const char* stored; };
    // ReleaseDate keeps the date alone, while ModificationDate keeps the time as well. Text that
    // is not a date is stored as an empty string and not as NULL, whereas a null or a bool given
    // for Description ends up as NULL. juce::Time counts months from 0, so (2020, 0, 2) is 2
    // January.
    const Case cases[] = {
        { "ReleaseDate", [] (QLCFDictionary& r) { r.setString ("2019-03-07", "ReleaseDate"); }, "2019-03-07" },
        { "ReleaseDate", [] (QLCFDictionary& r) { r.setString ("2019-03-07 10:20:30", "ReleaseDate"); }, "2019-03-07" },
        { "ReleaseDate", [] (QLCFDictionary& r) { r.setString ("not a date at all", "ReleaseDate"); }, "" },
        { "ReleaseDate", [] (QLCFDictionary& r) { r.setDate (juce::Time (2020, 0, 2, 3, 4, 5, 0, false), "ReleaseDate"); }, "2020-01-02" },
        { "ModificationDate", [] (QLCFDictionary& r) { r.setDate (juce::Time (2020, 0, 2, 3, 4, 5, 0, false), "ModificationDate"); }, "2020-01-02 03:04:05" },
        { "SampleRate", [] (QLCFDictionary& r) { r.setInt (44100, "SampleRate"); }, "44100" },
        { "Duration", [] (QLCFDictionary& r) { r.setDouble (2.5, "Duration"); }, "2.5" },
        { "Description", [] (QLCFDictionary& r) { r.setNull ("Description"); }, "<null>" },
        { "Description", [] (QLCFDictionary& r) { r.setBool (true, "Description"); }, "<null>" },
    };

    int n = 0;
    for (auto& c : cases)
    {
        auto r = record ({});
        r->setString ("/Lib/v" + juce::String (++n) + ".wav", "FilePath");
        c.set (*r);
        const int id = controller->addRecord (r, true, 0, false);
        ASSERT_GT (id, 0) << c.column;

        // ifnull makes NULL visible as a text of its own, because scalar would otherwise give an
        // empty string for both NULL and empty text.
        EXPECT_EQ (scalar ("select ifnull(" + juce::String (c.column) + ", '<null>') from Vorlanmetadata where recid=" + juce::String (id)),
                   c.stored) << c.column << " case " << n;
    }
}

TEST_F (RecordWriter, AFacetValueGetsOneRowSharedByEveryRecordThatHasIt)
{
    create();
    const int first = add ("/Lib/a.wav", { { "Library", "Foley" } });
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Library"), "1");

    const int second = add ("/Lib/b.wav", { { "Library", "Foley" } });
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Library"), "1");
    // Both records link to recid 1, the single Foley row, and the second add made no row of its
    // own.
    EXPECT_EQ (rows ("select _LibraryLink from Vorlanmetadata where recid in (" + juce::String (first) + "," + juce::String (second) + ")"),
               juce::StringArray ("1", "1"));

    add ("/Lib/c.wav", { { "Library", "Ambience" } });
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Library"), "2");
}

TEST_F (RecordWriter, PicturesAreStoredOnceAndANullPictureClearsTheLink)
{
    create();
    // 13 is the length of the text without its terminating zero.
    juce::MemoryBlock bytes ("picture-bytes", 13);

    auto withPicture = [&] (const char* path)
    {
        auto r = record ({ { "FilePath", path } });
        r->setData (bytes, "Picture");
        return controller->addRecord (r, true, 0, false);
    };

    const int first = withPicture ("/Lib/a.wav");
    const int second = withPicture ("/Lib/b.wav");
    // Equal bytes share one artwork row, so both records must carry the same link.
    EXPECT_EQ (scalar ("select count(*) from artwork"), "1");
    EXPECT_GT (controller->getPictureLink (first), 0);
    EXPECT_EQ (controller->getPictureLink (first), controller->getPictureLink (second));

    auto full = controller->getMetadataForRecID (first, true, false);
    EXPECT_EQ (full->getString ("hash"), scalar ("select hash from artwork"));
    EXPECT_EQ (*full->getData ("Picture"), bytes);

    auto cleared = record ({});
    // An explicit null is what asks the update to remove the picture link.
    cleared->setNull ("Picture");
    controller->updateRecord (first, cleared);
    EXPECT_EQ (controller->getPictureLink (first), 0);
    // The cleared link is stored as 0 and not as NULL, which scalar would have returned as an
    // empty string.
    EXPECT_EQ (scalar ("select _PictureLink from Vorlanmetadata where recid=" + juce::String (first)), "0");
}

TEST_F (RecordWriter, ConcurrentFirstInsertsOfOnePictureShareOneRow)
{
    create();
    constexpr int pictures = 20;
    // One list per thread, and each thread appends to its own, so the lists need no lock. The
    // outer vector must not change size while the threads hold references into it.
    std::vector<std::vector<int>> ids (4);
    std::vector<std::thread> threads;

    for (auto& out : ids)
        threads.emplace_back ([this, &out]
        {
            for (int i = 0; i < pictures; ++i)
            {
                auto r = boost::make_shared<QLCFDictionary>();
                const juce::String text ("shared picture " + juce::String (i));
                // length counts characters, which equals the number of bytes here because the text
                // is plain ASCII.
                r->setData (juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()), "Picture");
                out.push_back (controller->addArtwork (r));
            }
        });

    // The results may be read only after every thread has been joined.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (scalar ("select count(*) from artwork"), juce::String (pictures));

    // All threads add the same pictures in the same order, so the lists must match item by item:
    // whichever thread comes second gets the id of the row that is already there.
    for (auto& out : ids)
        EXPECT_EQ (out, ids[0]);

    // Checking one list for a 0 is enough, since the others were just found equal to it.
    EXPECT_EQ (std::count (ids[0].begin(), ids[0].end(), 0), 0);
}

TEST_F (RecordWriter, AnUpdateKeepsTheStoredUMIDMarksDirtyAndStampsTheTouch)
{
    create();
    const int id = add ("/Lib/a.wav");
    const auto stored = scalar ("select _UMID from Vorlanmetadata");
    // Known values are written past the controller, so that the dirty mark and the new time set by
    // the update can be told from what the add stored.
    controller->getDatabase()->execute ("UPDATE Vorlanmetadata SET _Dirty = 0, TouchedDate = 5");

    auto changes = record ({ { "_UMID", "ffffffffffffffffffffffffffffffff" }, { "Description", "edited" } });
    EXPECT_EQ (controller->updateRecord (id, changes), id);

    EXPECT_EQ (scalar ("select _UMID, _Dirty, Description from Vorlanmetadata"), stored + "|1|edited");
    // The update also corrects the caller's dictionary: the UMID it brought is replaced by the
    // stored one, and TouchedDate is filled in with the value that was written.
    EXPECT_EQ (changes->getString ("_UMID"), stored);
    EXPECT_GT (scalar ("select TouchedDate from Vorlanmetadata").getIntValue(), 600000000);
    EXPECT_EQ (changes->getInt ("TouchedDate"), scalar ("select TouchedDate from Vorlanmetadata").getIntValue());

    auto clean = record ({ { "Description", "kept clean" } });
    // _SetDirty steers the writer. With false the update stores _Dirty as 0, although the update
    // before it had left a 1.
    clean->setBool (false, "_SetDirty");
    controller->updateRecord (id, clean);
    EXPECT_EQ (scalar ("select _Dirty from Vorlanmetadata"), "0");
}

TEST_F (RecordWriter, AFailedUpdateIsReportedAsAFailure)
{
    create();
    const int id = add ("/Lib/a.wav");
    controller->getColumnNames();   // cached, so the writer still believes in the table
    controller->getDatabase()->execute ("DROP TABLE Vorlanmetadata");

    qltest::LogCapture log;
    EXPECT_EQ (controller->updateRecord (id, record ({ { "Description", "lost" } })), -1);
}

TEST_F (RecordWriter, WritersAnnounceTheirRecordsWithTheFullTextFields)
{
    create();
    std::vector<std::pair<int, bool>> seen;
    juce::StringArray fields;
    // The slot keeps every id with its update flag, but only the last field list, so the check on
    // fields below is about the second write.
    controller->recordWritten.connect ([&] (QLDatabaseController::Record, int id, bool update, const juce::StringArray& f)
    {
        seen.emplace_back (id, update);
        fields = f;
    });

    const int id = add ("/Lib/a.wav");
    controller->updateRecord (id, record ({ { "Description", "x" } }));

    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], std::make_pair (id, false));
    EXPECT_EQ (seen[1], std::make_pair (id, true));
    // Keywords is listed although the update brought only Description, so the list names the
    // library's full-text fields and not the changed ones.
    EXPECT_EQ (fields, juce::StringArray ("Description", "Keywords"));
}

TEST_F (RecordWriter, ManyWritesShareTheCallersTransaction)
{
    create();
    auto db = controller->getDatabase();
    db->beginTransaction();

    for (int i = 0; i < 3; ++i)
        add ("/Lib/t" + juce::String (i) + ".wav");

    // Had an add committed on its own, the caller's transaction would be over by now.
    EXPECT_TRUE (db->isInTransaction());
    db->endTransaction();
    EXPECT_FALSE (db->isInTransaction());
    EXPECT_EQ (controller->getRecordCount(), 3);
}

TEST_F (RecordWriter, WritersOnSeveralThreadsAreSerialised)
{
    create();
    constexpr int threadCount = 4, perThread = 50;
    std::vector<std::thread> threads;
    // Atomic because every thread may count up, and gtest checks are left to the main thread.
    std::atomic<int> failures { 0 };

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([this, t, &failures]
        {
            for (int i = 0; i < perThread; ++i)
            {
                // The temporary string behind toRawUTF8 lives until the whole statement ends, so
                // the pointer is still valid while record copies the text into the dictionary.
                auto r = record ({ { "Library", "Shared" }, { "Category", ("Cat" + juce::String (i % 5)).toRawUTF8() },
                                   { "_TagsMood", "dark|calm" } });
                r->setString ("/Lib/t" + juce::String (t) + "/" + juce::String (i) + ".wav", "FilePath");

                // Every write is followed by a lookup and a full read, so reads on one thread mix
                // with writes on the others.
                if (controller->addRecord (r, true, 0, false) < 1
                    || controller->getMetadataForRecID (controller->findRecIDByFilePath (r->getString ("FilePath")), true, true) == nullptr)
                    ++failures;
            }
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (controller->getRecordCount(), threadCount * perThread);
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Library"), "1");
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Category"), "5");
    EXPECT_EQ (scalar ("select count(*) from Vorlantags"), "2");
    // Two tags on each of the 4 * 50 records make 400 links, though only two tag rows exist.
    EXPECT_EQ (scalar ("select count(*) from Vorlantagshash"), juce::String (2 * threadCount * perThread));
    // A record that lost the race to create a facet row must still be linked to the row that won.
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where _LibraryLink is null or _CategoryLink is null"), "0");
}

//==================================================================================================
// Inside the caller's transaction new records go in with the triggers suspended and the writer
// does their work; what the library holds afterwards must be what the triggers would have made.

namespace
{
/** 0 when the full-text index holds exactly what its content table says. */
int fullTextIntegrity (QLSQLite& db)
{
    // For a full-text table, an insert into the column named after the table is a command and adds
    // no row. This one ends with an error code when index and content differ.
    return db.execute ("INSERT INTO fulltext(fulltext) VALUES('integrity-check')");
}

// SQLite calls this while it compiles a statement, and SQLITE_DENY makes the compilation fail.
// Only an INSERT on the table fulltext itself is refused; the tables behind it have other names
// and pass. The table name is null for some actions, so it is tested before it is compared.
int refuseFullTextInserts (void*, int action, const char* table, const char*, const char*, const char*)
{
    return action == SQLITE_INSERT && table != nullptr && juce::String (table) == "fulltext" ? SQLITE_DENY : SQLITE_OK;
}
}

TEST_F (RecordWriter, ABatchInTheCallersTransactionIsIndexedLikeSingleWritesAndLeavesTheTriggersInPlace)
{
    create();
    auto db = controller->getDatabase();
    // Temporary triggers are listed in a catalogue of their own, so both are read. The sorted list
    // is compared with a second reading after the batch.
    const auto triggers = rows ("select name from sqlite_master where type = 'trigger' union all "
                                "select name from sqlite_temp_master where type = 'trigger' order by 1");
    ASSERT_GE (triggers.size(), 5);

    // Written before the transaction begins, so this record takes the ordinary path and serves as
    // the one to compare with.
    const int single = add ("/Lib/single.wav", { { "Description", "thunder alone" }, { "Library", "Nature" } });
    db->beginTransaction();

    for (int i = 0; i < 40; ++i)
        ASSERT_GT (add ("/Lib/b" + juce::String (i) + ".wav", { { "Description", "thunder clap" }, { "Library", "Nature" }, { "_TagsMood", "dark" } }), 0);

    // The batch's terms wait in memory for one segment, instead of one segment per record.
    EXPECT_LE (scalar ("select count(*) from fulltext_segdir").getIntValue(), 2);

    // Any other write in the same transaction runs with every trigger: this row is indexed too.
    EXPECT_EQ (db->execute ("INSERT INTO Vorlanmetadata (FilePath, Description) VALUES ('/Lib/raw.wav', 'thunder raw')"), 0);

    // The batch goes on after the raw insert, so records on both sides of the change must end up
    // in the index.
    for (int i = 40; i < 50; ++i)
        ASSERT_GT (add ("/Lib/b" + juce::String (i) + ".wav", { { "Description", "thunder clap" }, { "Library", "Nature" }, { "_TagsMood", "dark" } }), 0);

    db->endTransaction();

    EXPECT_EQ (fullTextIntegrity (*db), 0);
    // One single record, 50 from the batch and the raw row make 52.
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'thunder'"), "52");
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'clap'"), "50");
    EXPECT_EQ (scalar ("select count(*) from Vorlantagshash"), "50");
    EXPECT_EQ (rows ("select name from sqlite_master where type = 'trigger' union all "
                     "select name from sqlite_temp_master where type = 'trigger' order by 1"), triggers);

    // The triggers work as before for updates and deletes of batch records and single ones.
    const int batched = controller->findRecIDByFilePath ("/Lib/b3.wav");
    EXPECT_EQ (controller->updateRecord (batched, record ({ { "Description", "lightning" } })), batched);
    db->execute ("DELETE FROM Vorlanmetadata WHERE recid = " + juce::String (single));
    EXPECT_EQ (fullTextIntegrity (*db), 0);
    // From the 52 matches one goes with the update to lightning and one with the deleted single
    // record, which leaves 50.
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'thunder'"), "50");
    EXPECT_EQ (scalar ("select docid from fulltext where fulltext match 'lightning'"), juce::String (batched));
}

TEST_F (RecordWriter, AFailingRecordInTheMiddleOfABatchLeavesEveryOtherRecordWritten)
{
    // This template declares Rating2 as NOT NULL, which gives the batch a record that SQLite
    // itself refuses.
    create ("Typed", "typed");
    auto db = controller->getDatabase();
    qltest::LogCapture log;

    auto typed = [this] (const char* path, const char* rating)
    {
        auto r = record ({ { "Category", "STORM" } });
        r->setString (path, "FilePath");

        // Without a rating the key is left out entirely, so the insert has no value for the
        // column.
        if (rating != nullptr)
            r->setString (rating, "Rating2");

        return controller->addRecord (r, true, 0, false);
    };

    db->beginTransaction();
    const int first = typed ("/Lib/first.wav", "1");
    EXPECT_EQ (typed ("/Lib/missing.wav", nullptr), -1);   // Rating2 may not be null
    const int last = typed ("/Lib/last.wav", "3");
    db->endTransaction();

    EXPECT_GT (first, 0);
    EXPECT_GT (last, 0);
    // The transaction still commits after the failure: both neighbours are there, and the refused
    // record left no row.
    EXPECT_EQ (rows ("select FilePath from Vorlanmetadata order by recid"), juce::StringArray ("/Lib/first.wav", "/Lib/last.wav"));
    EXPECT_EQ (fullTextIntegrity (*db), 0);
    // The search finds STORM with a lower-case word because the tokenizer folds case. A count of 2
    // shows that the failed record is not in the index.
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'storm'"), "2");
}

TEST_F (RecordWriter, ARecordWhoseIndexEntryIsRefusedIsTakenBackAndTheBatchGoesOn)
{
    create();
    auto db = controller->getDatabase();
    qltest::LogCapture log;

    db->beginTransaction();
    const int first = add ("/Lib/first.wav", { { "Description", "gong" }, { "Library", "Nature" } });

    // Inserts into the records table still pass, so the failure comes from the index entry alone
    // and the record's own row has to be taken back.
    sqlite3_set_authorizer (db->getHandle(), refuseFullTextInserts, nullptr);
    EXPECT_EQ (add ("/Lib/refused.wav", { { "Description", "gong" }, { "Library", "Nature" }, { "_TagsMood", "dark" } }), -1);
    // The callback stays on the connection until it is replaced, so it must go before the last
    // record is written.
    sqlite3_set_authorizer (db->getHandle(), nullptr, nullptr);

    const int last = add ("/Lib/last.wav", { { "Description", "gong" }, { "Library", "Nature" } });
    db->endTransaction();

    EXPECT_GT (first, 0);
    EXPECT_GT (last, 0);
    EXPECT_EQ (rows ("select FilePath from Vorlanmetadata order by recid"), juce::StringArray ("/Lib/first.wav", "/Lib/last.wav"));
    // The refused record was the only one with tags, so a 0 shows that its links were taken back
    // too.
    EXPECT_EQ (scalar ("select count(*) from Vorlantagshash"), "0");
    EXPECT_EQ (fullTextIntegrity (*db), 0);
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'gong'"), "2");
}

TEST_F (RecordWriter, ATriggerThisProgramDoesNotMakeStillFiresForEveryRecordOfABatch)
{
    // Another program's trigger on the records, in the file and on the connection: the writer
    // cannot do its work, so the batch is written with the triggers on.
    const char* const cases[] = {
        "CREATE TRIGGER audit_insert AFTER INSERT ON Vorlanmetadata BEGIN INSERT INTO audit VALUES (new.recid); END",
        "CREATE TEMP TRIGGER audit_insert AFTER INSERT ON main.Vorlanmetadata BEGIN INSERT INTO audit VALUES (new.recid); END",
    };

    int n = 0;

    for (auto* trigger : cases)
    {
        // Each trigger gets a new library, Audit1 and then Audit2. The database is fetched after
        // create, so that it is the one just made.
        create ("Audit" + juce::String (++n));
        auto db = controller->getDatabase();
        ASSERT_EQ (db->execute ("CREATE TABLE audit (id INTEGER)"), 0);
        // A temporary trigger exists only on the connection that created it, so it has to be made
        // on the one the controller writes through.
        ASSERT_EQ (db->execute (trigger), 0);

        db->beginTransaction();

        for (int i = 0; i < 5; ++i)
            ASSERT_GT (add ("/Lib/a" + juce::String (i) + ".wav", { { "Description", "hum" } }), 0);

        db->endTransaction();

        // One audit row per record proves that the trigger fired for the whole batch, not just for
        // its first record.
        EXPECT_EQ (scalar ("select count(*) from audit"), "5") << trigger;
        EXPECT_EQ (fullTextIntegrity (*db), 0) << trigger;
        EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'hum'"), "5") << trigger;
    }
}

TEST_F (RecordWriter, RecordsWithPicturesAndNewFacetValuesInABatchAreIndexedAndLinkedLikeTheRest)
{
    // A picture or a new facet value is written with the triggers on, between records written
    // without them: the batch keeps switching and must come out as single writes would.
    create();
    auto db = controller->getDatabase();
    juce::MemoryBlock bytes ("picture-bytes", 13);
    db->beginTransaction();

    // Pictures fall on records 0, 3, 6 and 9. New is first used by record 0 and Nature by record
    // 1, and from then on both facet rows exist.
    for (int i = 0; i < 12; ++i)
    {
        auto r = record ({ { "Description", "whoosh" }, { "Library", i % 4 == 0 ? "New" : "Nature" } });
        r->setString ("/Lib/p" + juce::String (i) + ".wav", "FilePath");

        if (i % 3 == 0)
            r->setData (bytes, "Picture");

        ASSERT_GT (controller->addRecord (r, true, 0, false), 0) << i;
    }

    db->endTransaction();

    EXPECT_EQ (fullTextIntegrity (*db), 0);
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match 'whoosh'"), "12");
    // The four records with a picture share the same bytes but must each carry a link.
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where _PictureLink > 0"), "4");
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Library"), "2");
    EXPECT_EQ (scalar ("select count(*) from Vorlanmetadata where _LibraryLink is null"), "0");
}

TEST_F (RecordWriter, AWriteTheDiskRefusesGivesNoIdIsShownOnceAndLeavesTheFileWhole)
{
    // The recorder is declared before the object that installs it, so it is still alive when that
    // object is destroyed.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    create ("Full");
    ASSERT_GT (add ("/Lib/first.wav", { { "Description", "door" } }), 0);
    // Replacing the controller closes the library, so that the file is complete when its size is
    // taken and it is copied.
    controller = std::make_unique<QLSQLiteController>();
    const auto made = libraryFile ("Full");

    // The library on a disk with room for a little more (a file-size limit where mounting is refused).
    const juce::int64 room = 256 * 1024;
    qltest::ScopedSmallFilesystem disk (made.getSize() + room);
    qltest::TempFolder elsewhere;
    const auto library = (disk.isMounted() ? disk.getFolder() : elsewhere.get()).getChildFile ("Full.sqlite");
    ASSERT_TRUE (made.copyFileTo (library));
    std::unique_ptr<qltest::ScopedFileSizeLimit> limit;
    if (! disk.isMounted())
    {
        limit = std::make_unique<qltest::ScopedFileSizeLimit> (made.getSize() + room);
        if (! limit->isSet())
            GTEST_SKIP() << disk.whyNot() << ", and no file-size limit could be set";
    }
    ASSERT_TRUE (controller->openDatabaseFile (library).wasOk());

    // Each write is its own transaction: the disk fills at one of the commits.
    const auto text = juce::String::repeatedString ("rain on a tin roof ", 200);
    // written starts at 1 because the copy already holds first.wav.
    int written = 1, failedAt = -1;
    // One description is 19 * 200 = 3800 bytes, so 400 of them need 1,520,000 bytes against
    // 262,144 bytes of room. The loop stops at the first failure, and its limit keeps the test
    // from running on if none comes.
    for (int i = 0; i < 400 && failedAt < 0; ++i)
    {
        const auto id = add ("/Lib/rain" + juce::String (i) + ".wav", { { "Description", text.toRawUTF8() } });
        if (id > 0)
            ++written;
        else
            failedAt = i;
    }
    ASSERT_GE (failedAt, 0) << "the disk never filled";
    // A second failure is needed to show that the alert is not repeated.
    EXPECT_EQ (add ("/Lib/again.wav", { { "Description", text.toRawUTF8() } }), -1);

    // The alert may arrive after the failed write has returned, so the test waits for the first
    // one and then runs the message loop a little longer, giving a second one time to show up.
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() > 0; }));
    qltest::runMessageLoopFor (100);
    ASSERT_EQ (alerts.count(), 1) << "each failed write was shown";
    EXPECT_EQ (alerts.alerts()[0].title, "Database error");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (library.getFullPathName())) << alerts.alerts()[0].text;
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("disk is full")) << alerts.alerts()[0].text;
    EXPECT_TRUE (controller->getWriteFailure().isNotEmpty());

    // The library is closed and the limit lifted before the outside tool opens the file. Resetting
    // limit does nothing when the small disk was mounted and no limit was made.
    controller = std::make_unique<QLSQLiteController>();
    limit.reset();
    const auto check = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), "PRAGMA integrity_check" });
    EXPECT_EQ (check.output.trim(), "ok");
    const auto count = qltest::runExternalTool ({ "sqlite3", library.getFullPathName(), "SELECT count(*) FROM Vorlanmetadata" });
    EXPECT_EQ (count.output.trim().getIntValue(), written) << "a write reported failed left its record, or a good one was lost";
}

TEST_F (RecordWriter, ARecordPreparedOnAnotherThreadIsStoredAsAddRecordStoresIt)
{
    qltest::ScopedTimeZone zone ("UTC");
    create ("Effects", "Music");
    ASSERT_NE (controller->getColumnNames(), nullptr);   // the list a preparation is made for

    // The dash and the accented letters take two or three bytes each in UTF-8, so mixing up bytes
    // and characters would change the stored text.
    const auto described = juce::String::fromUTF8 ("Thunder \xe2\x80\x93 \xc3\xa9t\xc3\xa9, gr\xc3\xaale");
    // Both records are filled by the same function, so apart from the path any difference must
    // come from the way they were written.
    const auto fill = [&described] (QLCFDictionary& r, const juce::String& path)
    {
        r.setString (path, "FilePath");
        r.setString (described, "Description");
        r.setString ("Nature", "Library");
        r.setNull ("Category");
        r.setInt (48000, "SampleRate");
        r.setInt (96000, "TotalFrames");
        r.setDouble (2.5, "Duration");
        r.setDate (juce::Time (2021, 4, 6, 7, 8, 9, 0, false), "CreationDate");
        r.setDate (juce::Time (2022, 0, 2, 3, 4, 5, 0, false), "ModificationDate");
        r.setString ("dark | stormy", "_TagsMood");
        r.setString ("not a column", "SomethingElse");
    };

    auto plain = boost::make_shared<QLCFDictionary>();
    fill (*plain, "/Lib/plain.wav");
    const int plainId = controller->addRecord (plain, false, 0, false);
    ASSERT_GT (plainId, 0);

    auto ready = boost::make_shared<QLCFDictionary>();
    fill (*ready, "/Lib/ready.wav");
    QLDatabaseController::PreparedRecord prepared;
    // join returns only after the preparation is finished, so prepared can be read here without a
    // lock.
    std::thread ([&] { prepared = controller->prepareNewRecord (*ready); }).join();
    ASSERT_NE (prepared, nullptr);
    const int readyId = controller->addPreparedRecord (ready, prepared, false);
    ASSERT_GT (readyId, 0);

    // Every column alike but those that name the file or the moment and identity of the write.
    juce::StringArray compared;
    for (const auto& line : rows ("select name from pragma_table_info('Vorlanmetadata')"))
        if (! juce::StringArray { "recid", "FilePath", "Filename", "_FilePathHash", "_UMID", "EntryDate", "ScannedDate", "TouchedDate" }.contains (line))
            compared.add ("ifnull(quote(`" + line + "`), 'absent')");
    // Guards against a comparison that would pass because the column list came back nearly empty.
    ASSERT_GT (compared.size(), 10);
    // quote puts text in quotation marks but leaves numbers bare, so a value stored under another
    // type shows as a difference.
    const auto row = [&] (int id) { return scalar ("select " + compared.joinIntoString (", ") + " from Vorlanmetadata where recid=" + juce::String (id)); };
    EXPECT_EQ (row (plainId), row (readyId));
    EXPECT_EQ (scalar ("select Description from Vorlanmetadata where recid=" + juce::String (readyId)), described);
    // ReleaseDate was not given: the stored date is that of CreationDate, where month 4 means May.
    EXPECT_EQ (scalar ("select ReleaseDate from Vorlanmetadata where recid=" + juce::String (readyId)), "2021-05-06");
    const auto tags = [&] (int id) { return rows ("select t.tag_name from Vorlantagshash h join Vorlantags t on t.recid = h.id where h.ids=" + juce::String (id) + " order by 1"); };
    EXPECT_EQ (tags (readyId), juce::StringArray ({ "dark", "stormy" }));
    EXPECT_EQ (tags (plainId), tags (readyId));
    EXPECT_EQ (fullTextIntegrity (*controller->getDatabase()), 0);
    EXPECT_EQ (scalar ("select count(*) from fulltext where fulltext match " + juce::String::fromUTF8 ("'gr\xc3\xaale'")), "2");

    // A preparation made before the library gained a column is made again at the write, so the
    // new column gets its value; one given with another record is not taken for this one.
    auto later = boost::make_shared<QLCFDictionary>();
    fill (*later, "/Lib/later.wav");
    later->setString ("WTHR", "CatID");
    // This must come before the columns are added below, or the preparation would already know
    // CatID and the check would show nothing.
    auto early = controller->prepareNewRecord (*later);
    ASSERT_NE (early, nullptr);
    controller->addLocalisedCategoryColumns();
    const int laterId = controller->addPreparedRecord (later, early, false);
    ASSERT_GT (laterId, 0);
    EXPECT_EQ (scalar ("select CatID from Vorlanmetadata where recid=" + juce::String (laterId)), "WTHR");

    auto other = boost::make_shared<QLCFDictionary>();
    fill (*other, "/Lib/other.wav");
    other->setString ("Wind", "Description");
    // The preparation belongs to ready, whose description is about thunder. Finding Wind in the
    // stored row shows that the values were taken from other itself.
    const int otherId = controller->addPreparedRecord (other, controller->prepareNewRecord (*ready), false);
    ASSERT_GT (otherId, 0);
    EXPECT_EQ (scalar ("select Description from Vorlanmetadata where recid=" + juce::String (otherId)), "Wind");
}
