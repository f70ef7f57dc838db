/*
 * Checks two free functions on hand-built value trees, with no manager or database: one turns an
 * item node into a metadata record, the other gives the path of the folders above a node. Node
 * types matter, since "i" marks an item and "f" a folder.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "spotting/spotlists/QLSpotItems.h"

namespace
{
TEST (QLSpotItemRecord, AnItemTreeGivesItsSpotValuesWithTheRecordDefaultsAndOtherTreesNothing)
{
    juce::ValueTree root ("spotroot"), folder ("f"), item ("i");
    folder.setProperty ("title", "Dialog", nullptr);
    root.appendChild (folder, nullptr);
    folder.appendChild (item, nullptr);
    item.setProperty ("mduuid", "abc", nullptr);
    item.setProperty ("recid", 12, nullptr);
    item.setProperty ("sourcefile", "/sfx/door.wav", nullptr);
    item.setProperty ("umid", "U1", nullptr);
    item.setProperty ("inpoint", 0.5, nullptr);

    auto record = spotItemToMetadata (item);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getString ("UUID"), "abc");
    EXPECT_EQ (record->getInt ("_spotmanger_id"), 12);
    EXPECT_EQ (record->getString ("FilePath"), "/sfx/door.wav");
    // The tree holds no file name of its own; it is the last part of sourcefile.
    EXPECT_EQ (record->getString ("Filename"), "door.wav");
    EXPECT_EQ (record->getString ("_UMID"), "U1");
    EXPECT_FLOAT_EQ ((float) record->getDouble ("InPoint"), 0.5f);
    // Unlike the item's own getters, the record has 0 for missing out and sync points.
    EXPECT_FLOAT_EQ ((float) record->getDouble ("OutPoint"), 0.0f);
    EXPECT_FLOAT_EQ ((float) record->getDouble ("SyncPoint"), 0.0f);
    EXPECT_FLOAT_EQ ((float) record->getDouble ("Pitch"), 1.0f);

    EXPECT_EQ (spotItemToMetadata (folder), nullptr);

    qltest::LogCapture log;
    // Without mduuid an item gives no record, and the assertion text in the log sets this apart
    // from the silent refusal of a folder.
    item.removeProperty ("mduuid", nullptr);
    EXPECT_EQ (spotItemToMetadata (item), nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST (QLSpotItemRecord, TheNodeTitleIsTheFolderPathBelowTheRoot)
{
    juce::ValueTree root ("spotroot"), a ("f"), b ("f"), deep ("i"), top ("i"), loose ("i");
    a.setProperty ("title", "A", nullptr);
    b.setProperty ("title", "B", nullptr);
    root.appendChild (a, nullptr);
    a.appendChild (b, nullptr);
    b.appendChild (deep, nullptr);
    root.appendChild (top, nullptr);

    // The path names the folders above a node, never the node itself or the root, so b gives "/A"
    // while deep inside it gives "/A/B". A node directly under the root, one without a parent and
    // the root itself all give an empty string.
    EXPECT_EQ (getNodeTitle (deep), "/A/B");
    EXPECT_EQ (getNodeTitle (b), "/A");
    EXPECT_EQ (getNodeTitle (top), "");
    EXPECT_EQ (getNodeTitle (loose), "");
    EXPECT_EQ (getNodeTitle (root), "");
}
}
