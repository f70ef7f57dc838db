/*
 * Checks how the client classes turn server values into C++ values and parameters into stored
 * ones, by running real statements and comparing the results. The fixture makes a database of its
 * own and a one-row table with a column for each type under test; two of the tests read that row,
 * and the others create tables of their own beside it. A value can be read three ways: as a
 * dictionary from a plain query, as a dictionary from a prepared statement, or as a var from a
 * prepared statement. A statement has to be executed before a fetch and again to read its row a
 * second time.
 */
#include "../MySQLTestSupport.h"

#include <stdexcept>

namespace
{
struct MySQLWrappers : public qltest::MySQLServerFixture
{
    juce::String database;

    MySQLWrappers()
    {
        // With a problem already set the connection is left alone; the ASSERT that opens each test
        // then ends it with that text.
        if (problem.isNotEmpty())
            return;
        database = name ("wrap");
        // The database must exist and be selected first, because the statements below and in the
        // tests name their tables without a database.
        connection->execute ("CREATE DATABASE `" + database + "`");
        connection->selectDatabase (database);
        connection->execute ("CREATE TABLE typed (t TINYINT unsigned, b BIGINT, f FLOAT, d DOUBLE, dt DATE, dtm DATETIME, ts TIMESTAMP NULL,"
                             " y YEAR, v VARCHAR(20), tx TEXT, bl BLOB, n INT NULL) CHARSET=utf8");
        // The values sit where a wrong type would show: 200 is above the signed tiny int's 127,
        // -5000000000 does not fit 32 bits, and the blob starts with a zero byte.
        connection->execute (juce::String::fromUTF8 ("INSERT INTO typed VALUES (200, -5000000000, 1.5, 2.25, '2024-02-03', '2024-02-03 04:05:06',"
                                                     " '2024-02-03 04:05:07', 2023, 'vé', 'téxt', x'00ff10', NULL)"));
    }
};

TEST_F (MySQLWrappers, EachColumnTypeReadsByItsFetchPath)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    const auto plain = connection->query ("select * from typed")->fetchRowDictionary();
    ASSERT_NE (plain, nullptr);
    auto statement = connection->prepare ("select * from typed");
    ASSERT_NE (statement, nullptr);
    ASSERT_EQ (statement->execute(), "");
    const auto fetched = statement->fetchRowDictionary();
    ASSERT_NE (fetched, nullptr);
    // The table has one row and the fetch above used it up, so the statement runs again before the
    // same row is read as a var.
    ASSERT_EQ (statement->execute(), "");
    const auto var = statement->fetchRowVar();

    // juce::Time counts months from 0, so 1 is February and this is 2024-02-03. The last argument
    // asks for local time.
    const auto day = juce::Time (2024, 1, 3, 0, 0, 0, 0, true);
    const auto moment = juce::Time (2024, 1, 3, 4, 5, 6, 0, true);

    // An empty plainText or fetchedText skips that comparison: the path gives a date object there,
    // not text, and those values are compared as dates after the loop. The var text is compared
    // for every column listed.
    struct Case { const char* column; const char* plainText; const char* fetchedText; const char* varText; };
    const Case cases[] = {
        { "t",   "200",          "200",          "200" },
        { "b",   "-5000000000",  "-5000000000",  "-5000000000" },
        { "f",   "1.5",          "1.5",          "1.5" },
        { "d",   "2.25",         "2.25",         "2.25" },
        { "v",   "vé",           "vé",           "vé" },
        { "tx",  "téxt",         "téxt",         "téxt" },
        { "dt",  "",             "2024-02-03",   "2024-02-03" },
        { "dtm", "",             "",             "2024-02-03 04:05:06" },
        { "ts",  "",             "",             "2024-02-03 04:05:07" },
        { "y",   "",             "2023",         "2023" },
    };

    for (const auto& c : cases)
    {
        if (*c.plainText != 0)
            EXPECT_EQ (plain->getString (c.column), juce::String::fromUTF8 (c.plainText)) << c.column;
        if (*c.fetchedText != 0)
            EXPECT_EQ (fetched->getString (c.column), juce::String::fromUTF8 (c.fetchedText)) << c.column;
        EXPECT_EQ (var[c.column].toString(), juce::String::fromUTF8 (c.varText)) << c.column;
    }

    // Dates of the text protocol and date-times of statements are dates in local time.
    EXPECT_EQ (QLCFDate ((CFDateRef) plain->getValue ("dt")).toTime (true), day);
    EXPECT_EQ (QLCFDate ((CFDateRef) plain->getValue ("dtm")).toTime (true), moment);
    // The row's timestamp is 04:05:07, one second after its date-time.
    EXPECT_EQ (QLCFDate ((CFDateRef) plain->getValue ("ts")).toTime (true), moment + juce::RelativeTime::seconds (1));
    EXPECT_EQ (QLCFDate ((CFDateRef) plain->getValue ("y")).toTime (true).getYear(), 2023);
    EXPECT_EQ (QLCFDate ((CFDateRef) fetched->getValue ("dtm")).toTime (true), moment);

    // Binary blobs are data in every path; NULL is null (void in a var).
    const juce::MemoryBlock bytes ("\x00\xff\x10", 3);
    // The expected bytes begin with a zero, so the length 3 is given explicitly. A path that read
    // the blob as zero-terminated text would come out empty here.
    EXPECT_EQ (*plain->getData ("bl"), bytes);
    EXPECT_EQ (*fetched->getData ("bl"), bytes);
    ASSERT_TRUE (var["bl"].isBinaryData());
    EXPECT_EQ (*var["bl"].getBinaryData(), bytes);
    EXPECT_TRUE (plain->isNull ("n"));
    EXPECT_TRUE (fetched->isNull ("n"));
    // Reading a property that is missing gives a void var too, so the key itself must be checked
    // before its value means anything.
    EXPECT_TRUE (var.getDynamicObject()->hasProperty ("n"));
    EXPECT_TRUE (var["n"].isVoid());

    // The unsigned tiny int is a 32-bit number; the positional keys are the column indices.
    EXPECT_EQ (fetched->getInt ("t"), 200);
    ASSERT_EQ (statement->execute(), "");
    // With false the row is an array in column order. Counting from 0 (t, b, f, d, dt, dtm, ts, y)
    // puts v at index 8 of 12.
    const auto byPosition = statement->fetchRowVar (false);
    ASSERT_TRUE (byPosition.isArray());
    EXPECT_EQ (byPosition.size(), 12);
    EXPECT_EQ (byPosition[8].toString(), juce::String::fromUTF8 ("vé"));
}

TEST_F (MySQLWrappers, AllZeroDateTimesGiveNoPlainValueAndAClockTextFromAStatement)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    // Stricter modes can refuse all-zero dates, so the session mode is emptied before the insert.
    connection->execute ("SET SESSION sql_mode = ''");
    connection->execute ("CREATE TABLE zero (dtm DATETIME, `Time` DATETIME)");
    connection->execute ("INSERT INTO zero VALUES ('0000-00-00 00:00:00', '0000-00-00 00:00:00')");

    const auto plain = connection->query ("select * from zero")->fetchRowDictionary();
    ASSERT_NE (plain, nullptr);
    // The key is left out altogether, unlike a NULL column, which keeps its key with a null value.
    EXPECT_FALSE (plain->hasKey ("dtm"));

    auto statement = connection->prepare ("select * from zero");
    ASSERT_EQ (statement->execute(), "");
    const auto row = statement->fetchRowDictionary();
    ASSERT_NE (row, nullptr);
    // Both columns have the same type and value, so the different texts come from the column name
    // alone: the one called Time also gets seconds.
    EXPECT_EQ (row->getString ("dtm"), "00:00");
    EXPECT_EQ (row->getString ("Time"), "00:00:00");
}

TEST_F (MySQLWrappers, EmptyAndFinishedResultsGiveTheirEmptyValues)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;

    // The inner select yields the single id 1, which the condition RecID > 5 removes. Without rows
    // fetchIntColumn gives null, not an empty vector.
    auto none = connection->prepare ("select RecID from (select 1 as RecID) as t where RecID > 5");
    ASSERT_EQ (none->execute(), "");
    EXPECT_EQ (none->fetchIntColumn(), nullptr);

    auto one = connection->prepare ("select v from typed");
    ASSERT_EQ (one->execute(), "");
    EXPECT_NE (one->fetchRowDictionary(), nullptr);
    EXPECT_EQ (one->fetchRowDictionary(), nullptr);
    // Past the last row the two var forms differ: by name it is an object without properties, by
    // position it is void.
    const auto empty = one->fetchRowVar (true);
    ASSERT_NE (empty.getDynamicObject(), nullptr);
    EXPECT_EQ (empty.getDynamicObject()->getProperties().size(), 0);
    EXPECT_TRUE (one->fetchRowVar (false).isVoid());

    auto ids = connection->prepare ("select 3 union select 7 union select 9");
    ASSERT_EQ (ids->execute(), "");
    const auto list = ids->fetchIntColumn();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (*list, (std::vector<int> { 3, 7, 9 }));

    // A select that matches nothing still has a result object; the null comes from fetching its
    // first row.
    EXPECT_EQ (connection->query ("select v from typed where v = 'none'")->fetchRowDictionary(), nullptr);
    EXPECT_EQ (connection->query ("update typed set v = v where 0"), nullptr);   // no columns, no result
}

TEST_F (MySQLWrappers, ParametersAreCheckedBeforeTheyAreSent)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("CREATE TABLE params (a INT, b VARCHAR(20), c INT, d DATETIME, e DOUBLE, f BLOB)");

    auto insert = connection->prepare ("insert into params (a, b, c) values (?, ?, ?)");
    ASSERT_NE (insert, nullptr);
    insert->bind (1, juce::var (1));
    // Only a std::runtime_error is caught. Reaching ADD_FAILURE means bind returned normally.
    try
    {
        insert->bind (1, juce::var (2));
        ADD_FAILURE() << "a second bind of index 1 must throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "duplicate index");
    }
    // Parameters are kept as boost::any in the type they were bound with, so the cast must name
    // juce::var. The refused second bind left the first value, 1, in place.
    EXPECT_EQ (boost::any_cast<juce::var> (insert->getParameters().at (1)), juce::var (1));

    insert->bind (2, juce::String ("two"));
    // Two of three placeholders are bound. The refusal keeps both values, unlike an execution that
    // reached the server.
    EXPECT_EQ (insert->execute(), "ERR_PARAM_MISCOUNT");
    EXPECT_EQ (insert->getParameters().size(), 2u);

    // An index beyond the placeholders is refused as well, before anything is written.
    insert->bind (7, true);
    // Three values are now bound for three placeholders, so comparing the counts alone would let
    // this through; the indices 1, 2 and 7 do not match 1 to 3.
    EXPECT_EQ (insert->execute(), "ERR_PARAM_MISCOUNT");
    EXPECT_EQ (insert->getParameters().size(), 3u);
    EXPECT_EQ (rows ("select count(*) from params"), juce::StringArray ("0"));

    // Without the reset, binding index 1 again would throw as a duplicate.
    insert->reset();
    insert->bind (1, true);
    insert->bind (2, juce::var (juce::String::fromUTF8 ("vär")));
    // A void var is stored as NULL, and the true bound above as 1.
    insert->bind (3, juce::var());
    EXPECT_EQ (insert->execute(), "");
    EXPECT_TRUE (insert->getParameters().empty());
    EXPECT_EQ (rows ("select a, b, c from params"), juce::StringArray (juce::String::fromUTF8 ("1|vär|NULL")));

    auto typed = connection->prepare ("insert into params (a, d, e, f) values (?, ?, ?, ?)");
    // The map's keys are the placeholder positions, from 1. Month 4 is May, hence 2020-05-06
    // below, and 0.5 is exact in both float and double, so no rounding blurs the comparison.
    MySQLStatement::Parameters values;
    values[1] = (juce::int64) 42;
    values[2] = juce::Time (2020, 4, 6, 7, 8, 9, 0, true);
    values[3] = 0.5f;
    values[4] = juce::MemoryBlock ("\x01\x02", 2);
    EXPECT_EQ (typed->executeWith (values), "");
    EXPECT_EQ (rows ("select a, cast(d as char), e, hex(f) from params where a = 42"), juce::StringArray ("42|2020-05-06 07:08:09|0.5|0102"));

    // A failing execution gives the server's text and forgets the parameters.
    auto failing = connection->prepare ("insert into params (a) values (?)");
    failing->bind (1, juce::String ("not a number"));
    // Outside strict mode MySQL turns such text into 0 with a warning, and no error text would
    // come back.
    connection->execute ("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
    EXPECT_TRUE (failing->execute().contains ("Incorrect integer value"));
    EXPECT_TRUE (failing->getParameters().empty());
}

TEST_F (MySQLWrappers, TextInAnyCharacterSetButBinaryReadsAsText)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    // The bell takes four bytes in UTF-8, more than MySQL's three-byte utf8 can hold. The
    // connection's own character set is switched as well, so that the text survives the way in and
    // out.
    connection->execute ("CREATE TABLE wide (t TEXT) CHARSET=utf8mb4");
    connection->execute ("SET NAMES utf8mb4");
    connection->execute (juce::String::fromUTF8 ("INSERT INTO wide VALUES ('🔔 bell')"));

    auto statement = connection->prepare ("select t from wide");
    ASSERT_EQ (statement->execute(), "");
    const auto row = statement->fetchRowDictionary();
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getString ("t"), juce::String::fromUTF8 ("🔔 bell"));
}

TEST_F (MySQLWrappers, IdStreamsAndEscapingCoverEveryRowAndByte)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    connection->execute ("CREATE TABLE ids (id INT)");
    connection->execute ("INSERT INTO ids VALUES (5), (2), (-1), (9)");

    // The 99 must be gone afterwards: the vector is replaced, not appended to.
    std::vector<int> values { 99 };
    EXPECT_EQ (connection->selectIntColumn ("select id from ids order by id", values), 4);
    EXPECT_EQ (values, (std::vector<int> { -1, 2, 5, 9 }));

    juce::BigInteger bits;
    bits.setBit (100);
    EXPECT_EQ (connection->selectIdBits ("select id from ids", bits), 4);
    // Read from the right, the ones are bits 2, 5 and 9. The row with -1 counts towards the 4 but
    // sets no bit, and the earlier bit 100 has been cleared.
    EXPECT_EQ (bits.toString (2), "1000100100");
    // The column does not exist, so the query fails; that gives 0 and empties the vector.
    EXPECT_EQ (connection->selectIntColumn ("select nothing from ids", values), 0);
    EXPECT_TRUE (values.empty());

    const auto text = juce::String::fromUTF8 ("été's \"ünïcode\"\\");
    EXPECT_EQ (connection->escapeString (text), juce::String::fromUTF8 ("été\\'s \\\"ünïcode\\\"\\\\"));
    // Going through the server shows that the escaped literal reads back as exactly the text put
    // in.
    EXPECT_EQ (rows ("select '" + connection->escapeString (text) + "'"), juce::StringArray (text));

    EXPECT_GT (connection->getServerVersion(), 100000u);
    EXPECT_TRUE (connection->getHostInfo().isNotEmpty());
    // A select failed earlier in this test, so 0 shows that old failures do not linger in the
    // number.
    EXPECT_EQ (connection->getErrorNumber(), 0);
}
}
