/*
 * Exercises the map from database record ids to spot item trees and what a reload does through it.
 * A tree is registered under an id first; a record reloaded under that id is then merged into the
 * item's stored asset and copied onto the tree's "sourcefile" and "supernote". The fixture's item
 * is the shared state: its "mduuid" is the key by which the tests look the asset up again. The
 * last test reaches the same reload through an update of a real database row.
 */
#include "SpotListTestSupport.h"

#include "database/sqlite_controller/QLSQLiteController.h"
#include "spotting/spotlists/QLSpotViewHolder.h"

namespace
{
using spottest::SpotListFixture;

struct SpotViewHolder : public SpotListFixture
{
    // The note "kept" goes on the tree alone, not into the asset, so a reload that leaves it
    // standing can be told from one that overwrites it.
    SpotViewHolder()
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("door.wav", "Filename");
        metadata->setString ("old", "Description");
        item = addItem (addFolder (root(), "Reel"), "door", false, metadata);
        item.setProperty ("supernote", "kept", nullptr);
    }

    // The pairs read key first, but setString takes the value first, hence the swapped arguments.
    boost::shared_ptr<QLCFDictionary> record (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        auto made = boost::make_shared<QLCFDictionary>();
        for (const auto& [key, value] : values)
            made->setString (value, key);
        return made;
    }

    juce::String storedDescription()
    {
        auto stored = manager->getAssetMetadata (item["mduuid"].toString());
        return stored != nullptr ? stored->getString ("Description") : juce::String ("<none>");
    }

    QLSpotViewHolder holder;
    juce::ValueTree item;
};

TEST_F (SpotViewHolder, ASecondTreeForAnIdReplacesTheFirst)
{
    // Two trees of the same type without properties look alike, but == on a ValueTree compares the
    // shared node, so only the second one passes.
    juce::ValueTree first ("i"), second ("i");
    holder.setTree (5, first);
    holder.setTree (5, second);
    EXPECT_EQ (holder.getTree (5), second);
    EXPECT_FALSE (holder.getTree (6).isValid());
    holder.clear();
    EXPECT_EQ (holder.size(), 0);
}

TEST_F (SpotViewHolder, AReloadMergesTheRecordIntoTheAssetAndFollowsPathAndNote)
{
    holder.setTree (5, item);
    const auto mduuid = item["mduuid"].toString();

    struct Case { std::initializer_list<std::pair<const char*, const char*>> values; const char* description; const char* source; const char* note; };
    const Case cases[] = {
        { { { "Description", "new" }, { "FilePath", "/sfx/moved.wav" } }, "new", "/sfx/moved.wav", "kept" },   // no SuperNote: kept
        { { { "SuperNote", "C3" }, { "FilePath", "/sfx/moved.wav" } }, "new", "/sfx/moved.wav", "C3" },        // merged, not replaced
        { { { "Description", "last" } }, "last", "", "C3" },                                                 // no FilePath: cleared
    };

    // The rows build on each other and must stay in order: the second expects "new" from the
    // first, and the third expects "C3" from the second.
    for (const auto& c : cases)
    {
        const auto before = juce::Time::currentTimeMillis();
        holder.reloadSpotItemsForRecord (5, record (c.values));
        EXPECT_EQ (storedDescription(), c.description);
        EXPECT_EQ (item["sourcefile"].toString(), c.source);
        EXPECT_EQ (item["supernote"].toString(), c.note);
        // The stamp is in milliseconds and may fall in the same one as the reading before the
        // call, so equality is accepted.
        EXPECT_GE ((juce::int64) item["reload"], before);
        EXPECT_EQ (item["mduuid"].toString(), mduuid);
    }

    auto metadata = holder.spotItemMetadataForRecord (5);
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (metadata->getString ("Description"), "last");
    EXPECT_EQ (metadata->getString ("SuperNote"), "C3");
}

TEST_F (SpotViewHolder, AnUnknownIdOrAMissingRecordIsAssertedAndChangesNothing)
{
    holder.setTree (5, item);
    const auto before = item.createCopy();
    qltest::LogCapture log;

    holder.reloadSpotItemsForRecord (6, record ({ { "Description", "new" } }));
    holder.reloadSpotItemsForRecord (5, nullptr);
    EXPECT_EQ (holder.spotItemMetadataForRecord (6), nullptr);
    EXPECT_TRUE (item.isEquivalentTo (before));
    EXPECT_EQ (storedDescription(), "old");
    int assertions = 0;
    // One assertion is due for each bad call: the unknown id, the null record and the metadata
    // lookup. Matching the source file name leaves out assertions raised elsewhere.
    for (const auto& line : log.lines())
        assertions += line.contains ("JUCE Assertion failure in QLSpotViewHolder.cpp") ? 1 : 0;
    EXPECT_EQ (assertions, 3);
}

TEST_F (SpotViewHolder, AnEditOfASwappedInRecordReachesTheSpotStore)
{
    QLSQLiteController library;
    ASSERT_TRUE (library.createDatabase ("Spot DB", "min", true).wasOk());
    library.addSpotColumns();
    auto made = record ({ { "FilePath", "/sfx/door.wav" }, { "Filename", "door.wav" } });
    const int id = library.addRecord (made, false, 0, false);
    ASSERT_GT (id, 0);
    library.setTree (id, item);

    // The spot library's own columns: the super note is one of them.
    ASSERT_GT (library.updateRecord (id, record ({ { "SuperNote", "edited" } })), 0);
    // The update names only SuperNote, yet the path below is still the inserted one. A reload from
    // that partial record would have cleared it, as the row without FilePath above shows.
    EXPECT_EQ (item["supernote"].toString(), "edited");
    EXPECT_EQ (manager->getAssetMetadata (item["mduuid"].toString())->getString ("SuperNote"), "edited");
    EXPECT_EQ (item["sourcefile"].toString(), "/sfx/door.wav");
    EXPECT_EQ (library.getTree (id), item);
}
}
