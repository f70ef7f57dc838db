/*
 * Reads records back through the controller from a small library of two rows, and checks the
 * values returned as well as the SQL sent for them. The fixture writes the rows straight through
 * the connection and then empties the list of sent statements, so a test counts its own statements
 * and not the setup's. Some tests change the table or the controller's column and facet lists
 * halfway, so the order of steps within a test matters. A failed setup is kept in problem, which
 * each test asserts on before it touches the controller.
 */
#include "MySQLRecordTestSupport.h"

#include "foundation/values/QLCFArray.h"

namespace
{
struct MySQLRecordReads : public qltest::MySQLRecordsFixture
{
    // A fatal gtest assertion cannot be used in a constructor, so a failed setup just leaves early
    // here and the test body reports it.
    MySQLRecordReads()
    {
        if (problem.isNotEmpty())
            return;
        // The rows are opposites: record 3 has a path hash, an artwork link, a zero Rating and an
        // empty Description, while record 9 has an empty hash and zero links. The doubled
        // backslashes reach the server as escapes, so Lyrics holds a real newline and the second
        // Description a real tab.
        connection->execute ("INSERT INTO " + q + "metadata (RecID, Filename, Pathname, FilePath, _FilePathHash, _UMID, Description, Rating, "
                             "Lyrics, Library, _PictureLink, _WaveformLink, TouchedDate) VALUES "
                             "(3, 'a.wav', '/x', '/x/a.wav', '" + sha1OfString ("/x/a.wav") + "', 'umid3', '', 0, 'a\\nb', 'Nature', 7, 12, 100.5),"
                             "(9, 'b.wav', '/x', '/x/b.wav', '', 'umid9', 'x\\ty', 2, '', 'Hollywood', 0, 0, 50)");
        connection->execute ("INSERT INTO " + q + "artwork (RecID, hash, Picture) VALUES (7, 'hash7', 'PICTURE')");
        sent.clear();
    }
};

TEST_F (MySQLRecordReads, WholeRecordsCarryTheirIdentityAndArtworkAndDropEmptyValuesWhenAsked)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // Ids of zero or below are refused before any statement goes out. 1000 is a possible id, so it
    // is asked for only after the check that nothing was sent.
    EXPECT_EQ (controller->getMetadataForRecID (0, false, false), nullptr);
    EXPECT_EQ (controller->getMetadataForRecID (-5, false, false), nullptr);
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (controller->getMetadataForRecID (1000, false, false), nullptr);

    const auto whole = controller->getMetadataForRecID (3, false, false);
    ASSERT_NE (whole, nullptr);
    // Unstripped, an empty string and a NULL column both keep their keys.
    EXPECT_TRUE (whole->hasKey ("Description"));
    EXPECT_TRUE (whole->isNull ("ReleaseDate"));
    EXPECT_EQ (whole->getString ("hash"), "hash7");
    ASSERT_EQ (whole->getValueType ("Picture"), QLCFDictionary::typeData);
    EXPECT_EQ (whole->getData ("Picture")->toString(), "PICTURE");
    EXPECT_EQ (whole->getInt ("RecID"), 3);
    EXPECT_EQ (whole->getString ("_XferDBUUID"), controller->getDatabaseUUID());
    EXPECT_EQ (whole->getString ("_XferDBUUID").length(), 32);

    // Record 3 does link to artwork 7, so the missing Picture and hash come from the flags and not
    // from the data. A Rating of 0 counts as a value and survives stripping; the default of -1
    // tells a stored 0 from a missing key.
    const auto stripped = controller->getMetadataForRecID (3, true, true);
    ASSERT_NE (stripped, nullptr);
    EXPECT_FALSE (stripped->hasKey ("Description"));
    EXPECT_FALSE (stripped->hasKey ("ReleaseDate"));
    EXPECT_TRUE (stripped->hasKey ("Rating"));
    EXPECT_EQ (stripped->getInt ("Rating", -1), 0);
    EXPECT_FALSE (stripped->hasKey ("Picture"));
    EXPECT_FALSE (stripped->hasKey ("hash"));
    EXPECT_TRUE (stripped->hasKey ("RecID"));
    EXPECT_TRUE (stripped->hasKey ("_XferDBUUID"));

    // No link, no artwork query; the whole-record statement was prepared with the selection.
    sent.clear();
    const auto unlinked = controller->getMetadataForRecID (9, false, false);
    ASSERT_NE (unlinked, nullptr);
    EXPECT_FALSE (unlinked->hasKey ("Picture"));
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString ("\n");
}

TEST_F (MySQLRecordReads, RecordsAreFoundByPathHashAndNeverByFolderWhenTheLibraryHasHashes)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    EXPECT_EQ (controller->findRecIDByFilePath ("/x/a.wav"), 3);
    EXPECT_EQ (controller->findRecIDByFilePath ("/x/b.wav"), -1);   // its hash is empty
    EXPECT_EQ (countSent ("_FilePathHash"), 1);   // prepared once, for both
    // The miss on b.wav must not fall back to a search by folder, although its FilePath would
    // match.
    EXPECT_EQ (countSent ("Pathname"), 0);

    // Without the hash column: the folder's facet row and the file name.
    connection->execute ("ALTER TABLE " + q + "metadata DROP INDEX `_FilePathHash`, DROP COLUMN `_FilePathHash`");
    connection->execute ("INSERT INTO " + q + "rdb_Pathname (RecID, Pathname) VALUES (4, '/x')");
    connection->execute ("UPDATE " + q + "metadata SET _PathnameLink = 4 WHERE RecID = 9");
    // The ALTER went past the controller, whose column list would still name the dropped hash
    // column, so it is emptied and loaded again before the next lookup.
    controller->columnNames.clear();
    controller->loadColumnNames();
    sent.clear();
    EXPECT_EQ (controller->findRecIDByFilePath ("/x/b.wav"), 9);
    EXPECT_EQ (controller->findRecIDByFilePath ("/x/a.wav"), -1);   // no folder link
    EXPECT_EQ (countSent ("rdb_Pathname"), 1);

    // Without the facet either: folder and whole path.
    controller->facetNames.removeString ("Pathname");
    sent.clear();
    // Record 3 has no folder link, so the previous lookup missed it; comparing the text columns
    // finds it again.
    EXPECT_EQ (controller->findRecIDByFilePath ("/x/a.wav"), 3);
    EXPECT_EQ (countSent ("`Pathname`= ? and `FilePath`= ?"), 1);
}

TEST_F (MySQLRecordReads, IdsByValueAndUMIDTakeOneQuotedFieldAndBindTheValue)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    EXPECT_EQ (controller->findRecIDByUMID ("umid9"), 9);
    EXPECT_EQ (controller->findRecIDByUMID ("none"), -1);
    const auto byUMID = controller->getMetadataForUMID ("umid3");
    ASSERT_NE (byUMID, nullptr);
    EXPECT_TRUE (byUMID->hasKey ("Picture"));
    EXPECT_EQ (controller->getMetadataForUMID ("none"), nullptr);

    // The argument order differs between these two: value then field here, field then value in
    // findRecID.
    EXPECT_EQ (controller->findRecIDByFieldValue ("Hollywood", "Library"), 9);
    EXPECT_EQ (controller->findRecID ("Library", "Nature"), 3);
    // Pasted between quotes, this value would read Library = '' or ''='' and match both rows.
    // Bound, it is plain text that no Library equals.
    EXPECT_EQ (controller->findRecID ("Library", "' or ''='"), -1);
    // This lookup answers with a pointer to the id, so no match is null and not -1.
    const auto shared = controller->findRecIDByValue ("Filename", "b.wav");
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (*shared, 9);
    EXPECT_EQ (controller->findRecIDByValue ("Filename", "c.wav"), nullptr);
    const auto found = controller->findRecordByValue ("Filename", "a.wav");
    ASSERT_NE (found, nullptr);
    EXPECT_FALSE (found->hasKey ("Description"));   // stripped
    EXPECT_EQ (found->getString ("hash"), "hash7");

    // A field that is no column, or one whose backtick would end the identifier early.
    qltest::LogCapture log;
    EXPECT_EQ (controller->findRecIDByFieldValue ("x", "NoSuchField"), -1);
    // Placed between backticks unchecked, this name would make a condition true for record 3 by
    // 'Nature' and for record 9 by the bound value; -1 shows that it was refused.
    EXPECT_EQ (controller->findRecID ("Library` = 'Nature' or `Library", "Hollywood"), -1);
    EXPECT_EQ (controller->findRecIDByValue ("Library`='Nature' -- ", "x"), nullptr);
    EXPECT_EQ (controller->getFieldForRecID (3, "Library` from metadata; --"), "");
    EXPECT_EQ (count ("metadata"), 2);
}

TEST_F (MySQLRecordReads, FieldReadsSelectKnownColumnsOnly)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    juce::BigInteger ids;
    EXPECT_EQ (controller->getFieldForRecIDs (ids, { "Library" }), nullptr);
    ids.setBit (9);
    ids.setBit (3);
    // Column names match whatever their case, and an unknown one is left out without failing the
    // read. The ids are bits of a set, so they are listed ascending although 9 was set first.
    const auto several = controller->getFieldForRecIDs (ids, { "library", "NoSuchField" });
    ASSERT_NE (several, nullptr);
    EXPECT_EQ (several->count(), 2);
    EXPECT_EQ (countSent ("where RecID in (3,9)"), 1);
    EXPECT_EQ (countSent ("NoSuchField"), 0);

    // With no known column left there is no record at all, not one holding just its RecID.
    EXPECT_EQ (controller->getRecordFields (3, { "NoSuchField" }), nullptr);
    const auto partial = controller->getRecordFields (3, { "description", "LIBRARY" });
    ASSERT_NE (partial, nullptr);
    EXPECT_EQ (partial->getString ("LIBRARY"), "Nature");
    EXPECT_EQ (partial->getInt ("RecID"), 3);
    EXPECT_FALSE (partial->hasKey ("Filename"));

    EXPECT_EQ (controller->getFieldForRecID (9, "Library"), "Hollywood");
    EXPECT_EQ (controller->getFieldForRecID (1000, "Library"), "");
    EXPECT_EQ (controller->getFieldsForRecID (3, "Library").toString(), "Nature");
    // An id of zero or an empty field name gives a void var, where getFieldForRecID gives an empty
    // string for a record it cannot find.
    EXPECT_TRUE (controller->getFieldsForRecID (0, "Library").isVoid());
    EXPECT_TRUE (controller->getFieldsForRecID (3, "").isVoid());

    // The field name goes in whole, whatever it holds.
    connection->execute ("ALTER TABLE " + q + "metadata ADD COLUMN `Cost$%` varchar(10)");
    connection->execute ("UPDATE " + q + "metadata SET `Cost$%` = '12' WHERE RecID = 3");
    EXPECT_EQ (controller->getFieldsForRecID (3, "Cost$%").toString(), "12");

    EXPECT_EQ (controller->getFilePathForRecID (9), "/x/b.wav");
    EXPECT_EQ (controller->filePathForRecID (1000), "");
    EXPECT_EQ (controller->getPathnameForRecID (3), "/x");
    EXPECT_EQ (controller->getWaveformLinkForRecID (3), 12);
    // Zero stands for a missing record as well as for a record without a waveform.
    EXPECT_EQ (controller->getWaveformLinkForRecID (1000), 0);
    EXPECT_EQ (controller->getTotalRecordCount(), 2);
    // The later of the two dates, 100.5 and 50; with the table emptied below, the answer is 0.
    EXPECT_DOUBLE_EQ (controller->getLastTouchedDate(), 100.5);
    EXPECT_TRUE (controller->hasTrackColourColumn());
    EXPECT_FALSE (controller->hasMarkerListColumn());

    connection->execute ("DELETE FROM " + q + "metadata");
    EXPECT_DOUBLE_EQ (controller->getLastTouchedDate(), 0.0);
}

TEST_F (MySQLRecordReads, AnExceptionInsideThePathReadIsLoggedAndTheReadGivesNothing)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // The path statement is prepared on first use: the exception leaves from inside it.
    connection->setStatementObserver ([] (const juce::String& sql)
    {
        // Nothing in this test may read a path before this point: the statement would already be
        // prepared, and the observer would not see its text again.
        if (sql.contains ("`FilePath` from"))
            throw std::runtime_error ("duplicate index");
    });

    qltest::LogCapture log;
    EXPECT_EQ (controller->getFilePathForRecID (3), "");
    EXPECT_TRUE (log.contains ("MySQLHandler::getFilePathForRecID exception:duplicate index")) << log.lines().joinIntoString ("\n");

    connection->setStatementObserver (nullptr);
}

TEST_F (MySQLRecordReads, ResultRowsRenderAsTabOrCommaLines)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("UPDATE " + q + "metadata SET Description = 'x\\ty', Notes = 'p,q', Code = 'say \"hi\"' WHERE RecID = 3");
    // Export lines are addressed by position in results and not by RecID: index 0 is record 3,
    // index 1 is record 9, and -1 and 2 fall outside and give an empty line.
    controller->results = { 3, 9 };

    struct Case { int index; juce::StringArray fields; bool withRecID, comma; const char* expected; };
    // A newline becomes a bar and a tab is dropped, so "a\nb" gives a|b and "x\ty" gives xy. In
    // comma lines a value holding a comma or a quote is quoted with its quotes doubled, while
    // Nature stays bare. RecID appears once even when it is both listed and asked for by the flag.
    const Case cases[] = {
        { 0, { "Lyrics", "Description" }, false, false, "a|b\txy" },
        { 0, { "RecID", "Lyrics", "Notes" }, true, false, "3\ta|b\tp,q" },
        { 0, { "Notes", "Code", "Library" }, false, true, "\"p,q\",\"say \"\"hi\"\"\",Nature" },
        { 1, { "Library" }, true, true, "9,Hollywood" },
        { -1, { "Library" }, true, false, "" },
        { 2, { "Library" }, true, false, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (controller->getExportLine (c.index, c.fields, c.withRecID, c.comma), c.expected) << c.expected;

    // Unlike getExportLine, this one keeps the tab inside Description. The artwork hash comes
    // last, and record 9, which has none, still ends with the tab before it.
    EXPECT_EQ (controller->getAlternateExportLine (0, { "RecID", "Lyrics", "Description" }, false, true), "3\ta|b\tx\ty\thash7");
    EXPECT_EQ (controller->getAlternateExportLine (1, { "Library" }, true, true), "9\tHollywood\t");
    EXPECT_EQ (controller->getAlternateExportLine (-1, { "Library" }, true, true), "");
}
}
