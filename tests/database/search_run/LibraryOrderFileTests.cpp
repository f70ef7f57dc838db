/*
 * Checks the listing of record ids that a library keeps in a side file between closing and
 * opening, both through the controller and through the file's encoder and decoder alone. A search
 * fills the listing, closing writes it out, and the next opening takes it only if it still fits
 * the library. The controller tests therefore need the order search, reopen, look at the cache,
 * and only then search again. Whatever happens to the side file, searches must give what a plain
 * ordering select gives. The last test damages encoded bytes directly, mostly with a checksum that
 * fits, to reach the checks behind it.
 */
#include "SearchLibraryFixture.h"

#include "database/sqlite_controller/library_order/QLLibraryOrderCache.h"
#include "database/sqlite_controller/library_order/QLLibraryOrderFile.h"
#include "foundation/crypto/Adler32Checksum.h"

#include <functional>

using qltest::orderBySelect;
using qltest::SearchLibrary;

namespace
{
// One search for everything, one with a term and one with a term and a facet, so that the kept
// order is used both whole and narrowed down.
const char* const keptSearches[] = {
    "{}",
    R"({"terms":[{"term":"rain"}]})",
    R"({"terms":[{"term":"door"}],"facets":[{"facet":"Library","value":"Hollywood Edge"}]})",
};

/** Whether the listing opening left in the controller came from beside the file: a listing read
    in the background is taken over only by the first search. */
bool listingTakenFromBeside (SearchLibrary& library)
{
    // Tells something only between an opening and the first search, since a search fills the cache
    // in any case. The pointer may be null, which counts as not taken.
    return library.libraryOrderCache != nullptr && ! library.libraryOrderCache->getOrder().empty();
}

// Where the side file of a library with the prefix "Vorlan" holds its count of ids.
constexpr size_t countAt = 8 + 4 + 4 + 6 + 3 * 4 + 4 * 8;

juce::File sideFile (SearchLibrary& library)
{
    return QLLibraryOrderFile::sideFileOf (library.file);
}

/** Rewrites the side file's bytes, with a checksum that fits them again. */
void rewriteSideFile (SearchLibrary& library, const std::function<void (juce::MemoryBlock&)>& change)
{
    juce::MemoryBlock bytes;
    // ASSERT leaves only the function it stands in, which must return void. After a failure here
    // the calling test goes on.
    ASSERT_TRUE (sideFile (library).loadFileAsData (bytes));
    // The last four bytes are the old checksum. They go before the change, so that change sees the
    // ids at the very end and the new sum covers just the content.
    bytes.setSize (bytes.getSize() - 4);
    change (bytes);
    Adler32Checksum sum;
    sum.update (bytes.getData(), bytes.getSize());
    // The checksum is stored with its lowest byte first on every machine.
    const auto little = juce::ByteOrder::swapIfBigEndian (sum.getValue());
    bytes.append (&little, 4);
    ASSERT_TRUE (sideFile (library).replaceWithData (bytes.getData(), bytes.getSize()));
}
}

TEST (LibraryOrderBeside, AReopenedLibraryTakesItsListingFromBesideTheFileAndSearchesTheSame)
{
    SearchLibrary library;
    std::vector<std::vector<int>> expected;

    // These results come from the listing before any closing and are the measure for the same
    // searches after it.
    for (auto* search : keptSearches)
        expected.push_back (qltest::searchInLibraryOrder (library, search));

    EXPECT_EQ (expected[0], SearchLibrary::libraryOrder());

    // Closing keeps the listing beside the file; the next opening takes it from there.
    library.reopen();
    ASSERT_TRUE (sideFile (library).existsAsFile());
    EXPECT_TRUE (listingTakenFromBeside (library));
    // A listing taken from the side file is complete at once, so no background reading may be
    // under way.
    EXPECT_FALSE (library.isReadingLibraryOrder());

    for (size_t i = 0; i < std::size (keptSearches); ++i)
        EXPECT_EQ (qltest::searchInLibraryOrder (library, keptSearches[i]), expected[i]) << keptSearches[i];

    // The controller's own writes are caught up and kept at the next closing.
    library.db->execute ("UPDATE Vorlanmetadata SET Volume = 'V9' WHERE recid = 1");
    // This search brings the listing up to the write before the closing keeps it. The select then
    // confirms the new order independently of the cache.
    const auto moved = qltest::searchInLibraryOrder (library, "{}");
    EXPECT_EQ (moved, orderBySelect (library));
    library.reopen();
    EXPECT_TRUE (listingTakenFromBeside (library));
    EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), moved);
}

TEST (LibraryOrderBeside, AListingThatNoLongerFitsTheLibraryIsNeverTaken)
{
    struct Case
    {
        const char* name;
        std::function<void (SearchLibrary&)> change;
    };

    const auto otherConnection = [] (const char* sql)
    {
        // Only the pointer is captured, which is enough because the statements are string
        // literals. The other connection closes at the end of the call, before the library is
        // reopened.
        return [sql] (SearchLibrary& library)
        {
            QLSQLite other;
            ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
            EXPECT_EQ (other.execute (sql), 0) << sql;
        };
    };

    const Case cases[] = {
        { "a record moved by another program", otherConnection ("UPDATE Vorlanmetadata SET Volume = 'V0' WHERE recid = 3") },
        { "the weighting changed by another program", otherConnection ("UPDATE Vorlanrdb_Library SET weighting = 7 WHERE Library = 'Hollywood Edge'") },
        { "a record added by another program", otherConnection ("INSERT INTO Vorlanmetadata (recid, Description, Volume, Track, _LibraryLink) "
                                                                "SELECT 13, 'rain', 'V9', 1, recid FROM Vorlanrdb_Library WHERE Library = 'Nature'") },
        { "the library in WAL mode, written there", [] (SearchLibrary& library)
          {
              QLSQLite other;
              ASSERT_EQ (other.open (library.file.getFullPathName(), false), "");
              // WAL mode is stored in the database file and outlasts this connection. It still
              // holds at the later reopenings, which is why this case alone expects no kept
              // listing at the end.
              other.execute ("PRAGMA journal_mode=WAL");
              EXPECT_EQ (other.execute ("UPDATE Vorlanmetadata SET Volume = 'V0' WHERE recid = 6"), 0);
          } },
        { "a damaged id", [] (SearchLibrary& library)
          {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (sideFile (library).loadFileAsData (bytes));
              // The file ends with the ids and a four-byte checksum, so eight bytes from the end
              // is the first byte of the last id. The checksum is left as it was and no longer
              // fits.
              bytes[bytes.getSize() - 8] ^= 0x01;
              ASSERT_TRUE (sideFile (library).replaceWithData (bytes.getData(), bytes.getSize()));
          } },
        { "a file cut short", [] (SearchLibrary& library)
          {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (sideFile (library).loadFileAsData (bytes));
              // Five bytes are the checksum and one byte of the last id, so the rest is no whole
              // number of ids either.
              ASSERT_TRUE (sideFile (library).replaceWithData (bytes.getData(), bytes.getSize() - 5));
          } },
        { "two neighbours swapped, the file whole", [] (SearchLibrary& library)
          {
              rewriteSideFile (library, [] (juce::MemoryBlock& bytes)
              {
                  // The last two ids of the listing.
                  auto* ids = static_cast<char*> (bytes.getData()) + bytes.getSize() - 8;
                  // Count, checksum and the set of ids all still agree after the swap. The refusal
                  // has to come from the order of the ids.
                  char first[4];
                  std::memcpy (first, ids, 4);
                  std::memmove (ids, ids + 4, 4);
                  std::memcpy (ids + 4, first, 4);
              });
          } },
        { "one id too many, the file whole", [] (SearchLibrary& library)
          {
              rewriteSideFile (library, [] (juce::MemoryBlock& bytes)
              {
                  const juce::uint32 extra = 99;
                  bytes.append (&extra, 4);
                  auto* count = static_cast<char*> (bytes.getData()) + countAt;
                  // The count goes up with the added id, so the file agrees with itself and only
                  // the library can show that it is wrong. The count starts at byte 66, which is
                  // no multiple of 8, so it is copied bytewise and not through an integer pointer.
                  const auto grown = juce::ByteOrder::littleEndianInt64 (count) + 1;
                  std::memcpy (count, &grown, 8);
              });
          } },
    };

    for (const auto& c : cases)
    {
        SearchLibrary library;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), SearchLibrary::libraryOrder());
        library.reopen();
        // Without this check a listing that was never kept would let the refusal below pass for
        // the wrong reason.
        ASSERT_TRUE (listingTakenFromBeside (library)) << c.name;

        c.change (library);
        // The closing in this call must leave the changed side file alone. If it wrote the
        // unchanged listing again, the damage would be mended and the opening would take it.
        library.reopen();
        EXPECT_FALSE (listingTakenFromBeside (library)) << c.name;

        // Read anew for each case, because some changes move or add records and the fixture's
        // fixed order no longer applies.
        const auto expected = orderBySelect (library);
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expected) << c.name;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, R"({"terms":[{"term":"rain"}]})").size(),
                   library.select ("SELECT docid FROM fulltext WHERE fulltext MATCH 'rain*'", {}).size()) << c.name;

        // What the closing after that keeps is true again (a file in WAL mode keeps nothing).
        library.reopen();
        EXPECT_EQ (listingTakenFromBeside (library), juce::String (c.name).startsWith ("the library in WAL") ? false : true) << c.name;
        EXPECT_EQ (qltest::searchInLibraryOrder (library, "{}"), expected) << c.name;
    }
}

TEST (LibraryOrderFile, OnlyAWholeFileOfThisVersionIsRead)
{
    QLLibraryOrderFile::Contents contents;
    contents.tablePrefix = "Vorlan";
    contents.state = { 7, 12, 3, 786432, 1700000000123456789, 4242, 2049 };
    // Twelve ids, so that the counts 13 and 11 below miss by one in either direction.
    contents.ids = { 9, 3, 4, 10, 7, 8, 1, 2, 5, 6, 12, 11 };
    const auto bytes = QLLibraryOrderFile::encode (contents);

    QLLibraryOrderFile::Contents read;
    ASSERT_TRUE (QLLibraryOrderFile::decode (bytes.getData(), bytes.getSize(), read));
    EXPECT_EQ (read.tablePrefix, contents.tablePrefix);
    EXPECT_TRUE (read.state == contents.state);
    EXPECT_EQ (read.ids, contents.ids);

    // Each change keeps the checksum right, so that the check behind it is the one that refuses.
    struct Case
    {
        const char* name;
        std::function<void (std::vector<juce::uint8>&)> change;
    };

    // Writes the lowest byte first, as the file does: 257 becomes 01 01 00 00.
    const auto setU32 = [] (std::vector<juce::uint8>& b, size_t at, juce::uint32 v) { for (int i = 0; i < 4; ++i) b[at + (size_t) i] = (juce::uint8) (v >> (8 * i)); };
    const auto setI64 = [] (std::vector<juce::uint8>& b, size_t at, juce::uint64 v) { for (int i = 0; i < 8; ++i) b[at + (size_t) i] = (juce::uint8) (v >> (8 * i)); };

    // The magic starts at byte 0, the version at 8, the prefix length at 12 and, behind the six
    // letters of the prefix and the state, the count at 66. The huge values aim at overflow: 16 +
    // 0xfffffff0 is 0 in 32 bits, and 2^62 ids of four bytes are 0 in 64 bits, so a size computed
    // carelessly would seem to fit.
    const Case cases[] = {
        { "another magic", [] (std::vector<juce::uint8>& b) { b[0] = 'X'; } },
        { "a later version", [&] (std::vector<juce::uint8>& b) { setU32 (b, 8, 2); } },
        { "a prefix longer than the file", [&] (std::vector<juce::uint8>& b) { setU32 (b, 12, 0xfffffff0u); } },
        { "a prefix longer than any", [&] (std::vector<juce::uint8>& b) { setU32 (b, 12, 257); } },
        { "more ids than the file holds", [&] (std::vector<juce::uint8>& b) { setI64 (b, countAt, 13); } },
        { "fewer ids than the file holds", [&] (std::vector<juce::uint8>& b) { setI64 (b, countAt, 11); } },
        { "a count past any listing", [&] (std::vector<juce::uint8>& b) { setI64 (b, countAt, (juce::uint64) 1 << 62); } },
        { "a negative count", [&] (std::vector<juce::uint8>& b) { setI64 (b, countAt, ~(juce::uint64) 0); } },
        { "a byte too many", [] (std::vector<juce::uint8>& b) { b.push_back (0); } },
        { "only a header", [&] (std::vector<juce::uint8>& b) { b.resize (countAt); } },
        { "nothing", [] (std::vector<juce::uint8>& b) { b.clear(); } },
    };

    for (const auto& c : cases)
    {
        // Leaves the old checksum out; a new one over the changed bytes is added below, lowest
        // byte first. This also works for the case that empties the vector.
        std::vector<juce::uint8> changed (static_cast<const juce::uint8*> (bytes.getData()),
                                          static_cast<const juce::uint8*> (bytes.getData()) + bytes.getSize() - 4);
        c.change (changed);
        Adler32Checksum sum;
        sum.update (changed.data(), changed.size());
        for (int i = 0; i < 4; ++i)
            changed.push_back ((juce::uint8) (sum.getValue() >> (8 * i)));

        QLLibraryOrderFile::Contents refused;
        EXPECT_FALSE (QLLibraryOrderFile::decode (changed.data(), changed.size(), refused)) << c.name;
    }

    // Damage anywhere is caught by the checksum.
    for (size_t at = 0; at < bytes.getSize(); at += 7)
    {
        // A fresh copy for each position, so that exactly one bit is wrong at a time and the
        // checksum is not adjusted.
        auto damaged = bytes;
        damaged[at] ^= 0x10;
        QLLibraryOrderFile::Contents refused;
        EXPECT_FALSE (QLLibraryOrderFile::decode (damaged.getData(), damaged.getSize(), refused)) << at;
    }
}
