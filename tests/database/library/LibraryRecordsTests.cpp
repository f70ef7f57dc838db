/*
 * Covers the records of a library: adding, replacing, moving, updating and reading them back. Most
 * tests pass a record to addRecord or updateRecord and compare three views of the outcome: the
 * returned id, the record object, which addRecord fills in as it works, and the stored row read
 * with SQL. Lookups by path go through the stored path hash, so several tests depend on whether a
 * row has one. The rest check the insert and update statements underneath, how field names are
 * matched to columns, and the spot items and signals that follow a change.
 */
#include "LibraryTestSupport.h"

#include "foundation/values/QLCFDate.h"
#include "waveform/pathhash/QLPathHash.h"

using qltest::LibraryFixture;

using LibraryRecords = LibraryFixture;

namespace
{
// Accepts 32 lowercase hex digits without dashes. The length test is needed because containsOnly
// is also true for an empty text.
bool isUUIDText (const juce::String& text)
{
    return text.length() == 32 && text.containsOnly ("0123456789abcdef");
}
}

TEST_F (LibraryRecords, AddingFillsTheHashTheLengthAndAFreshUMID)
{
    create();
    auto r = record ({ { "FilePath", "/Lib/Rain/rain01.wav" } });
    // 96000 frames at 48000 per second give the 2.0 seconds expected in _Time.
    r->setInt (96000, "TotalFrames");
    r->setInt (48000, "SampleRate");

    const int id = controller->addRecord (r, true, 0, false);
    ASSERT_GT (id, 0);

    // addRecord writes the derived values into the record it was given, so the caller sees the
    // length and the new identifier without reading the row back.
    EXPECT_DOUBLE_EQ (r->getDouble ("_Time"), 2.0);
    EXPECT_EQ (scalar ("select _Time, _FilePathHash from Vorlanmetadata"), "2|" + sha1OfString ("/Lib/Rain/rain01.wav"));
    EXPECT_TRUE (isUUIDText (r->getString ("_UMID")));
    EXPECT_EQ (scalar ("select _UMID from Vorlanmetadata"), r->getString ("_UMID"));
    EXPECT_EQ (controller->findRecIDByFilePath ("/Lib/Rain/rain01.wav"), id);
    EXPECT_EQ (controller->filePathForRecID (id), "/Lib/Rain/rain01.wav");
    EXPECT_EQ (controller->getMetadataForUMID (r->getString ("_UMID"))->getInt ("RecID"), id);
}

TEST_F (LibraryRecords, AnExistingPathIsSkippedInModeZeroAndRewrittenInModeOne)
{
    create();
    const int id = add ("/Lib/a.wav", { { "Description", "old" }, { "Category", "Rain" } });
    ASSERT_GT (id, 0);

    qltest::LogCapture log;
    // In mode 0 a known path gives -1 and not the existing id, so a caller cannot learn the id
    // from a skipped add.
    EXPECT_EQ (add ("/Lib/a.wav", { { "Description", "new" } }), -1);
    EXPECT_EQ (controller->getRecordCount(), 1);
    EXPECT_EQ (scalar ("select Description from Vorlanmetadata"), "old");

    auto again = record ({ { "FilePath", "/Lib/a.wav" }, { "Description", "new" } });
    EXPECT_EQ (controller->addRecord (again, true, 1, false), id);
    EXPECT_EQ (controller->getRecordCount(), 1);
    // Mode 1 rewrites the whole row under its old id. The second record names no Category, so Rain
    // is cleared and the text after the bar is empty.
    EXPECT_EQ (scalar ("select Description, Category from Vorlanmetadata"), "new|");
}

TEST_F (LibraryRecords, AKnownUMIDUnderTheSamePathIsSkippedInModeZero)
{
    create();
    const juce::String umid ("00112233445566778899aabbccddeeff");
    // Stored without its path hash, so only the UMID can recognise the file.
    ASSERT_GT (controller->insertRow ({ { "FilePath", juce::String ("/Lib/a.wav") }, { "_UMID", umid } }), 0);

    struct Case { const char* path; int mode; bool added; };
    // The order matters. The first case must run while the stored row has no hash, so that the
    // skip can come from the UMID alone; the second then adds a row that does have one. The third
    // shows that the same UMID under another path does not stop an add.
    const Case cases[] = {
        { "/Lib/a.wav", 0, false },
        { "/Lib/a.wav", 1, true },
        { "/Lib/b.wav", 0, true },
    };

    for (auto& c : cases)
    {
        const int before = controller->getRecordCount();
        auto r = record ({ { "FilePath", c.path }, { "_UMID", umid.toRawUTF8() } });
        const int id = controller->addRecord (r, true, c.mode, false);
        EXPECT_EQ (id > 0, c.added) << c.path << " mode " << c.mode;
        EXPECT_EQ (controller->getRecordCount(), before + (c.added ? 1 : 0)) << c.path << " mode " << c.mode;
    }
}

TEST_F (LibraryRecords, APersistentUMIDIsKeptUnlessAnotherRecordHasIt)
{
    create();
    const juce::String persistent ("0123456789abcdef0123456789abcdef");

    auto first = record ({ { "FilePath", "/Lib/a.wav" }, { "_PersistentUMID", persistent.toRawUTF8() } });
    ASSERT_GT (controller->addRecord (first, true, 0, false), 0);
    EXPECT_EQ (first->getString ("_UMID"), persistent);

    // The identifier is taken by now, so the second record gets a fresh one and is still added.
    auto second = record ({ { "FilePath", "/Lib/b.wav" }, { "_PersistentUMID", persistent.toRawUTF8() } });
    ASSERT_GT (controller->addRecord (second, true, 0, false), 0);
    EXPECT_NE (second->getString ("_UMID"), persistent);
    EXPECT_TRUE (isUUIDText (second->getString ("_UMID")));
}

TEST_F (LibraryRecords, ANewRecordTakesItsReleaseDateFromTheCreationDate)
{
    qltest::ScopedTimeZone zone ("Europe/Paris");
    create();
    const auto today = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");

    struct Case { const char* creation; juce::String stored; };
    // A usable date is kept. A date in the far future falls back to time zero, the start of 1970
    // in UTC, and text without a date falls back to the current day.
    const Case cases[] = {
        { "2019-03-07", "2019-03-07" },
        { "3001-06-01", QLCFDate (juce::Time (0)).format (true) },
        { "no date here", today },
    };

    int n = 0;
    for (auto& c : cases)
    {
        const auto path = "/Lib/d" + juce::String (++n) + ".wav";
        auto r = record ({ { "FilePath", path.toRawUTF8() }, { "CreationDate", c.creation } });
        const int id = controller->addRecord (r, true, 0, false);
        ASSERT_GT (id, 0) << c.creation;

        // The record receives a real date value, while the column holds just the day as text.
        EXPECT_EQ (r->getValueType ("ReleaseDate"), QLCFDictionary::typeDate) << c.creation;
        EXPECT_EQ (controller->readFieldText (id, "ReleaseDate"), c.stored) << c.creation;
    }

    // The first case is the local midnight of that day.
    auto back = record ({ { "FilePath", "/Lib/x.wav" }, { "CreationDate", "2019-03-07" } });
    controller->addRecord (back, true, 0, false);
    // Paris is one hour ahead of UTC in early March, so this moment is 23:00 UTC on 6 March. A
    // release date taken at UTC midnight would fail here.
    EXPECT_EQ (QLCFDate ((CFDateRef) back->getValue ("ReleaseDate")).toTime (false),
               juce::Time (2019, 2, 7, 0, 0, 0, 0, true));
}

TEST_F (LibraryRecords, ACreationDateHeldAsADateStoresWhatItsTextStores)
{
    // A scan's records hold their creation date as a date; the writer derives the release date
    // from it without making its text, and must store what a record holding that text stores.
    // Zones west and east of UTC, one of half hours; moments near midnight and midday.
    create();
    int n = 0;
    for (auto* zoneName : { "America/New_York", "Asia/Kolkata", "Europe/Paris", "UTC" })
    {
        // The zone has to be set before the moments are built, because their local-time
        // constructors depend on it.
        qltest::ScopedTimeZone zone (zoneName);
        // The last argument chooses local time or UTC. The final moment is 23:59:59 UTC on 31
        // December 1999: still 18:59:59 that day in New York, but already 05:29:59 on 1 January
        // 2000 in Kolkata, so the stored day has to differ between zones.
        for (const auto& moment : { juce::Time (2019, 2, 7, 23, 40, 5, 0, true), juce::Time (2019, 2, 8, 0, 10, 0, 0, true),
                                    juce::Time (2021, 6, 30, 12, 0, 59, 500, true), juce::Time (1999, 11, 31, 23, 59, 59, 0, false) })
        {
            // The counter rises once for each pair and never starts again, so every path is new. A
            // repeated path would be skipped in mode 0.
            auto asDate = record ({ { "FilePath", ("/Lib/date" + juce::String (++n) + ".wav").toRawUTF8() } });
            asDate->setDate (moment, "CreationDate");
            auto asText = record ({ { "FilePath", ("/Lib/text" + juce::String (n) + ".wav").toRawUTF8() },
                                    { "CreationDate", QLCFDate (moment).format().toRawUTF8() } });
            const int dateId = controller->addRecord (asDate, true, 0, false);
            const int textId = controller->addRecord (asText, true, 0, false);
            ASSERT_GT (dateId, 0);
            ASSERT_GT (textId, 0);
            const auto where = juce::String (zoneName) + " " + moment.toISO8601 (true);
            EXPECT_EQ (controller->readFieldText (dateId, "ReleaseDate"), controller->readFieldText (textId, "ReleaseDate")) << where;
            // The column shows only the day, so equal texts could still hide different times.
            // Comparing the absolute times closes that gap.
            EXPECT_EQ (QLCFDate ((CFDateRef) asDate->getValue ("ReleaseDate")).getAbsoluteTime(),
                       QLCFDate ((CFDateRef) asText->getValue ("ReleaseDate")).getAbsoluteTime()) << where;
        }
    }
}

TEST_F (LibraryRecords, AMovedRecordGetsItsNewNamesHashAndFolderLink)
{
    create();
    const int id = add ("/Old/rain01.wav");
    ASSERT_GT (id, 0);

    auto changes = record ({ { "FilePath", "/Lib/Rain/rain01.wav" }, { "Description", "moved" } });
    // This flag marks the update as a move, so that the new FilePath also renews the file name,
    // folder, hash and folder link.
    changes->setBool (true, "_ChangeFilePath");
    EXPECT_EQ (controller->updateRecord (id, changes), id);

    EXPECT_EQ (scalar ("select Filename, Pathname, _FilePathHash, Description from Vorlanmetadata"),
               "rain01.wav|/Lib/Rain|" + sha1OfString ("/Lib/Rain/rain01.wav") + "|moved");
    // Following the link shows that it points to the row of the new folder and not to that of
    // /Old.
    EXPECT_EQ (scalar ("select Pathname from Vorlanrdb_Pathname where recid=(select _PathnameLink from Vorlanmetadata)"), "/Lib/Rain");
    EXPECT_EQ (controller->findRecIDByFilePath ("/Lib/Rain/rain01.wav"), id);
    EXPECT_EQ (*controller->getFilePathsForFacetValue ("/Lib/Rain"), juce::StringArray ("/Lib/Rain/rain01.wav"));

    // A second record in the same folder reuses the folder's row.
    const int other = add ("/Old/rain02.wav");
    controller->changeFilePath (other, "/Lib/Rain/rain02.wav");
    EXPECT_EQ (scalar ("select count(*) from Vorlanrdb_Pathname where Pathname='/Lib/Rain'"), "1");

    // A path without a separator has no folder part. The call changes nothing, and the record
    // keeps its earlier path.
    controller->changeFilePath (id, "no-separator.wav");
    EXPECT_EQ (controller->filePathForRecID (id), "/Lib/Rain/rain01.wav");
}

TEST_F (LibraryRecords, RowInsertsNameTheirColumnsAndNumberedPlaceholders)
{
    create ("Effects", "abc");
    // Placeholders are numbered from 1 in the order of the column list, so values must be bound in
    // that same order. In the update below, the record id is part of the text and takes no
    // placeholder.
    EXPECT_EQ (controller->buildInsertStatement ({ "A", "B", "C" }),
               "INSERT into `Vorlanmetadata` (`A`,`B`,`C`) VALUES ( ?1, ?2, ?3)");
    EXPECT_EQ (controller->buildUpdateStatement ({ "Description", "Library" }, 12),
               "UPDATE `Vorlanmetadata` SET `Description` = ?1,`Library` = ?2 where recid = 12");

    qltest::LogCapture log;
    // The map mixes text, a number and an explicit null. A key that is no column of the library is
    // left out, and the rest of the row is still stored.
    const auto id = controller->insertRow ({ { "A", juce::String ("1") }, { "B", 2 }, { "C", SQLiteNull() }, { "Nope", 4 } });
    ASSERT_GT (id, 0);
    EXPECT_EQ (scalar ("select A, B, C is null from Vorlanmetadata where recid=" + juce::String (id)), "1|2|1");

    // A record stored without its hash cannot be found by its path.
    const auto unhashed = controller->insertRow ({ { "FilePath", juce::String ("/Lib/nohash.wav") } });
    ASSERT_GT (unhashed, 0);
    EXPECT_EQ (controller->findRecIDByFilePath ("/Lib/nohash.wav"), -1);
}

TEST_F (LibraryRecords, RowsOfManyColumnListsInTurnEachFillTheirOwnColumns)
{
    // Files of different kinds bring different fields, row after row: every non-empty list of
    // four columns (more lists than the writer keeps statements for), in an order that comes
    // back to each, twice over.
    create();
    const juce::StringArray names { "Description", "Category", "Scene", "Notes" };
    std::vector<int> listOfRow;
    for (int row = 0; row < 30; ++row)
    {
        // 7 and 15 share no factor, so each run of 15 rows meets every list from 1 to 15 once, in
        // a scattered order. Rows 0, 1 and 2 get lists 1, 8 and 15. Each bit of the number
        // switches one name on, so list 8 is Notes alone.
        const int list = 1 + (row * 7) % 15;
        QLSQLiteController::ValueMap values;
        for (int c = 0; c < names.size(); ++c)
            if ((list >> c) & 1)
                values[names[c]] = names[c] + "-" + juce::String (row);
        // The library is new, so ids count up from 1 and row n gets id n + 1. The check below
        // finds its rows by that rule.
        ASSERT_EQ (controller->insertRow (values), row + 1);
        listOfRow.push_back (list);
    }
    for (int row = 0; row < 30; ++row)
    {
        juce::StringArray expected;
        for (int c = 0; c < names.size(); ++c)
            expected.add ((listOfRow[(size_t) row] >> c) & 1 ? names[c] + "-" + juce::String (row) : juce::String ("-"));
        // Each value carries its column and row, so a value bound to the wrong column or left over
        // from an earlier row would show. Row 1 has to read "-|-|-|Notes-1".
        EXPECT_EQ (scalar ("select ifnull(Description,'-'), ifnull(Category,'-'), ifnull(Scene,'-'), ifnull(Notes,'-') "
                           "from Vorlanmetadata where recid=" + juce::String (row + 1)),
                   expected.joinIntoString ("|")) << "row " << row;
    }
}

TEST_F (LibraryRecords, RowUpdatesClearTheLinksOfTheFacetsTheyChange)
{
    create();
    const int id = add ("/Lib/a.wav", { { "Library", "Foley" }, { "Category", "Rain" } });
    // The link must exist beforehand, or finding it null after the update would prove nothing.
    ASSERT_NE (scalar ("select _LibraryLink from Vorlanmetadata"), "");

    // updateRow writes the new Library text but not a facet row for it. The old link would still
    // lead to Foley, so it is cleared, while the link of the untouched Category stays.
    EXPECT_EQ (controller->updateRow (id, { { "Library", juce::String ("Other") }, { "Description", juce::String ("d") } }), id);
    EXPECT_EQ (scalar ("select _LibraryLink is null, _CategoryLink is null, Library from Vorlanmetadata"), "1|0|Other");
}

TEST_F (LibraryRecords, ReadingBackSkipsEmptyValuesOnlyWhenAsked)
{
    create();
    const int id = add ("/Lib/a.wav", { { "Description", "" }, { "Category", "Rain" } });
    // This sets up the three cases to tell apart: an empty Description, a null Notes and a Rating
    // of zero. Zero is a value, so it has to survive the skipping.
    controller->getDatabase()->execute ("UPDATE Vorlanmetadata SET Rating = 0, Notes = NULL");

    auto skipped = controller->getMetadataForRecID (id, true, false);
    ASSERT_NE (skipped, nullptr);
    EXPECT_FALSE (skipped->hasKey ("Description"));
    EXPECT_FALSE (skipped->hasKey ("Notes"));
    EXPECT_EQ (skipped->getString ("Rating"), "0");
    EXPECT_EQ (skipped->getString ("Category"), "Rain");
    EXPECT_EQ (skipped->getInt ("RecID"), id);
    EXPECT_EQ (skipped->getInt ("recid"), id);
    EXPECT_FALSE (skipped->hasKey ("hash"));
    EXPECT_FALSE (skipped->hasKey ("Picture"));

    auto full = controller->getMetadataForRecID (id, false, true);
    EXPECT_TRUE (full->hasKey ("Description"));
    // When nothing is skipped, a null column appears as a key that holds an explicit null, which
    // is not the same as a missing key.
    EXPECT_TRUE (full->isNull ("Notes"));

    EXPECT_EQ (controller->getMetadataForRecID (id + 100, true, true), nullptr);
}

TEST_F (LibraryRecords, FieldNamesReachSQLOnlyAsTheLibrarySpellsThem)
{
    create();
    const int id = add ("/Lib/Rain/a.wav", { { "Category", "Rain" } });

    struct Case { const char* field; const char* expected; };
    // Names match the library's columns without regard to case. The last two hold a backtick,
    // which would close a quoted column name if it reached the SQL; they match no column and give
    // an empty text.
    const Case cases[] = {
        { "Category", "Rain" },
        { "category", "Rain" },
        { "Nope", "" },
        { "Category` from Vorlanmetadata --", "" },
        { "Filename`,`Category", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (controller->readFieldText (id, c.field), c.expected) << c.field;

    auto fields = controller->readRecordFields (id, { "category", "Nope`", "FilePath" });
    ASSERT_NE (fields, nullptr);
    // The field was asked for as "category" but comes back under the library's own spelling, so
    // callers must look it up that way.
    EXPECT_EQ (fields->getString ("Category"), "Rain");
    EXPECT_EQ (fields->getString ("FilePath"), "/Lib/Rain/a.wav");
    EXPECT_EQ (fields->count(), 3);

    // An unknown field gives a null pointer, not an empty list.
    EXPECT_EQ (controller->getDistinctValues ("Nope", {}, {}), nullptr);
    EXPECT_EQ (*controller->getDistinctValues ("category", {}, {}), juce::StringArray ("Rain"));
    // If the quotes in this value ended the SQL literal, the condition would hold for every row
    // and the file name would come back.
    EXPECT_EQ (controller->getDistinctValues ("Filename", "Category", "Rain' or '1'='1"), nullptr);
}

TEST_F (LibraryRecords, TheSpotItemOfAnUpdatedRecordFollowsItsMetadata)
{
    create();
    // The item registry comes with these columns, so this has to run before setTree.
    controller->addSpotColumns();
    const int id = add ("/Lib/a.wav");

    juce::ValueTree item ("i");
    // An item without this asset name yields no spot metadata, so it is set for the item to count
    // as a real one.
    item.setProperty ("mduuid", "asset-1", nullptr);
    item.setProperty ("sourcefile", "/Lib/a.wav", nullptr);
    item.setProperty ("supernote", "old", nullptr);
    controller->setTree (id, item);

    auto changes = record ({ { "FilePath", "/Lib/b.wav" }, { "SuperNote", "C3" } });
    changes->setBool (true, "_ChangeFilePath");
    const auto before = juce::Time::currentTimeMillis();
    controller->updateRecord (id, changes);

    // The registered tree itself follows; the asset keeps its name.
    EXPECT_EQ (item["sourcefile"].toString(), "/Lib/b.wav");
    EXPECT_EQ (item["supernote"].toString(), "C3");
    EXPECT_EQ (item["mduuid"].toString(), "asset-1");
    // The time was read just before the update. The stamp may fall in the same millisecond, so
    // equal values are accepted.
    EXPECT_GE ((juce::int64) item["reload"], before);
}

TEST_F (LibraryRecords, TheChangeLogHearsOfEveryAddReplaceMoveAndUpdate)
{
    create();
    juce::StringArray events;
    controller->recordAdded.connect ([&] (int id, QLDatabaseController::Record) { events.add ("added " + juce::String (id)); });
    controller->existingRecordAdded.connect ([&] (int id, QLDatabaseController::Record) { events.add ("replaced " + juce::String (id)); });
    controller->filePathChanged.connect ([&] (int id, const juce::String& from, const juce::String& to)
                                         { events.add ("moved " + juce::String (id) + " " + from + " " + to); });
    // The previous record may be null, so the handler tests it before reading the old description.
    controller->recordUpdated.connect ([&] (int id, QLDatabaseController::Record now, QLDatabaseController::Record before)
    {
        events.add ("changed " + juce::String (id) + " " + now->getString ("Description") + " was "
                    + (before != nullptr ? before->getString ("Description") : juce::String ("-")));
    });

    // This add comes before logging is switched on, so no event may mention it. The check at the
    // end shows that the add itself worked and that the silence has no other cause.
    const int silent = add ("/Lib/quiet.wav");
    controller->changeLoggingEnabled = true;

    const int id = add ("/Lib/a.wav", { { "Description", "one" } });
    auto again = record ({ { "FilePath", "/Lib/a.wav" }, { "Description", "two" } });
    // Mode 1 on a known path replaces the record, which raises existingRecordAdded and not
    // recordAdded.
    controller->addRecord (again, true, 1, false);
    auto move = record ({ { "FilePath", "/Lib/b.wav" }, { "Description", "three" } });
    move->setBool (true, "_ChangeFilePath");
    controller->updateRecord (id, move);

    const auto n = juce::String (id);
    // One updateRecord call raises two signals, the move before the change. The old description in
    // the last event is "two", the text left by the replacement and not the one first added.
    EXPECT_EQ (events, juce::StringArray ("added " + n, "replaced " + n, "moved " + n + " /Lib/a.wav /Lib/b.wav",
                                          "changed " + n + " three was two"));
    EXPECT_GT (silent, 0);
}
