/*
 * Checks the controller's grouped reads of metadata: one row per picture, the first record of each
 * picture and volume, the file types in use, and the round trip of admin picks. Picks pass between
 * two databases: recordAdminPicks copies the Library and Volume pairs into a SQLite store, the
 * test marks rows there, and getAdminPicks turns the marked pairs back into record ids. The
 * artwork groups are cached in the controller, so the calls of that test depend on their order.
 */
#include "MySQLRecordTestSupport.h"
#include "../../database/browse/SummaryTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"

#include <boost/make_shared.hpp>

#include <set>

namespace qltest
{
namespace
{
struct MySQLGroups : public MySQLRecordsFixture
{
    juce::MemoryBlock red = pngPicture (juce::Colours::red), blue = pngPicture (juce::Colours::blue);
    TempFolder folder;

    /** An admin-picks store as the picking tool lays it out. */
    boost::shared_ptr<QLSQLite> picksStore()
    {
        auto store = boost::make_shared<QLSQLite>();
        // open returns an error text, so empty means success. EXPECT is used because a failed
        // ASSERT returns without a value, which does not compile in a function that returns a
        // pointer.
        EXPECT_TRUE (store->open (folder.child ("picks.sqlite").getFullPathName(), false).isEmpty());
        store->execute ("CREATE TABLE IF NOT EXISTS adminpicks (id INTEGER PRIMARY KEY, Library TEXT, Volume TEXT, Picked INTEGER DEFAULT 0, Shipped INTEGER DEFAULT 0)");
        store->execute ("CREATE TABLE IF NOT EXISTS shipment (Client TEXT, Timestamp INTEGER)");
        return store;
    }
};

TEST_F (MySQLGroups, ArtworkGroupsAreCachedOnceFilledAndKeyedByPictureHash)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const int first = addFileRecord ("/g/1.wav", { { "Description", "first red" } }, &red);
    addFileRecord ("/g/2.wav", { { "Description", "blue" } }, &blue);
    addFileRecord ("/g/3.wav", { { "Description", "bare" } });

    // A second artwork row of the red picture's hash, linked from another record.
    const auto redLink = column (first, "_PictureLink");
    // The new row has the red hash under a RecID of its own, and the fourth record is linked to it
    // by hand. Grouped by hash and not by link, four records therefore make three groups: red,
    // blue, and the empty key for the record without a picture.
    connection->execute ("insert into " + q + "artwork (hash) select hash from " + q + "artwork where recid=" + redLink);
    const auto copy = rows ("select max(recid) from " + q + "artwork")[0];
    const int fourth = addFileRecord ("/g/4.wav", { { "Description", "second red" } });
    connection->execute ("update " + q + "metadata set _PictureLink=" + copy + " where RecID=" + juce::String (fourth));

    // Fields that are no columns: nothing, and the cache stays empty for the next caller.
    EXPECT_TRUE (controller->getArtworkGroups ({ "NoSuchField" }).empty());
    const auto groups = controller->getArtworkGroups ({ "Description", "NoSuchField" });
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups.count (""), 1u);
    for (const auto& [hash, row] : groups)
    {
        EXPECT_EQ (row->getString ("hash"), hash);
        EXPECT_TRUE (row->hasKey ("_PictureLink"));
        EXPECT_TRUE (row->hasKey ("Description"));
        EXPECT_FALSE (row->hasKey ("NoSuchField"));
    }

    // Filled once, the cache answers any later fields until a write empties it.
    EXPECT_EQ (controller->getArtworkGroups ({}).size(), 3u);
    // This write empties the cache. The next call names no fields to fill it with, so its empty
    // answer shows that the old rows are gone.
    addFileRecord ("/g/5.wav", { { "Description", "green" } });
    EXPECT_TRUE (controller->getArtworkGroups ({}).empty());
}

TEST_F (MySQLGroups, TheFirstRecordOfEveryArtworkAndVolume)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const int a = addFileRecord ("/v/1.wav", { { "Volume", "One" } }, &red);
    addFileRecord ("/v/2.wav", { { "Volume", "One" } }, &red);
    const int c = addFileRecord ("/v/3.wav", { { "Volume", "Two" } }, &red);
    const int d = addFileRecord ("/v/4.wav", { { "Volume", "One" } }, &blue);

    // Four records make three pairs: red in One, red in Two, and blue in One. The second record
    // repeats the first pair with a higher RecID, so it is not reported.
    const auto tree = controller->findMinRecIDPerArtworkVolume();
    EXPECT_TRUE (tree.hasType ("artwork"));
    ASSERT_EQ (tree.getNumChildren(), 3);
    std::set<juce::String> seen;
    for (const auto& art : tree)
    {
        EXPECT_TRUE (art.hasType ("art"));
        EXPECT_EQ (art["hash"].toString().length(), 40);
        seen.insert (art["Volume"].toString() + ":" + art["RecID"].toString());
    }
    EXPECT_EQ (seen, (std::set<juce::String> { "One:" + juce::String (a), "Two:" + juce::String (c), "One:" + juce::String (d) }));
}

TEST_F (MySQLGroups, AdminPicksAreRecordedOnceAndReadBackVolumeByVolume)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const int kit = addFileRecord ("/p/1.wav", { { "Library", "Drums" }, { "Volume", "Bob's Kit" } });
    // Put unescaped into a quoted, comma-separated list, this volume would read as the two values
    // A and B, and its own record would be missed.
    const int sep = addFileRecord ("/p/2.wav", { { "Library", "Drums" }, { "Volume", "A','B" } });
    const int a = addFileRecord ("/p/3.wav", { { "Library", "Drums" }, { "Volume", "A" } });
    const int shipped = addFileRecord ("/p/4.wav", { { "Library", "Drums" }, { "Volume", "Shipped" } });
    const int other = addFileRecord ("/p/5.wav", { { "Library", "Foley" }, { "Volume", "Steps" } });
    addFileRecord ("/p/6.wav", { { "Library", "Foley" }, { "Volume", "Unpicked" } });

    auto store = picksStore();
    ASSERT_TRUE (controller->recordAdminPicks (store));
    EXPECT_EQ (summaryRows (*store, "select count(*) from adminpicks"), juce::StringArray ("6"));
    // Five of the six pairs are picked, Shipped among them. The flag of getAdminPicks splits
    // these: false gives the four not yet shipped, true the one that is.
    store->execute ("update adminpicks set Picked=1 where Volume <> 'Unpicked'");
    store->execute ("update adminpicks set Shipped=1 where Volume = 'Shipped'");

    // A second run adds no pair, keeps the marks and adds a shipment.
    ASSERT_TRUE (controller->recordAdminPicks (store));
    EXPECT_EQ (summaryRows (*store, "select count(*), sum(Picked), sum(Shipped) from adminpicks"), juce::StringArray ("6|5|1"));
    EXPECT_EQ (summaryRows (*store, "select Timestamp from shipment"), juce::StringArray ({ "1", "1" }));

    // Every value is matched as it is: a quote, and the separator of a joined list.
    const auto picks = controller->getAdminPicks (store.get(), false);
    // The result is a set of bits indexed by record id, so the number of set bits is the number of
    // records found.
    EXPECT_EQ (picks.countNumberOfSetBits(), 4);
    for (const int id : { kit, sep, a, other })
        EXPECT_TRUE (picks[id]) << id;
    const auto sent = controller->getAdminPicks (store.get(), true);
    EXPECT_EQ (sent.countNumberOfSetBits(), 1);
    EXPECT_TRUE (sent[shipped]);

    // A store without the table gives nothing.
    QLSQLite bare;
    ASSERT_TRUE (bare.openInMemory().isEmpty());
    EXPECT_TRUE (controller->getAdminPicks (&bare, false).isZero());
}

TEST_F (MySQLGroups, AdminPicksNeedFacetsAndFileTypesExtendTheList)
{
    ASSERT_TRUE (problem.isEmpty()) << problem;
    addFileRecord ("/t/1.wav", { { "AudioFileType", "WAVE" } });
    addFileRecord ("/t/2.wav", { { "AudioFileType", "AIFF" } });
    addFileRecord ("/t/3.wav", { { "AudioFileType", "WAVE" } });

    // The list is added to, not replaced. Each call adds WAVE once, though two records have it,
    // but does not look for entries of an earlier call, so two calls add four to the one already
    // there.
    juce::StringArray types { "first" };
    controller->getAudioFileTypes (types);
    controller->getAudioFileTypes (types);
    types.sort (true);
    EXPECT_EQ (types, juce::StringArray ({ "AIFF", "AIFF", "first", "WAVE", "WAVE" }));

    // A library without facets records no picks.
    controller->facetNames.clear();
    auto store = picksStore();
    EXPECT_FALSE (controller->recordAdminPicks (store));
    EXPECT_EQ (summaryRows (*store, "select count(*) from shipment"), juce::StringArray ("0"));
}
}
}
