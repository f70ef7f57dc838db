/*
 * Pins down the spot tree at two levels: free functions that read bare ValueTrees, where type "f"
 * is a folder and "i" an item, and the node objects wrapped around such trees. Paths are put
 * together from titles on the way down from the root, unless an "xferpath" on a folder takes over.
 * Node objects keep their values in the tree, so parent, index and cached dictionary follow
 * changes made to it directly. The fixture tests at the end add a stored asset, which the
 * dictionaries built from an item start from.
 */
#include "SpotListTestSupport.h"

#include "spotting/spotlists/QLSpotItems.h"

namespace
{
/** root { Dialog { Cars { take 3 } }, Music } as bare trees. */
struct PathTrees
{
    // ValueTree copies refer to one shared node, so a property set later through dialog or cars is
    // seen from root as well.
    juce::ValueTree root { "f" }, dialog { "f" }, cars { "f" }, take { "i" }, music { "f" };

    PathTrees()
    {
        root.setProperty ("title", "Spotting Root", nullptr);
        dialog.setProperty ("title", "Dialog", nullptr);
        cars.setProperty ("title", "Cars", nullptr);
        take.setProperty ("title", "take 3", nullptr);
        music.setProperty ("title", "Music", nullptr);
        root.appendChild (dialog, nullptr);
        dialog.appendChild (cars, nullptr);
        cars.appendChild (take, nullptr);
        root.appendChild (music, nullptr);
    }
};

TEST (QLTreeNodePaths, FolderPathsTransferFoldersAndTitlePaths)
{
    PathTrees t;
    EXPECT_EQ (folderPathForTree (t.root), "/");
    EXPECT_EQ (folderPathForTree (t.dialog), "/Dialog");
    EXPECT_EQ (folderPathForTree (t.cars), "/Dialog/Cars");
    EXPECT_EQ (parentFolderPathForTree (t.take), "/Dialog/Cars");
    EXPECT_EQ (spotFolderTitlePath (t.take), "/Dialog/Cars/take 3");
    // The root's title path is empty where its folder path is "/". For an item, getNodeTitle gives
    // the path of the folder it sits in, not its own title.
    EXPECT_EQ (spotFolderTitlePath (t.root), "");
    EXPECT_EQ (getNodeTitle (t.take), "/Dialog/Cars");

    // The flag decides whether the folder path is added to the default: false leaves "/D", true
    // gives "/D" plus "/Dialog/Cars". The root adds nothing, so no trailing slash appears.
    EXPECT_EQ (resolveTransferFolder ("/D", t.take, false), "/D");
    EXPECT_EQ (resolveTransferFolder ("/D", t.cars, false), "/D");
    EXPECT_EQ (resolveTransferFolder ("/D", t.take, true), "/D/Dialog/Cars");
    EXPECT_EQ (resolveTransferFolder ("/D", t.root, true), "/D");
    EXPECT_FALSE (hasTransferPathOverride (t.take));

    // An override at any depth is the path itself; below it, the titles follow it.
    t.dialog.setProperty ("xferpath", "/X", nullptr);
    EXPECT_EQ (folderPathForTree (t.dialog), "/X");
    EXPECT_EQ (folderPathForTree (t.cars), "/X/Cars");
    // An override replaces the default "/D" even when the flag is true. The flag then only decides
    // whether the titles below the override are added, here "/Cars".
    EXPECT_EQ (resolveTransferFolder ("/D", t.take, false), "/X");
    EXPECT_EQ (resolveTransferFolder ("/D", t.take, true), "/X/Cars");
    EXPECT_TRUE (hasTransferPathOverride (t.take));
    EXPECT_FALSE (hasTransferPathOverride (t.music));
    // The nearest override wins outright: the result is "/Y", not "/X/Y".
    t.cars.setProperty ("xferpath", "/Y", nullptr);
    EXPECT_EQ (folderPathForTree (t.cars), "/Y");

    // The root's own path is not an override.
    t.root.setProperty ("xferpath", "/R", nullptr);
    EXPECT_FALSE (hasTransferPathOverride (t.music));
    EXPECT_FALSE (hasTransferPathOverride (t.root));

    // An item is not a folder, so asking for its folder path asserts and returns an empty string.
    qltest::LogCapture log;
    EXPECT_EQ (folderPathForTree (t.take), "");
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST (QLTreeNodeWalks, ItemsAreWalkedInOrderAndFoundByRecId)
{
    PathTrees t;
    juce::ValueTree second ("i");
    second.setProperty ("recid", 9, nullptr);
    t.music.appendChild (second, nullptr);
    t.take.setProperty ("recid", 4, nullptr);

    juce::StringArray seen;
    forEachSpotItem (t.root, [&] (juce::ValueTree item) { seen.add (item["recid"].toString()); });
    // The walk goes depth first: the item deep under Dialog comes before the one directly in
    // Music.
    EXPECT_EQ (seen, juce::StringArray ({ "4", "9" }));
    EXPECT_EQ (findSpotItemByRecId (9, t.root), second);
    EXPECT_FALSE (findSpotItemByRecId (5, t.root).isValid());

    qltest::LogCapture log;
    // A walk must start at a folder. Started on an item it asserts and does not call back, so the
    // two entries stay as they were.
    forEachSpotItem (t.take, [&] (juce::ValueTree) { seen.add ("x"); });
    EXPECT_EQ (seen.size(), 2);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST (QLTreeNodeObjects, ChildrenParentsAndTheIterator)
{
    auto f = std::make_shared<QLSpotFolder> ("F");
    auto e = std::make_shared<QLSpotFolder> ("E");
    auto g = std::make_shared<QLSpotFolder> ("G");
    f->addChild (e);
    // The second child yields 2, the number of children after adding, while its index is 1.
    EXPECT_EQ (f->addChild (g), 2);
    auto item = g->addSpotItem ("take", 0);

    EXPECT_EQ (f->getNode().getNumChildren(), 2);
    EXPECT_EQ (g->getNode().getChild (0), item->getNode());
    EXPECT_EQ (item->getParent(), g);
    EXPECT_EQ (item->getContainingFolder(), g.get());
    // A folder counts as its own containing folder, so callers need not check which kind of node
    // they hold.
    EXPECT_EQ (g->getContainingFolder(), g.get());
    EXPECT_EQ (g->getIndexInParent(), 1);
    EXPECT_EQ (f->getChild (2), nullptr);

    juce::StringArray order;
    auto walk = f->createIterator();
    // The iterator already stands on its starting folder, so getCurrent must be read before the
    // first next. Parents come before their children, and null ends the walk.
    for (auto node = walk.getCurrent(); node != nullptr; node = walk.next())
        order.add (node->getTitle());
    EXPECT_EQ (order, juce::StringArray ({ "F", "E", "G", "take" }));

    auto lone = std::make_shared<QLSpotFolder> ("Lone");
    auto single = lone->createIterator();
    EXPECT_EQ (single.getCurrent(), lone);
    EXPECT_EQ (single.next(), nullptr);

    qltest::LogCapture log;
    // An iterator made on an item has no current node, so a loop like the one above would run zero
    // times.
    auto onItem = item->createIterator();
    EXPECT_EQ (onItem.getCurrent(), nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));

    // Once its tree left the parent tree, the node has no parent, whatever it was given.
    g->getNode().getParent().removeChild (g->getNode(), nullptr);
    EXPECT_EQ (g->getParent(), nullptr);
    EXPECT_EQ (g->getIndexInParent(), -1);
}

TEST (QLTreeNodeObjects, AccessorsDefaultsAndTheMdUuid)
{
    QLSpotItem item ("take");
    EXPECT_EQ (item.getRecId(), -1);
    EXPECT_DOUBLE_EQ (item.getInPoint(), 0.0);
    EXPECT_DOUBLE_EQ (item.getOutPoint(), 1.0);
    EXPECT_DOUBLE_EQ (item.getSyncPoint(), 1.0);
    EXPECT_DOUBLE_EQ (item.getPitch(), 1.0);
    EXPECT_EQ (item.getDbRecId(), -1);

    // The first call makes the id and writes it to the tree; later calls read it back. Even a
    // getter can therefore change the node.
    const auto made = item.getMdUuid();
    EXPECT_EQ (made.length(), 32);
    EXPECT_TRUE (made.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (item.getMdUuid(), made);
    EXPECT_EQ (item.getNode()["mduuid"].toString(), made);

    item.setUmid ("U1");
    EXPECT_EQ (item.getUmid(), "U1");
    // An empty UMID removes the property instead of storing an empty string.
    item.setUmid ("");
    EXPECT_FALSE (item.getNode().hasProperty ("umid"));

    // The first UUID sticks: neither another value nor an empty one replaces it.
    item.setUuid ("first");
    item.setUuid ("second");
    item.setUuid ("");
    EXPECT_EQ (item.getNode()["uuid"].toString(), "first");

    qltest::LogCapture log;
    QLSpotItem fresh ("x");
    fresh.setMdUuid ("aaaa");
    EXPECT_FALSE (log.contains ("JUCE Assertion failure"));
    // The first id on a fresh item is accepted quietly. A different one afterwards asserts and
    // leaves "aaaa" in place, so the link to the asset cannot be switched.
    fresh.setMdUuid ("bbbb");
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    EXPECT_EQ (fresh.getCopies().mdUuid, "aaaa");
    log.clear();
    // Zero is refused as an asset id: it asserts and no property is written.
    fresh.setAssetRecId (0);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    EXPECT_FALSE (fresh.getNode().hasProperty ("assetrecid"));

    QLSpotFolder folder ("F");
    // Clearing the path leaves an empty property behind, so hasProperty alone does not tell
    // whether a folder has a transfer path; hasXferPath does.
    folder.setXferPath ("");
    EXPECT_TRUE (folder.getNode().hasProperty ("xferpath"));
    EXPECT_FALSE (folder.hasXferPath());
}

TEST (QLTreeNodeObjects, AFolderTransferPathFollowsItsParentsPath)
{
    auto root = std::make_shared<QLSpotFolder> ("Root");
    auto dialog = std::make_shared<QLSpotFolder> ("Dialog");
    auto cars = std::make_shared<QLSpotFolder> ("Cars");
    root->addChild (dialog);
    dialog->addChild (cars);
    // With no override on the folder or above it, the transfer path is empty rather than built
    // from titles, unlike folderPathForTree.
    EXPECT_EQ (cars->getTransferPath(), "");
    dialog->setXferPath ("/X");
    EXPECT_EQ (cars->getTransferPath(), "/X/Cars");
    EXPECT_EQ (dialog->getTransferPath(), "/X");
}

TEST (QLTreeNodeObjects, AClonedTreeIsNewAndUnstored)
{
    auto folder = std::make_shared<QLSpotFolder> ("F");
    folder->getNode().setProperty ("recid", 3, nullptr);
    folder->setXferPath ("/X");
    auto item = folder->addSpotItem ("take");
    item->getNode().setProperty ("recid", 7, nullptr);
    item->setPitch (0.5);

    // Cloning copies the whole subtree but drops each "recid", since two nodes with the same row
    // id would be taken for one stored row. Other values such as path and pitch carry over.
    auto copy = std::dynamic_pointer_cast<QLSpotFolder> (folder->clone());
    ASSERT_NE (copy, nullptr);
    EXPECT_FALSE (copy->getNode().hasProperty ("recid"));
    EXPECT_NE (copy->getNode(), folder->getNode());
    EXPECT_EQ (copy->getTransferPath(), "/X");
    ASSERT_EQ (copy->getNumChildren(), 1);
    auto itemCopy = std::dynamic_pointer_cast<QLSpotItem> (copy->getChild (0));
    ASSERT_NE (itemCopy, nullptr);
    EXPECT_FALSE (itemCopy->getNode().hasProperty ("recid"));
    // The cloned item must wrap the very node inside the cloned folder's tree. With a separate
    // copy, edits to the item would not show up in the folder.
    EXPECT_EQ (itemCopy->getNode(), copy->getNode().getChild (0));
    EXPECT_EQ (itemCopy->getParent(), copy);
    EXPECT_DOUBLE_EQ (itemCopy->getCopies().pitch, 0.5);

    itemCopy->setTitle ("changed");
    EXPECT_EQ (item->getTitle(), "take");
}

TEST (QLTreeNodeObjects, BuiltObjectsCopyTheStoredTreeAndAMissingPitchIsOne)
{
    PathTrees t;
    t.take.setProperty ("recid", 11, nullptr);
    t.take.setProperty ("mduuid", "m1", nullptr);
    t.take.setProperty ("inpoint", 0.25, nullptr);
    t.dialog.setProperty ("supernote", 5, nullptr);
    // Type "x" is neither folder nor item. Building skips it with an assertion and still returns
    // the rest, so Music ends up with no children.
    juce::ValueTree odd ("x");
    t.music.appendChild (odd, nullptr);

    qltest::LogCapture log;
    auto root = spotFolderFromTree (t.root);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));  // the "x" child is skipped
    auto dialog = std::dynamic_pointer_cast<QLSpotFolder> (root->getChild (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getSuperNoteId(), 5);
    auto take = std::dynamic_pointer_cast<QLSpotItem> (dialog->getChild (0)->getChild (0));
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->getRecId(), 11);
    EXPECT_EQ (take->getMdUuid(), "m1");
    EXPECT_DOUBLE_EQ (take->getInPoint(), 0.25);
    EXPECT_DOUBLE_EQ (take->getOutPoint(), 1.0);
    EXPECT_DOUBLE_EQ (take->getSyncPoint(), 1.0);
    EXPECT_EQ (root->getChild (1)->getNumChildren(), 0);

    // Edits to the built objects stay in them.
    take->setTitle ("other");
    EXPECT_EQ (t.take["title"].toString(), "take 3");
    // The tree handed in must itself be a folder; an item gives null.
    EXPECT_EQ (spotFolderFromTree (t.take), nullptr);

    // A missing or non-positive pitch plays at the sound's own speed, not at ratio 0.
    for (const juce::var& pitch : { juce::var(), juce::var (0.0), juce::var (-2.0), juce::var (0.75) })
    {
        juce::ValueTree item ("i");
        // A void value stands for the missing property, so it is left unset. The four cases give
        // 1, 1, 1 and 0.75.
        if (! pitch.isVoid())
            item.setProperty ("pitch", pitch, nullptr);
        const double expected = (! pitch.isVoid() && (double) pitch > 0.0) ? (double) pitch : 1.0;
        EXPECT_DOUBLE_EQ (buildSpotItem (item)->getPitch(), expected) << pitch.toString();
    }
}

//==============================================================================
struct SpotDictionaries : public spottest::SpotListFixture
{
    boost::shared_ptr<QLCFDictionary> asset()
    {
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString ("door.wav", "Filename");
        metadata->setString ("a door", "Description");
        return metadata;
    }
};

TEST_F (SpotDictionaries, TheSpotDictionaryIsTheAssetWithTheSpotsValuesAndIsRebuiltOnReload)
{
    auto folder = addFolder (root(), "Dialog");
    auto tree = addItem (folder, "door", false, asset());
    tree.setProperty ("inpoint", 0.5, nullptr);
    tree.setProperty ("supernote", "note", nullptr);
    // The item wraps this tree rather than a copy, which is why the properties set on the tree
    // further down reach it.
    QLSpotItem item (tree);

    auto dictionary = item.toSpotDictionary();
    ASSERT_NE (dictionary, nullptr);
    EXPECT_EQ (dictionary->getString ("Description"), "a door");
    EXPECT_EQ (dictionary->getInt64 ("_spotmanger_id"), item.getRecId());
    EXPECT_EQ (dictionary->getString ("UUID"), item.getMdUuid());
    // Only the in point was set here; out point, sync point and pitch are the item getters'
    // defaults of 1.
    EXPECT_DOUBLE_EQ (dictionary->getDouble ("InPoint"), 0.5);
    EXPECT_DOUBLE_EQ (dictionary->getDouble ("OutPoint"), 1.0);
    EXPECT_DOUBLE_EQ (dictionary->getDouble ("SyncPoint"), 1.0);
    EXPECT_DOUBLE_EQ (dictionary->getDouble ("Pitch"), 1.0);
    EXPECT_EQ (dictionary->getString ("SuperNote"), "note");

    // Cached until "reload" changes.
    tree.setProperty ("inpoint", 0.75, nullptr);
    // The same pointer comes back, so the dictionary still holds 0.5 although the tree now says
    // 0.75. Whoever edits the tree directly must also change "reload".
    EXPECT_EQ (item.toSpotDictionary(), dictionary);
    tree.setProperty ("reload", juce::Time::currentTimeMillis(), nullptr);
    auto rebuilt = item.toSpotDictionary();
    ASSERT_NE (rebuilt, nullptr);
    // The old dictionary is still held here, so its address cannot be reused and differing
    // pointers prove a new object.
    EXPECT_NE (rebuilt, dictionary);
    EXPECT_DOUBLE_EQ (rebuilt->getDouble ("InPoint"), 0.75);

    // No asset stored: empty, and nothing cached.
    QLSpotItem bare ("bare");
    EXPECT_EQ (bare.toSpotDictionary(), nullptr);
}

TEST_F (SpotDictionaries, TheItemTreeRecordStartsFromTheAssetWithItsOwnDefaults)
{
    auto tree = addItem (addFolder (root(), "Dialog"), "door", false, asset());
    tree.setProperty ("inpoint", 0.5, nullptr);

    auto record = spotItemToMetadata (tree);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getString ("Description"), "a door");
    EXPECT_EQ (record->getInt ("_spotmanger_id"), (int) tree["recid"]);
    EXPECT_FLOAT_EQ (record->getFloat ("InPoint"), 0.5f);
    // Unlike the item's getters (and the spot dictionary), missing out and sync points are 0.
    EXPECT_FLOAT_EQ (record->getFloat ("OutPoint"), 0.0f);
    EXPECT_FLOAT_EQ (record->getFloat ("SyncPoint"), 0.0f);
    EXPECT_FLOAT_EQ (record->getFloat ("Pitch"), 1.0f);
    // The same tree gives 1 through the getters and 0 in the record, so the two forms cannot be
    // swapped for each other when a point is missing.
    EXPECT_DOUBLE_EQ (QLSpotItem (tree).getSyncPoint(), 1.0);
    EXPECT_DOUBLE_EQ (QLSpotItem (tree).getOutPoint(), 1.0);
}
}
