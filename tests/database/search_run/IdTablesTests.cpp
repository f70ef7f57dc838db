/*
 * Checks the tables of ids that restrict a search, which are filled from a saved list, from the
 * items of a request or from the answer of a multi-tag lookup. Each getter returns the name of its
 * table, or an empty string when there are no ids to put in one. List and multi-tag tables are
 * found again by name and reused, while a new vector table replaces the one before it.
 */
#include "SearchLibraryFixture.h"

using qltest::request;
using qltest::SearchLibrary;

namespace
{
// The bytes are a set of bits in which bit n of byte k stands for id 8k + n. With nullIds the
// column gets an SQL NULL and the bytes are ignored, which is a different case from a blob with no
// bit set.
void addList (SearchLibrary& library, const juce::String& name, std::initializer_list<juce::uint8> bytes, bool nullIds = false)
{
    auto insert = library.db->prepare ("INSERT INTO Vorlanlists (name, ids) VALUES (?, ?)");
    insert->bindString (1, name);

    if (nullIds)
        insert->bind (2, SQLiteNull());
    else
        insert->bindMemoryBlock (2, boost::make_shared<juce::MemoryBlock> (std::vector<juce::uint8> (bytes).data(), bytes.size()));

    EXPECT_TRUE (insert->run());
}
}

TEST (IdTables, SavedListBecomesATableOfItsIdsThatIsReused)
{
    SearchLibrary library;
    // 0x06 has bits 1 and 2 set, and bit 0 of the second byte is id 8, hence the ids 1, 2 and 8.
    addList (library, "Ambience", { 0x06, 0x01 });

    const auto table = library.getListTable ("Ambience");
    EXPECT_EQ (table, QLIdTables::listTableName ("Ambience"));
    EXPECT_EQ (library.query ("SELECT id FROM `" + table + "`"), "1,2,8");

    // Reused by name: a change to the stored list shows only once the table is dropped.
    library.db->execute ("UPDATE Vorlanlists SET ids = x'02' WHERE name = 'Ambience'");
    EXPECT_EQ (library.getListTable ("Ambience"), table);
    EXPECT_EQ (library.query ("SELECT id FROM `" + table + "`"), "1,2,8");

    EXPECT_EQ (library.idsFor (request (R"({"list":{"name":"Ambience"}})")), (std::vector<int> { 1, 2, 8 }));
}

TEST (IdTables, ListsWhoseNamesShareAStringHashKeepTheirOwnTables)
{
    SearchLibrary library;
    // Guards the test's premise: with JUCE's factor of 31 both names hash to 2112 (65 * 31 + 97
    // and 66 * 31 + 66). Table names made from this hash alone would make the second list reuse
    // the first one's table.
    ASSERT_EQ (juce::String ("Aa").hashCode(), juce::String ("BB").hashCode());
    addList (library, "Aa", { 0x02 });
    addList (library, "BB", { 0x04 });

    EXPECT_EQ (library.idsFor (request (R"({"list":{"name":"Aa"}})")), std::vector<int> { 1 });
    EXPECT_EQ (library.idsFor (request (R"({"list":{"name":"BB"}})")), std::vector<int> { 2 });
}

TEST (IdTables, MissingEmptyOrNullListsGiveNoTable)
{
    SearchLibrary library;
    qltest::LogCapture log;
    // A blob is present here but no bit is set, so the list exists and holds no ids.
    addList (library, "Empty", { 0x00 });
    addList (library, "Null", {}, true);

    for (auto* name : { "", "Missing", "Empty", "Null" })
        EXPECT_EQ (library.getListTable (name), "") << name;

    EXPECT_TRUE (log.contains ("JUCE Assertion failure")) << "a NULL ids blob";
    EXPECT_EQ (library.loadListIDs ("Null"), nullptr);
    // A list that gives no table does not restrict the search: every record comes back, not none.
    EXPECT_EQ (library.idsFor (request (R"({"list":{"name":"Missing"}})")).size(), SearchLibrary::rows().size());
}

TEST (IdTables, VectorTableHoldsEachItemOnceAndReplacesTheLastVector)
{
    SearchLibrary library;
    qltest::LogCapture log;

    // The name is the umid followed by "vector". Item 5 is given twice and stored once.
    EXPECT_EQ (library.getVectorTable (request (R"({"umid":"abc","items":[5,3,5]})")), "abcvector");
    EXPECT_EQ (library.query ("SELECT id FROM abcvector ORDER BY id"), "3,5");

    EXPECT_EQ (library.getVectorTable (request (R"({"umid":"xyz","items":[1]})")), "xyzvector");
    EXPECT_FALSE (library.tempTables().contains ("abcvector"));

    // Inside a transaction of the caller's, which the fill neither ends nor breaks.
    library.db->execute ("BEGIN");
    // Without a umid the name falls back to vec_vector.
    EXPECT_EQ (library.getVectorTable (request (R"({"items":[2]})")), "vec_vector");
    EXPECT_TRUE (library.db->isInTransaction());
    library.db->execute ("COMMIT");
    EXPECT_EQ (library.query ("SELECT id FROM vec_vector"), "2");
    // Neither an empty items array nor a value that is not an object makes a table.
    EXPECT_EQ (library.getVectorTable (request (R"({"umid":"e","items":[]})")), "");
    EXPECT_EQ (library.getVectorTable (juce::var ("abc")), "");
}

// The name is returned exactly as requested, backtick included, so any statement that uses it has
// to quote it as an identifier and double its backticks. The artwork table keeping its two rows
// shows that the text after the backtick did not run.
TEST (IdTables, VectorNameFromTheRequestCannotLeaveItsIdentifier)
{
    SearchLibrary library;
    qltest::LogCapture log;

    const auto name = library.getVectorTable (request (R"({"umid":"a` (id); DROP TABLE artwork; --","items":[4]})"));
    EXPECT_EQ (name, "a` (id); DROP TABLE artwork; --vector");
    EXPECT_EQ (library.query ("SELECT count(*) FROM artwork"), "2");
    // The search puts the same name into a statement of its own, so the quoting must hold there
    // too.
    EXPECT_EQ (library.idsFor (request (R"({"vec":{"umid":"a` (id); DROP TABLE artwork; --","items":[4]}})")), std::vector<int> { 4 });
}

TEST (IdTables, MultiTagAnswerBecomesATableAndNoAnswerGivesNone)
{
    SearchLibrary library;
    juce::BigInteger answer;
    int lookups = 0;
    // The slot captures answer by reference and copies it at each call, so bits set later show up
    // in the next lookup. The counter tells a real lookup from a reused table.
    library.multiTagLookup.connect ([&] (const juce::var&) { ++lookups; return boost::make_shared<juce::BigInteger> (answer); });

    const auto value = request (R"({"Category":["DOORS"]})");
    EXPECT_EQ (library.getMultiTagTable (value), "") << "an empty set";
    EXPECT_EQ (library.tempTables().size(), 0);

    answer.setBit (3);
    answer.setBit (10);
    const auto table = library.getMultiTagTable (value);
    EXPECT_EQ (table, QLIdTables::multiTagTableName (value));
    EXPECT_TRUE (table.startsWith ("mt_"));
    EXPECT_EQ (library.query ("SELECT id FROM `" + table + "`"), "3,10");
    EXPECT_EQ (library.getMultiTagTable (value), table);
    // One call was for the empty answer, which left no table to reuse, and one for the filled set.
    // The third request found the table and asked nobody.
    EXPECT_EQ (lookups, 2) << "the existing table is reused";
    EXPECT_EQ (library.getMultiTagTable ({}), "");

    // The tags give 3 and 10 and the vector gives 1. The result is the tags' set alone, neither
    // the union nor the intersection, which would be empty.
    EXPECT_EQ (library.idsFor (request (R"({"multitags":{"Category":["DOORS"]},"vec":{"umid":"v","items":[1]}})")), (std::vector<int> { 3, 10 }));
}

// With nothing connected to the lookup there is no answer to read, and the result must be the same
// empty name as for an empty set.
TEST (IdTables, MultiTagsWithoutAnyListenerGiveNoTable)
{
    SearchLibrary library;
    EXPECT_EQ (library.getMultiTagTable (request (R"({"a":1})")), "");
}
