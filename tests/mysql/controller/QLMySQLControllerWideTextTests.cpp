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
}
