#include "MySQLRecordTestSupport.h"

#include "QLTestSupport.h"

// Names beyond the Basic Multilingual Plane (four UTF-8 bytes) on the server: what reaches the
// tables is judged by the mysql client, a program of the server's own distribution.
namespace
{
struct MySQLWideText : public qltest::MySQLRecordsFixture
{
    static juce::String utf8 (const char* bytes)  { return juce::String (juce::CharPointer_UTF8 (bytes)); }

    static juce::String hexOf (const juce::String& text)
    {
        return juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0).toUpperCase();
    }

    /** The rows the mysql client prints, one a line. */
    juce::String client (const juce::String& sql)  { return qltest::mysqlClient (socket, sql).joinIntoString ("\n"); }

    juce::String schema() const  { return "table_schema = " + qltest::sqlLiteral (database); }

    /** A fresh controller (no cached knowledge of any library) that selects the library. */
    void reopen()
    {
        controller = boost::make_shared<QLMySQLController> (connection);
        controller->setUploadWaveforms (false);
        const auto selected = controller->selectDatabase (database);
        ASSERT_TRUE (selected.wasOk()) << selected.getErrorMessage();
    }

    /** Adds the file's record with the Library facet value; its id. */
    int addNamed (const juce::String& path, const juce::String& library)
    {
        auto made = fileRecord (path);
        made->setString (library, "Library");
        const int id = controller->addRecord (made, false, 3, false);
        EXPECT_GT (id, 0) << path;
        return id;
    }

    /** Filename, Pathname and FilePath of the record as hex of the bytes the server holds. */
    juce::String storedNames (int recID)
    {
        return client ("select hex(`Filename`), hex(`Pathname`), hex(`FilePath`) from " + q + "`metadata` where `RecID` = " + juce::String (recID));
    }

    static juce::String namesHex (const juce::String& path)
    {
        return hexOf (path.fromLastOccurrenceOf ("/", false, false)) + "|" + hexOf (path.upToLastOccurrenceOf ("/", false, false)) + "|" + hexOf (path);
    }
};

TEST_F (MySQLWideText, NamesWithEmojiCJKAndDashesAreStoredAsTheirBytesAndNameTheirFile)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // An emoji (four bytes), a CJK ideograph and an en dash (three bytes each).
    const auto path = utf8 ("/t/Bell \xf0\x9f\x94\x94 Ring \xe2\x80\x93 \xe9\x90\x98.wav");
    const auto library = utf8 ("Bells \xf0\x9f\x94\x94 \xe9\x90\x98");
    const int id = addNamed (path, library);
    ASSERT_GT (id, 0);

    EXPECT_EQ (storedNames (id), namesHex (path));
    EXPECT_EQ (client ("select hex(`Library`) from " + q + "`rdb_Library`"), hexOf (library));

    // Read back, the record names its file, and a lookup by its path finds it.
    const auto read = controller->getMetadataForRecID (id, false, true);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getString ("FilePath"), path);
    EXPECT_EQ (read->getString ("Filename"), path.fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (read->getString ("Library"), library);
    const auto found = controller->findRecordByValue ("FilePath", path);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getInt ("RecID"), id);

    // A name that differs only in its emoji is a file of its own.
    const auto other = utf8 ("/t/Bell \xf0\x9f\x94\x95 Ring \xe2\x80\x93 \xe9\x90\x98.wav");
    const int otherID = addNamed (other, library);
    EXPECT_NE (otherID, id);
    EXPECT_EQ (storedNames (otherID), namesHex (other));

    // Every table of the library is utf8mb4, in the collation that compares as before.
    EXPECT_EQ (client ("select distinct `table_collation` from information_schema.tables where " + schema()),
               "utf8mb4_general_ci");
    EXPECT_EQ (client ("select distinct `collation_name` from information_schema.columns where " + schema() + " and `collation_name` is not null"),
               "utf8mb4_general_ci");
    EXPECT_EQ (client ("select `default_character_set_name` from information_schema.schemata where `schema_name` = " + qltest::sqlLiteral (database)),
               "utf8mb4");
    EXPECT_EQ (client ("select `sub_part` from information_schema.statistics where " + schema() + " and `index_name` = 'Pathname_key'"),
               "250");
}

TEST_F (MySQLWideText, ALibraryAnOlderBuildMadeInUtf8mb3IsWidenedOnceKeepingTypesKeysAndValues)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto oldPath = utf8 ("/t/Stra\xc3\x9f" "e \xe2\x80\x93 Glocke.wav");
    const int oldID = addNamed (oldPath, utf8 ("Gl\xc3\xb6" "ckchen"));
    ASSERT_GT (oldID, 0);

    // The library as an older build left it: utf8mb3 throughout, the facet key over 330
    // characters (its column with a comment), a table that cannot be widened (its row would
    // not fit) and one that is not widened here (a generated column).
    const auto db = "`" + database + "`";
    ASSERT_EQ (client ("ALTER DATABASE " + db + " CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci;"
                       " ALTER TABLE " + db + ".`metadata` CONVERT TO CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci;"
                       " ALTER TABLE " + db + ".`rdb_Library` CONVERT TO CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci;"
                       " ALTER TABLE " + db + ".`links` CONVERT TO CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci;"
                       " DROP TABLE " + db + ".`rdb_Pathname`;"
                       " CREATE TABLE " + db + ".`rdb_Pathname` (`RecID` int(10) unsigned NOT NULL AUTO_INCREMENT,`Pathname` varchar(512) DEFAULT NULL COMMENT 'the folder',"
                       " `weighting` int(10) unsigned NOT NULL default '0', PRIMARY KEY (`RecID`),KEY `Pathname_key` (`Pathname`(330))) ENGINE=MyISAM DEFAULT CHARSET=utf8;"
                       " CREATE TABLE " + db + ".`oversized` (`v` varchar(20000) NOT NULL default '') ENGINE=MyISAM DEFAULT CHARSET=utf8;"
                       " CREATE TABLE " + db + ".`derived` (`a` varchar(20), `b` varchar(20) AS (upper(`a`)) VIRTUAL) ENGINE=MyISAM DEFAULT CHARSET=utf8;"),
               juce::String());
    const auto typesBefore = client ("select `table_name`, `column_name`, `column_type`, `is_nullable`, ifnull(`column_default`, '-'), `column_comment` from information_schema.columns where "
                                     + schema() + " and `table_name` not in ('oversized', 'derived') order by 1, 2");
    ASSERT_TRUE (typesBefore.contains ("metadata|FilePath|text|NO|-|\n"));
    ASSERT_TRUE (typesBefore.contains ("rdb_Pathname|Pathname|varchar(512)|YES|NULL|the folder"));
    ASSERT_NE (client ("select count(*) from information_schema.columns where " + schema() + " and `character_set_name` = 'utf8mb3' order by 1"),
               "0");

    qltest::LogCapture log;
    reopen();

    // Nothing but the tables that are not widened is left in utf8mb3; it is said in the log.
    EXPECT_EQ (client ("select concat(`table_name`, '.', `column_name`) from information_schema.columns where " + schema()
                       + " and `character_set_name` = 'utf8mb3' order by 1"),
               "derived.a\nderived.b\noversized.v");
    EXPECT_EQ (client ("select `table_name` from information_schema.tables where " + schema() + " and `table_collation` <> 'utf8mb4_general_ci' order by 1"),
               "derived\noversized");
    EXPECT_TRUE (log.contains ("oversized of " + database + " keeps the three-byte utf8 character set"));
    EXPECT_TRUE (log.contains ("derived of " + database + " keeps the three-byte utf8 character set (column b is VIRTUAL GENERATED)"));
    EXPECT_TRUE (log.contains ("metadata of " + database + " now stores text as utf8mb4"));
    EXPECT_EQ (client ("select `default_character_set_name` from information_schema.schemata where `schema_name` = " + qltest::sqlLiteral (database)),
               "utf8mb4");

    // Every column keeps its type, nullability and default; keys keep their meaning, the
    // facet key within the engine's 1000 bytes.
    EXPECT_EQ (client ("select `table_name`, `column_name`, `column_type`, `is_nullable`, ifnull(`column_default`, '-'), `column_comment` from information_schema.columns where "
                       + schema() + " and `table_name` not in ('oversized', 'derived') order by 1, 2"),
               typesBefore);
    EXPECT_EQ (client ("select `non_unique` from information_schema.statistics where " + schema() + " and `table_name` = 'metadata' and `column_name` = '_FilePathHash'"),
               "0");
    EXPECT_EQ (client ("select `sub_part` from information_schema.statistics where " + schema() + " and `index_name` = 'Pathname_key'"),
               "250");

    // The old record's names are the same bytes, and it is found as before.
    EXPECT_EQ (storedNames (oldID), namesHex (oldPath));
    const auto found = controller->findRecordByValue ("FilePath", oldPath);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getInt ("RecID"), oldID);

    // A new name beyond the Basic Multilingual Plane now keeps its bytes.
    const auto path = utf8 ("/t/Bell \xf0\x9f\x94\x94 Ring.wav");
    const int id = addNamed (path, utf8 ("Bells \xf0\x9f\x94\x94"));
    EXPECT_EQ (storedNames (id), namesHex (path));

    // Widened once: opening the library again changes none of the widened tables. (The server's
    // shared waveform store is another's to widen: a test beside this one may just have made it
    // narrow.)
    sent.clear();
    reopen();
    EXPECT_EQ (countSent ("ALTER TABLE `" + database + "`.`metadata`"), 0);
    EXPECT_EQ (countSent ("ALTER DATABASE `" + database + "`"), 0);
}
}
