/*
 * Runs the backup cycle of the spot manager against files in the fixture's support folder. One
 * test writes the tree out and reads the XML back, two check which files are listed and which are
 * pruned, and the last restores a backup into the live tree. The listing and pruning tests fill
 * the Backups folder themselves and call static methods, so they depend on file times and not on
 * the tree. The restore test checks tree and database rows together, because a restored node
 * counts only when both agree.
 */
#include "SpotListTestSupport.h"

namespace
{
using spottest::SpotListFixture;

TEST_F (SpotListFixture, ABackupIsTheTreeAsJuceXmlNamedByUserAndTime)
{
    auto a = addFolder (root(), "A");
    addItem (a, "x");

    // juce::Time counts months from 0, so month 2 is March and the file name below has 2024-03-05.
    const juce::Time when (2024, 2, 5, 17, 4, 9);
    const auto file = manager->writeBackup (when);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), support.child ("Spotting/Backups"));
    EXPECT_EQ (file.getFileName(), juce::SystemStats::getLogonName() + "_2024-03-05 17 04 09.xml");

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With each CRLF pair taken out, a remaining line feed would be one written without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    auto loaded = juce::ValueTree::fromXml (text);
    EXPECT_EQ (loaded["title"].toString(), "Spotting Root");
    EXPECT_EQ (loaded.getChildWithProperty ("title", "A").getChild (0)["title"].toString(), "x");

    // The same second again replaces the file with the later tree.
    addFolder (root(), "B");
    EXPECT_EQ (manager->writeBackup (when), file);
    EXPECT_TRUE (juce::ValueTree::fromXml (file.loadFileAsString()).getChildWithProperty ("title", "B").isValid());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (SpotListFixture, TheListHoldsTheTwelveNewestBackupsNewestFirst)
{
    const auto folder = support.child ("Spotting/Backups");
    folder.createDirectory();
    // File i is dated i hours after a base 100 hours back, so even the last of 13 files lies in
    // the past and a higher number is always newer.
    const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::hours (100);

    // One count below the limit of 12 and one above it. With 11 files the list runs from b10 to
    // b0; with 13 it runs from b12 to b1 and b0 drops out.
    for (int count : { 11, 13 })
    {
        folder.deleteRecursively();
        folder.createDirectory();
        for (int i = 0; i < count; ++i)
        {
            auto file = folder.getChildFile ("b" + juce::String (i) + ".xml");
            file.replaceWithText ("<f/>");
            file.setLastModificationTime (base + juce::RelativeTime::hours (i));
        }
        // Written last and never back-dated, so it is the newest file in the folder. It would come
        // first in the list if anything but XML files were counted.
        folder.getChildFile ("notes.txt").replaceWithText ("x");

        const auto listed = QLSpotManager::listBackups (support.child ("Spotting"));
        ASSERT_EQ (listed.size(), juce::jmin (count, 12)) << count;
        EXPECT_EQ (listed[0].getFileName(), "b" + juce::String (count - 1) + ".xml");
        EXPECT_EQ (listed.getLast().getFileName(), "b" + juce::String (count - listed.size()) + ".xml");
    }
}

TEST_F (SpotListFixture, PruningTakesFilesMadeMoreThanFourteenDaysAgoOfAnyKind)
{
    const auto folder = support.child ("Spotting/Backups");
    folder.createDirectory();
    folder.getChildFile ("old.xml").replaceWithText ("<f/>");
    folder.getChildFile ("old.txt").replaceWithText ("x");

    const auto now = juce::Time::getCurrentTime();
    // The files are made now and the clock is passed in, so a later "now" ages them without
    // touching their dates: 13 days on both stay, 15 days on both go, the text file included.
    QLSpotManager::pruneBackups (folder, now + juce::RelativeTime::days (13));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    QLSpotManager::pruneBackups (folder, now + juce::RelativeTime::days (15));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (SpotListFixture, ARestoreIsANewFirstFolderWithTheBackupsTreeAndFreshAssets)
{
    auto a = addFolder (root(), "A");
    addItem (a, "inA");
    addFolder (root(), "B");
    addItem (root(), "x");
    const auto backup = manager->writeBackup (juce::Time::getCurrentTime());
    ASSERT_TRUE (backup.existsAsFile());

    const int tracks = number ("SELECT count(*) FROM tracks");
    const int assets = number ("SELECT count(*) FROM assets");
    int asked = 0;
    // The provider is asked once for each item and never for a folder: inA and x make two calls,
    // which become two new asset rows.
    manager->restoreBackup (backup, [&asked] (juce::ValueTree item) -> boost::shared_ptr<QLCFDictionary>
    {
        ++asked;
        auto metadata = boost::make_shared<QLCFDictionary>();
        metadata->setString (item["title"].toString(), "Description");
        return metadata;
    });

    auto restored = root().getChild (0);
    EXPECT_EQ (restored["title"].toString(), backup.getFileNameWithoutExtension());
    juce::StringArray titles;
    for (const auto& child : restored)
        titles.add (child["title"].toString());
    EXPECT_EQ (titles, juce::StringArray ({ "Untitled Folder", "A", "B", "x" }));
    EXPECT_EQ (restored.getChildWithProperty ("title", "A").getChild (0)["title"].toString(), "inA");
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (number ("SELECT count(*) FROM tracks"), tracks + 2);
    EXPECT_EQ (number ("SELECT count(*) FROM assets"), assets + 2);
    // Of the four restored children only the three folders have rows in this table; x is a track.
    EXPECT_EQ (number ("SELECT count(*) FROM folders WHERE folder_id=" + restored["recid"].toString()), 3);

    auto inA = restored.getChildWithProperty ("title", "A").getChild (0);
    // New rows take an id above the highest one in use, so a fresh asset's id exceeds the former
    // row count.
    EXPECT_GT ((int) inA["assetrecid"], assets);
    EXPECT_EQ (number ("SELECT asset_id FROM tracks WHERE id=" + inA["recid"].toString()), (int) inA["assetrecid"]);

    // Without a provider no asset is added: the tracks keep the assets the backup names.
    manager->restoreBackup (backup, nullptr);
    EXPECT_EQ (number ("SELECT count(*) FROM assets"), assets + 2);
    EXPECT_EQ (number ("SELECT count(*) FROM tracks"), tracks + 4);
    // The second restore now sits first under the root, so this x is the newly restored track,
    // while the x directly under the root is the original it must share its asset with.
    auto second = root().getChild (0).getChildWithProperty ("title", "x");
    EXPECT_EQ (number ("SELECT asset_id FROM tracks WHERE id=" + second["recid"].toString()),
               (int) root().getChildWithProperty ("title", "x")["assetrecid"]);

    const auto bad = support.child ("Spotting/Backups/bad.xml");
    bad.replaceWithText ("not < xml");
    // A file that can't be parsed still gives a folder named after it, but an empty one.
    manager->restoreBackup (bad, nullptr);
    EXPECT_EQ (root().getChild (0)["title"].toString(), "bad");
    EXPECT_EQ (root().getChild (0).getNumChildren(), 0);
}
}
