/*
 * Asks the controller about its commands by numeric id and checks the descriptive record, the
 * default keys, the list of ids and the enabled and ticked states. A test brings the controller
 * into a state through a current database, a player, a permission or a table selection, then asks
 * again with info, enabled and ticked. The answers have to follow the state at the moment of
 * asking, which is why many tests query the same id twice around a single change. Tests that read
 * the results table or the user permissions go through attached() instead of controller() alone.
 */
#include "../ControllerTestSupport.h"

#include "mysql/handler/MySQLHandler.h"

#include <set>

namespace qltest
{
using CommandTable = ControllerFixture;

TEST_F (CommandTable, AdvancedFindIsDescribedWithItsKeyAndNeedsADatabase)
{
    const auto advancedFind = info (8197);

    EXPECT_EQ (advancedFind.shortName, "Advanced Find");
    EXPECT_EQ (advancedFind.description, "Brings up the Advanced Search window");
    EXPECT_EQ (advancedFind.categoryName, "Search");
    ASSERT_EQ (advancedFind.defaultKeypresses.size(), 1);
    EXPECT_EQ (advancedFind.defaultKeypresses[0],
               juce::KeyPress ('f', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    // The same id is asked before and after a database is set, so a state worked out once and kept
    // would fail here.
    EXPECT_FALSE (enabled (8197));

    controller().setCurrentDatabase (listOf ({ 1 }));
    EXPECT_TRUE (enabled (8197));
}

// Arrow and space keys are compared through JUCE's constants because their codes differ between
// platforms; a written number would hold on one system only.
TEST_F (CommandTable, DefaultKeysUseThePlatformKeyCodes)
{
    struct Case { int id; juce::KeyPress key; };
    const Case cases[] = {
        { 8216, juce::KeyPress (juce::KeyPress::leftKey) },
        { 8217, juce::KeyPress (juce::KeyPress::rightKey) },
        { 8214, juce::KeyPress (juce::KeyPress::spaceKey) },
        { 12443, juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 0) },
        { 12453, juce::KeyPress ('8', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0) },
    };

    for (auto& c : cases)
    {
        const auto keys = info (c.id).defaultKeypresses;
        ASSERT_EQ (keys.size(), 1) << c.id;
        EXPECT_EQ (keys[0], c.key) << c.id;
    }

    const auto redo = info (8287).defaultKeypresses;
    // Redo has two keys, and just the second, ctrl+y, is pinned here.
    ASSERT_EQ (redo.size(), 2);
    EXPECT_EQ (redo[1], juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0));
}

TEST_F (CommandTable, AnUnknownIdLeavesTheRecordUntouched)
{
    // The record is filled with a name and a flag beforehand, so that resetting it to defaults
    // would show as well as describing it wrongly.
    juce::ApplicationCommandInfo record (4711);
    record.shortName = "mine";
    record.flags = juce::ApplicationCommandInfo::isTicked;

    controller().getCommandInfo (4711, record);

    EXPECT_EQ (record.shortName, "mine");
    EXPECT_EQ (record.flags, juce::ApplicationCommandInfo::isTicked);
}

TEST_F (CommandTable, ListsEachCommandOnceInItsOrderAndUploadOnlyWithAVendor)
{
    juce::Array<juce::CommandID> ids;
    controller().getAllCommands (ids);

    // Positions are pinned as well as the count: index 69 is directly followed by 70, and the last
    // of 90 is index 89. A command inserted before index 30 shifts all the later positions checked
    // here.
    EXPECT_EQ (ids.size(), 90);
    EXPECT_EQ (ids.getFirst(), 8330);
    EXPECT_EQ (ids[30], 8237);
    EXPECT_EQ (ids[69], 8384);
    EXPECT_EQ (ids[70], 8337);
    EXPECT_EQ (ids.getLast(), 8351);
    EXPECT_FALSE (ids.contains (8381));

    // A set drops duplicates, so equal sizes prove that no id is listed twice. The count of 90
    // alone would accept one id doubled and another left out.
    std::set<int> distinct (ids.begin(), ids.end());
    EXPECT_EQ ((int) distinct.size(), ids.size());
}

TEST_F (CommandTable, WithoutADatabaseOnlyThePlayerWindowAndMiscellaneousCommandsWork)
{
    attached();

    const int needDatabase[] = { 8196, 8197, 8199, 8200, 8201, 8208, 8211, 8219, 8223, 8224, 8228, 8229, 8241,
                                 8237, 8245, 8256, 8257, 8266, 8267, 8292, 8346, 8378, 8392, 12343, 12454 };
    for (auto id : needDatabase)
        EXPECT_FALSE (enabled (id)) << id;

    const int alwaysThere[] = { 8216, 8217, 8347, 8348, 8349, 8386, 8387, 12442, 12443, 12448, 8362, 12445,
                                8264, 8299, 8321, 8325, 8339, 8351, 8384, 8240, 8265, 8275, 8334 };
    for (auto id : alwaysThere)
        EXPECT_TRUE (enabled (id)) << id;
}

TEST_F (CommandTable, ToggleLockNeedsMoreThanOneRecordUnlessLocked)
{
    auto& c = controller();
    auto db = listOf ({ 7 });
    c.setCurrentDatabase (db);

    // With one record and no lock the command is off. While searchWithinResults is true it stays
    // on, so that a lock can be released even when one record is left; with two records, { 7, 8 },
    // it is on without a lock.
    EXPECT_FALSE (enabled (8201));
    EXPECT_FALSE (ticked (8201));

    db->searchWithinResults = true;
    EXPECT_TRUE (enabled (8201));
    EXPECT_TRUE (ticked (8201));

    db->searchWithinResults = false;
    db->results = { 7, 8 };
    EXPECT_TRUE (enabled (8201));
}

TEST_F (CommandTable, PlayIsTickedWhileStoppedAndSpotAsRegionIsNeverEnabled)
{
    TestPlayer player;
    auto& c = controller();
    c.setPlayer (&player);

    EXPECT_FALSE (enabled (8214));
    // The tick is the reverse of playing: a stopped player shows it, a running one does not.
    EXPECT_TRUE (ticked (8214));

    player.ready = true;
    player.playing = true;
    EXPECT_TRUE (enabled (8214));
    EXPECT_FALSE (ticked (8214));

    // Both values of the preference are tried, because the tick has to mirror it while the command
    // stays disabled.
    for (bool spotAsRegion : { false, true })
    {
        app->valuePrefs.setProperty ("spotAsRegion", spotAsRegion, nullptr);
        EXPECT_FALSE (enabled (8215));
        EXPECT_EQ (ticked (8215), spotAsRegion);
    }

    // The player is a local object and the controller holds its address, so the pointer is taken
    // back before the test ends.
    c.setPlayer (nullptr);
}

TEST_F (CommandTable, ServerDatabaseCommandsNeedAnAdministrator)
{
    auto& c = attached();
    const int adminOnly[] = { 8241, 8257, 8378 };

    c.setCurrentDatabase (listOf ({ 1, 2 }));
    for (auto id : adminOnly)
        EXPECT_TRUE (enabled (id)) << "local " << id;

    c.setCurrentDatabase (boost::make_shared<MySQLHandler> (MySQLConnection::getInstance()));
    for (auto id : adminOnly)
        EXPECT_FALSE (enabled (id)) << "server " << id;

    // The permission object is changed in place and the current database stays the same, so the
    // right has to be read at each query.
    c.getUserPermissions()->administrator = true;
    for (auto id : adminOnly)
        EXPECT_TRUE (enabled (id)) << "administrator " << id;
}

TEST_F (CommandTable, RemoveFromPlaylistNeedsAPlaylistPill)
{
    auto& c = attached();
    c.setCurrentDatabase (listOf ({ 1, 2 }));
    // Librarian access is granted first, which leaves the playlist pill as the one condition that
    // changes between the two checks.
    c.getUserPermissions()->librarianAccess = true;

    EXPECT_FALSE (enabled (8379));
    content.playlistPill = true;
    EXPECT_TRUE (enabled (8379));
}

TEST_F (CommandTable, SelectionCommandsFollowTheResultsTable)
{
    auto& c = attached();
    c.setCurrentDatabase (listOf ({ 11, 12, 13 }));

    // 8342 wants exactly one selected row and 12444 more than one: no row gives off and off, one
    // row on and off, two rows off and on.
    EXPECT_FALSE (enabled (8342));
    EXPECT_FALSE (enabled (12444));

    content.table.selectRow (0);
    EXPECT_TRUE (enabled (8342));
    EXPECT_FALSE (enabled (12444));

    content.table.selectRangeOfRows (0, 1);
    EXPECT_FALSE (enabled (8342));
    EXPECT_TRUE (enabled (12444));
}

TEST_F (CommandTable, UploadMetadataIsListedOnceTheVendorScriptNamesAVendor)
{
    // The script is written before the controller is first fetched, here and in the next test;
    // keep that order.
    support.child ("ucsvendor.lua").replaceWithText ("ucsvendor = { vendor = \"Acme\", region = \"eu\", count = 3 }");
    auto& c = attached();

    juce::Array<juce::CommandID> ids;
    c.getAllCommands (ids);
    // With a vendor the upload command is appended at the very end, after 8351, which is last
    // otherwise.
    EXPECT_EQ (ids.getLast(), 8381);
    EXPECT_EQ (c.getUCSVendor().getProperty ("region").toString(), "eu");
    // Text entries of the script's table are taken over, such as region, while the number in count
    // is not.
    EXPECT_FALSE (c.getUCSVendor().hasProperty ("count"));

    c.setCurrentDatabase (listOf ({ 1 }));
    // Being listed does not make the command usable: it also needs a selected row.
    EXPECT_FALSE (enabled (8381));
    content.table.selectRow (0);
    EXPECT_TRUE (enabled (8381));
}

TEST_F (CommandTable, AnEmptyVendorListsNoUpload)
{
    support.child ("ucsvendor.lua").replaceWithText ("ucsvendor = { vendor = \"\" }");

    juce::Array<juce::CommandID> ids;
    controller().getAllCommands (ids);
    // An empty vendor text counts the same as having no script entry.
    EXPECT_FALSE (ids.contains (8381));
}
}
