/*
 * Checks the transfer history list against a real SQLite store in a temporary folder. Tests write
 * rows straight into log_filetransfer, let the viewer load them, act through its menu, model,
 * commands or notifications, and then look at both the listed rows and the table. The database
 * handle belongs to the metrics instance, so the store file has to be set before that instance is
 * made, and the handle let go before it is deleted. Alerts are answered by a recording presenter,
 * which also keeps their texts.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "transfer/views/QLTransferViewer.h"

#include <boost/make_shared.hpp>

namespace
{
struct HistoryFixture : ::testing::Test
{
    HistoryFixture()
    {
        qltest::prepareXServer();
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // An instance left from before would still use its own file, so it is deleted before the
        // override is set; the next getInstance() then opens the temporary store.
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride (files.child ("metrics.sqlite"));
        database = QLMetrics::getInstance()->getDatabase();
    }

    ~HistoryFixture() override
    {
        // The viewer goes first, then the fixture's hold on the database, and only then the
        // metrics instance that handed it out. The overrides are lifted once nothing uses the
        // folders.
        viewer = nullptr;
        database = nullptr;
        QLMetrics::deleteInstance();
        QLMetrics::setStoreFileOverride ({});
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // The list is filled when the viewer is built, so rows inserted before this call are listed
    // without a reload.
    QLTransferViewer& make()
    {
        viewer = std::make_unique<QLTransferViewer>();
        viewer->setSize (400, 300);
        return *viewer;
    }

    /** A row of log_filetransfer in plain SQL; the used column is left NULL for a void value. */
    void insert (const juce::String& name, const juce::String& stamp, const juce::String& extra = {},
                 const juce::String& destFile = {})
    {
        // Without a destFile the path points into the temporary folder, where no file exists
        // unless the test writes one. Such a row counts as a missing file.
        const auto dest = destFile.isNotEmpty() ? destFile : files.child (name).getFullPathName();
        const juce::String columns = "`dest_filename`,`destfile`,`timestamp`,`main_stem`,`mac_path`,`hidden`";
        // The fixed values 1, 0, 0 make a row that the history query accepts; a test overrides one
        // of them through extra to have it left out.
        juce::String values = "'" + name + "','" + dest + "','" + stamp + "',1,0,0";
        auto sql = "INSERT INTO `log_filetransfer` (" + columns + ") VALUES (" + values + ")";
        // A failed ASSERT leaves only this function, not the calling test, which then goes on
        // without the row.
        ASSERT_EQ (database->execute (sql), 0) << sql;
        // Applied as an update to the row just inserted, found by the connection's last insert id,
        // so no other insert may come between.
        if (extra.isNotEmpty())
            ASSERT_EQ (database->execute ("UPDATE `log_filetransfer` SET " + extra + " WHERE `log_id` = "
                                          + juce::String (database->getLastInsertRowId())), 0);
    }

    int count (const juce::String& where)
    {
        auto statement = database->prepare ("SELECT count(*) FROM `log_filetransfer` WHERE " + where);
        // A statement that can't be prepared or run gives -1, which no expected count equals, so
        // an SQL error can't pass for "no rows".
        return statement != nullptr && statement->execute().isEmpty() ? sqliteRowGetInt (statement->fetchRow(), 0) : -1;
    }

    // Hours and minutes are padded to two digits, so sorting the text sorts by time: stamp (119)
    // ends in 01:59:00 and stamp (500) in 08:20:00. Minutes must stay below 1440 to give a valid
    // hour.
    static juce::String stamp (int minute)
    {
        return juce::String::formatted ("2026-01-01 %02d:%02d:00", minute / 60, minute % 60);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, files;
    QLApplication::Ptr app;
    boost::shared_ptr<QLSQLite> database;
    std::unique_ptr<QLTransferViewer> viewer;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
};

using TransferHistory = HistoryFixture;

// Compared character by character, so even a changed blank in the query fails here.
TEST_F (TransferHistory, TheQueryIsTheStoresOwnTextBlanksIncluded)
{
    EXPECT_EQ (QLTransferViewerModel::historyQuery(),
               "select `log_id`,`dest_filename`, `destfile`,`timestamp`,`used` from `log_filetransfer` where `log_id` in "
               "(SELECT `log_id` from `log_filetransfer`  where `main_stem`=1 and `mac_path` =0 and `hidden` = 0 and  "
               "`destfile` !=':sampler:') order by `timestamp` desc limit 0,100");
}

TEST_F (TransferHistory, ListsTheHundredNewestEligibleRowsNewestFirst)
{
    for (int i = 0; i < 120; ++i)
        insert ("take" + juce::String (i) + ".wav", stamp (i));
    // Newer than all of them, and never listed.
    insert ("second.wav", stamp (500), "`main_stem` = 0");
    insert ("hidden.wav", stamp (501), "`hidden` = 1");
    insert ("mac.wav", stamp (502), "`mac_path` = 1");
    insert ("sampler.wav", stamp (503), {}, ":sampler:");

    auto& history = make();
    auto& model = history.getModel();
    ASSERT_EQ (model.getNumRows(), 100);
    EXPECT_EQ (model.getRow (0).destFilename, "take119.wav");
    EXPECT_EQ (model.getRow (0).timestamp, stamp (119));
    // The newest is take119 at row 0, so row 99 is 119 - 99 = take20; take0 to take19 fall outside
    // the limit of 100.
    EXPECT_EQ (model.getRow (99).destFilename, "take20.wav");
    // A row past the end gives an entry with log id 0 instead of failing.
    EXPECT_EQ (model.getRow (100).logId, 0);
    EXPECT_EQ (model.getPathAt (0), files.child ("take119.wav").getFullPathName());
    EXPECT_EQ (model.indexOfLogId (model.getRow (5).logId), 5);
    // An unknown id also gives 0, so the result alone doesn't tell "not found" from "the first
    // row".
    EXPECT_EQ (model.indexOfLogId (99999), 0);
}

TEST_F (TransferHistory, AFinishedTransferReloadsAndSelectsWhatIsNewSinceTheSnapshot)
{
    insert ("old.wav", stamp (1));
    auto& history = make();
    ASSERT_EQ (history.getModel().getNumRows(), 1);

    // The snapshot marks what was newest before the transfer; the reload selects the rows that are
    // newer than it.
    history.rememberNewestRow();
    EXPECT_EQ (history.getNewestRowSnapshot().destFilename, "old.wav");
    for (int i = 0; i < 3; ++i)
        insert ("new" + juce::String (i) + ".wav", stamp (10 + i));
    // The list is checked right after this call without running the message loop, so the viewer
    // has to have reloaded before it returns.
    QLNotificationCenter::getInstance()->postNotification ("fileTransferComplete", boost::make_shared<QLCFDictionary>(), false);

    ASSERT_EQ (history.getModel().getNumRows(), 4);
    const auto selected = history.getListBox().getSelectedRows();
    EXPECT_EQ (selected.size(), 3);
    // The three new rows are 0 to 2, and old.wav has moved from row 0 to row 3 and stays
    // unselected.
    EXPECT_TRUE (selected.contains (0) && selected.contains (2) && ! selected.contains (3));

    // A row the engine logs goes in through the store too.
    QLMetrics::getInstance()->logFileTransfer ("logged.wav", files.child ("logged.wav").getFullPathName(), "umid", true,
                                               boost::make_shared<QLCFDictionary>());
    history.reload();
    EXPECT_EQ (history.getModel().getNumRows(), 5);
    EXPECT_FALSE (history.getModel().getRow (0).used);
}

TEST_F (TransferHistory, AFinishedTransferReadsOnlyItsRowsAndListsWhatAFullLoadWould)
{
    // Stamps run from 100 to 249, so the list starts full with the stamps 150 to 249. The steps
    // below place their rows relative to that range.
    for (int i = 0; i < 150; ++i)
        insert ("take" + juce::String (i) + ".wav", stamp (100 + i));
    auto& history = make();
    // This path is never logged, so once a transfer finishes it may not show up as an extra row.
    history.addTransfer (files.child ("pending.wav").getFullPathName());

    // Flattens a model to text with id, name, time and mark, so that one comparison covers both
    // content and order, and a failure shows the rows themselves.
    const auto rowsOf = [] (QLTransferViewerModel& model)
    {
        juce::StringArray listed;
        for (int i = 0; i < model.getNumRows(); ++i)
            listed.add (juce::String (model.getRow (i).logId) + " " + model.getRow (i).destFilename + " "
                        + model.getRow (i).timestamp + (model.getRow (i).used ? " used" : ""));
        return listed;
    };
    const auto finished = [] { QLNotificationCenter::getInstance()->postNotification ("fileTransferComplete", boost::make_shared<QLCFDictionary>(), false); };

    // Each step logs rows and finishes a transfer: the list is then the one a full load gives.
    struct Step { const char* what; std::function<void()> log; };
    // The steps build on each other: the list isn't reset between them, so a mistake in one can
    // show in those that follow. Row c shares its time with b, where the order isn't settled by
    // the timestamp; d lands in the middle; e is too old for a full list.
    const std::vector<Step> steps {
        { "newest", [&] { insert ("a.wav", stamp (400)); insert ("b.wav", stamp (401)); } },
        { "same time as another", [&] { insert ("c.wav", stamp (401)); } },
        { "clock went back into the listed range", [&] { insert ("d.wav", stamp (180)); } },
        { "older than every listed row", [&] { insert ("e.wav", stamp (1)); } },
        { "never listed", [&] { insert ("f.wav", stamp (500), "`main_stem` = 0"); insert ("g.wav", stamp (501), {}, ":sampler:");
                                insert ("h.wav", stamp (502), "`hidden` = 1"); } },
        { "marked used", [&] { history.getModel().setUsed (true, 3); insert ("i.wav", stamp (403)); } },
        { "nothing new", [] {} },
    };
    for (const auto& step : steps)
    {
        step.log();
        finished();
        // A fresh model that loads everything from the store is the reference. It also proves that
        // the mark set in the "marked used" step was written to the table and not only kept in
        // memory.
        QLTransferViewerModel full;
        full.loadHistory();
        EXPECT_EQ (rowsOf (history.getModel()).joinIntoString ("\n"), rowsOf (full).joinIntoString ("\n")) << step.what;
        EXPECT_EQ (history.getModel().getNumRows(), 100) << step.what;
    }
}

TEST_F (TransferHistory, RemoveAllHidesTheWholeTableAndRemoveInvalidOnlyMissingFiles)
{
    files.child ("here.wav").replaceWithText ("x");
    insert ("here.wav", stamp (1));
    insert ("gone.wav", stamp (2));
    // Its file is missing as well, but the row isn't listed, which is what tells the two menu
    // entries apart below.
    insert ("second.wav", stamp (3), "`main_stem` = 0");
    auto& history = make();

    alerts.setAnswer (1);   // Cancel
    // Entry 7 removes the invalid transfers and entry 6 removes all. Both are cancelled here and
    // leave alerts 0 and 1 behind, so the confirmed ones are found at 2 and 3.
    history.menuItemSelected (7, 0);
    history.menuItemSelected (6, 0);
    EXPECT_EQ (count ("`hidden` = 1"), 0);

    alerts.setAnswer (0);
    history.menuItemSelected (7, 0);
    EXPECT_EQ (alerts.alerts()[2].title, "Remove Invalid Transfers");
    EXPECT_EQ (alerts.alerts()[2].text, "This operation removes files that no longer exist at the original transfer path from the transfer list.  Are you sure you want to continue?");
    // Only gone.wav is hidden: here.wav exists on disk, and second.wav isn't in the list although
    // its file is missing too.
    EXPECT_EQ (count ("`hidden` = 1"), 1);
    EXPECT_EQ (count ("`hidden` = 1 AND `dest_filename` = 'gone.wav'"), 1);
    ASSERT_EQ (history.getModel().getNumRows(), 1);

    history.menuItemSelected (6, 0);
    EXPECT_EQ (alerts.alerts()[3].title, "Remove All Transfers");
    EXPECT_EQ (alerts.alerts()[3].text, "This removes from the list all the transfers that you have performed. Do you want to continue?");
    // No visible row is left in the whole table, so second.wav was hidden along with the listed
    // rows.
    EXPECT_EQ (count ("`hidden` = 0"), 0);
    EXPECT_EQ (history.getModel().getNumRows(), 0);
    // With the list empty there is no newest row, which the snapshot shows as log id -1.
    EXPECT_EQ (history.getNewestRowSnapshot().logId, -1);
}

TEST_F (TransferHistory, UsedMarksAreStoredPerRowReadOnlyFromOneAndDrawnDim)
{
    insert ("two.wav", stamp (1), "`used` = 2");
    insert ("unset.wav", stamp (2));
    insert ("one.wav", stamp (3), "`used` = 1");
    auto& history = make();
    auto& model = history.getModel();
    ASSERT_EQ (model.getNumRows(), 3);
    // Newest first, the rows hold 1, NULL and 2. Only the exact value 1 reads as used.
    EXPECT_TRUE (model.isUsed (0));
    EXPECT_FALSE (model.isUsed (1));
    EXPECT_FALSE (model.isUsed (2));

    history.menuItemSelected (2, 0);
    // Entry 2 writes 0 to each row, also over the NULL and the 2; entry 1 then writes 1 to all
    // three.
    EXPECT_EQ (count ("`used` = 0"), 3);
    history.menuItemSelected (1, 0);
    EXPECT_EQ (count ("`used` = 1"), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (model.isUsed (i));

    // Used rows are drawn at 30 %: white text over black stays under a third of full brightness.
    history.setTextColour (juce::Colours::white);
    // Paints one row on a black image and returns its brightest pixel. The maximum is used because
    // the edges of the letters are blended and darker than the text colour.
    auto brightest = [&] (int row)
    {
        juce::Image image (juce::Image::RGB, 200, 16, true);
        {
            // The inner block ends the Graphics before the pixels are read, so all drawing has
            // reached the image.
            juce::Graphics g (image);
            model.paintListBoxItem (row, g, 200, 16, false);
        }
        float most = 0.0f;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 200; ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };
    const auto used = brightest (0);
    // The same row is painted again without its mark, so the text is the same and only the dimming
    // differs.
    model.setUsed (false, 0);
    const auto unused = brightest (0);
    EXPECT_GT (unused, 0.9f);
    // White at 30 % over black comes to about 0.3. The lower bound below makes sure that something
    // was drawn at all.
    EXPECT_LT (used, 0.35f);
    EXPECT_GT (used, 0.1f);
}

TEST_F (TransferHistory, TheTimestampShowsOnlyOnRowsWiderThanThreeHundred)
{
    insert ("a.wav", stamp (1));
    auto& history = make();
    history.setTextColour (juce::Colours::white);
    // Counts the lit pixels from x = 215 rightwards, beyond the short file name, so what is found
    // there is the timestamp.
    auto lit = [&] (int width)
    {
        juce::Image image (juce::Image::RGB, width, 16, true);
        {
            juce::Graphics g (image);
            history.getModel().paintListBoxItem (0, g, width, 16, false);
        }
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 215; x < width; ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.02f ? 1 : 0;
        return count;
    };
    // The limit is exclusive: a row of exactly 300 shows no timestamp, and one pixel more does.
    EXPECT_EQ (lit (300), 0);
    EXPECT_GT (lit (301), 0);
}

TEST_F (TransferHistory, DoubleClickOpensAllButLowerCaseAAFCompositionsWithTheLogId)
{
    files.child ("Comp.AAF").replaceWithText ("x");
    files.child ("comp.aaf").replaceWithText ("x");
    insert ("Comp.AAF", stamp (1));
    insert ("comp.aaf", stamp (2));
    // This row alone has no file behind it, so it can't be opened and gets the error tooltip.
    insert ("gone.wav", stamp (3));
    auto& history = make();

    std::vector<playerAttributes> opened;
    history.openRowCallback = [&] (const playerAttributes& sound) { opened.push_back (sound); };
    // Built by hand, as no real mouse is involved; the 2 near the end is the number of clicks.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &history.getListBox(), &history.getListBox(), juce::Time(), {}, juce::Time(), 2, false);
    // Newest first, the rows are gone.wav, comp.aaf and Comp.AAF. Row 3 lies past the end and must
    // be ignored.
    for (int row = 0; row < 4; ++row)
        history.getModel().listBoxItemDoubleClicked (row, click);

    // Only Comp.AAF gets through: the check for compositions minds the case of the extension, and
    // the missing file is refused.
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].sourceType, 2);
    EXPECT_EQ (opened[0].sourceFile, files.child ("Comp.AAF"));
    EXPECT_EQ (opened[0].currentRecID, history.getModel().getRow (2).logId);
    ASSERT_NE (opened[0].metadata, nullptr);
    EXPECT_TRUE (opened[0].metadata->hasKey ("_UMID"));
    EXPECT_EQ (history.getModel().getTooltipForRow (0), "gone.wav - File Not Found Error");
    EXPECT_EQ (history.getModel().getTooltipForRow (2), "");
}

TEST_F (TransferHistory, RevealIsActiveOnlyWithASelectionAndTheChooserFollowsXferPath)
{
    files.child ("here.wav").replaceWithText ("x");
    insert ("here.wav", stamp (1));
    juce::ApplicationCommandManager commands;
    // Built here and not with make(), because the command manager has to be passed to the
    // constructor, which registers the viewer's commands with it.
    viewer = std::make_unique<QLTransferViewer> (&commands);
    viewer->setSize (400, 300);

    juce::ApplicationCommandInfo info (0);
    viewer->getCommandInfo (8294, info);
    EXPECT_EQ (info.shortName, "Reveal Transferred File");
    EXPECT_EQ (info.description, "Reveals the selected file");
    EXPECT_EQ (info.categoryName, "Transfer");
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0);
    EXPECT_NE (commands.getCommandForID (8294), nullptr);

    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope (launcher);
    viewer->getListBox().selectRow (0);
    // A fresh info object, so that no flag from the first query carries over.
    juce::ApplicationCommandInfo active (0);
    viewer->getCommandInfo (8294, active);
    EXPECT_FALSE ((active.flags & juce::ApplicationCommandInfo::isDisabled) != 0);
    EXPECT_TRUE (viewer->perform (juce::ApplicationCommandTarget::InvocationInfo (8294)));
    EXPECT_EQ (launcher.revealedFiles(), juce::Array<juce::File> ({ files.child ("here.wav") }));

    auto& chooser = viewer->getChooser();
    EXPECT_EQ (chooser.getName(), "Xfer");
    EXPECT_EQ (chooser.getTooltip(), "Current Transfer Path");
    EXPECT_EQ (viewer->getMenuBarNames(), juce::StringArray ({ "Edit" }));
    bool browseReadsXferPath = false;
    // The browse button has no accessor, so it is looked for among the chooser's children by its
    // text, which is the name of the preference it belongs to.
    for (auto* child : chooser.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            browseReadsXferPath = browseReadsXferPath || button->getButtonText() == "xferPath";
    EXPECT_TRUE (browseReadsXferPath);

    app->valuePrefs.setProperty ("xferPath", files.get().getFullPathName(), nullptr);
    // A changed preference reaches the chooser only once the loop runs, hence the wait. The other
    // direction, checked next, is written during the synchronous notification.
    EXPECT_TRUE (qltest::waitUntil ([&] { return chooser.getCurrentFile() == files.get(); }));
    chooser.setCurrentFile (support.get(), false, juce::sendNotificationSync);
    EXPECT_EQ (app->valuePrefs["xferPath"].toString(), support.get().getFullPathName());

    // The three children stand over each other: menu bar 18, list, chooser 25.
    EXPECT_EQ (viewer->getMenuBar().getHeight(), 18);
    EXPECT_EQ (chooser.getHeight(), 25);
    // The list takes what the two bars leave: 300 - 18 - 25 = 257 pixels, starting below the menu
    // bar.
    EXPECT_EQ (viewer->getListBox().getBounds(), juce::Rectangle<int> (0, 18, 400, 300 - 18 - 25));
}

TEST_F (TransferHistory, AStatementThatFailsOrAStoreNotOpenKeepsTheRowsAndWritesNothing)
{
    insert ("kept.wav", stamp (1));
    auto& history = make();
    ASSERT_EQ (history.getModel().getNumRows(), 1);

    // A store whose table has gone: the query fails and the rows stay.
    ASSERT_EQ (database->execute ("ALTER TABLE `log_filetransfer` RENAME TO `moved`"), 0);
    history.reload();
    EXPECT_EQ (history.getModel().getNumRows(), 1);
    ASSERT_EQ (database->execute ("ALTER TABLE `moved` RENAME TO `log_filetransfer`"), 0);

    // A store that cannot open: loads, hiding and used marks write nothing; the list keeps its rows.
    database = nullptr;
    QLMetrics::deleteInstance();
    files.child ("blocker").replaceWithText ("a file where the store's folder should be");
    // "blocker" is a plain file, so no folder and no database can be made beneath it, and opening
    // fails.
    QLMetrics::setStoreFileOverride (files.child ("blocker/metrics.sqlite"));
    ASSERT_FALSE (QLMetrics::getInstance()->isOpen());
    history.reload();
    EXPECT_EQ (history.getModel().getNumRows(), 1);
    alerts.setAnswer (0);
    // Entry 6 is confirmed, yet the row stays listed, since hiding it in the store didn't happen.
    history.menuItemSelected (6, 0);
    history.menuItemSelected (1, 0);
    EXPECT_EQ (history.getModel().getNumRows(), 1);
    // The mark is set in the model even though nothing could be stored, so the list and the store
    // differ at this point.
    EXPECT_TRUE (history.getModel().isUsed (0));

    QLMetrics::deleteInstance();
    // The first store is opened again to look at its table. A count of 0 also shows that the query
    // ran, as a failure would give -1.
    QLMetrics::setStoreFileOverride (files.child ("metrics.sqlite"));
    database = QLMetrics::getInstance()->getDatabase();
    EXPECT_EQ (count ("`hidden` = 1 OR `used` = 1"), 0);
}
}
