/*
 * Tests controller commands that work on the results list or on given records: spell check
 * corrections and their window, removing records from a playlist, fitting column widths, text
 * export and adding records to the spot list. Alerts and file choosers go to recorders with preset
 * answers, so a test sets the answer first, runs the command and then reads what was asked. The
 * export fixture wraps these steps in exportTo, which returns the written text. The last test
 * works on the shared spot manager and therefore opens and releases its own instance.
 */
#include "../EditsTestSupport.h"

#include "controller/edits/QLControllerToolPanels.h"
#include "foundation/values/QLCFArray.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/spotlists/QLTreeBase.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "tags/spellcheck/QLSpellCheckWorker.h"

namespace qltest
{
using ControllerListCommands = ControllerEdits;

TEST_F (ControllerListCommands, SpellCheckCorrectionsAreOneUndoStepEachAndKeepTextsAsData)
{
    openLibrary (2);
    auto& c = controller();

    struct Case { const char* field; const char* text; };
    // Texts and field names with quotes and brackets, which would end a string or a name if they
    // were pasted into a script or query.
    const Case cases[] = {
        { "Description", "it's a \"test\"" },
        { "Description", "]] error('x') --" },
        { "it's", "named with a quote" },
        { "a]b", "named with a bracket" },
    };

    for (auto& test : cases)
    {
        c.applySpellCheckCorrection (ids[0], test.field, test.text);
        EXPECT_EQ (field (0, test.field), test.text) << test.field;
        EXPECT_EQ (undo().getUndoDescription(), "SpellCheck Field");
    }

    c.applySpellCheckCorrection (ids[1], "Notes", "");
    auto record = library->getMetadataForRecID (ids[1], false, true);
    ASSERT_NE (record, nullptr);
    EXPECT_TRUE (! record->hasKey ("Notes") || record->isNull ("Notes") || record->getString ("Notes").isEmpty());
    EXPECT_EQ (field (1, "Description"), "Old");

    // Five corrections were made. Undoing once brings back only the last, Notes of record 1, and
    // leaves the a]b text of record 0.
    undo().undo();
    EXPECT_EQ (field (1, "Notes"), "Old");
    EXPECT_EQ (field (0, "a]b"), "named with a bracket");
}

TEST_F (ControllerListCommands, TheSpellCheckWindowShowsTheRowUntilTheWorkerFinishes)
{
    openLibrary (3);
    auto& c = controller();
    auto temp = QLApplication::getInstance()->temp;

    c.spellCheckSelection ({ 2, 0 }, "Description");
    auto* window = c.spellcheckWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Quillon Spellcheck");

    auto& worker = *c.getToolPanels().spellCheckWorker;
    // The rows keep the order they were given in; they are not sorted.
    EXPECT_EQ (worker.getRows(), juce::Array<int> ({ 2, 0 }));
    EXPECT_EQ (worker.getStatusText(), "Checking Description:");
    // Row 1 isn't among the rows to check, yet its id is found: the lookup goes by the results
    // list.
    EXPECT_EQ (worker.recordForRow (1), ids[1]);
    EXPECT_EQ (worker.fieldText (ids[0], "Description"), "Old");

    // The current row travels through the application's temp tree under spellcheck. Reading with
    // -1 as default tells a missing property from row 0.
    worker.showRow (2);
    EXPECT_EQ ((int) temp.getProperty ("spellcheck", -1), 2);

    worker.checkFinished (&worker);
    EXPECT_TRUE (temp.hasProperty ("spellcheck"));   // the finish is handled on the message loop
    EXPECT_TRUE (waitUntil ([&] { return ! temp.hasProperty ("spellcheck"); }));
    EXPECT_TRUE (worker.getRows().isEmpty());

    // Closed and opened again: the same window at the same place.
    window->setBounds (120, 130, 700, 250);
    // Closing only hides the window, so reopening gives back the same object with the bounds it
    // was left at.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    c.spellCheckSelection ({ 1 }, "Notes");
    EXPECT_EQ (c.spellcheckWindow.get(), window);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (120, 130, 700, 250));
}

/** The content with a playlist pill of the given name. */
struct PlaylistContent
{
    // Builds {"plleg": {"name": ...}}, the part of a search request from which the controller
    // learns the shown playlist. The vars own the two objects.
    static juce::var request (const juce::String& name)
    {
        auto* playlist = new juce::DynamicObject();
        playlist->setProperty ("name", name);
        auto* request = new juce::DynamicObject();
        request->setProperty ("plleg", juce::var (playlist));
        return juce::var (request);
    }
};

TEST_F (ControllerListCommands, RemovingFromThePlaylistNeedsTheRightAndAShownPlaylist)
{
    openLibrary (4);
    auto& c = controller();
    const int playlist = library->createPlaylist ("Picks");
    ASSERT_GT (playlist, 0);
    for (int id : ids)
        library->addRecordToPlaylist (id, playlist);
    ASSERT_EQ (countOf ("links"), 4);

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    // Rows are selected, so neither refusal below can come from an empty selection.
    content.table.selectRangeOfRows (1, 2);

    // No playlist shown.
    EXPECT_FALSE (c.removeSelectionFromPlaylist());

    // No right.
    content.playlistPill = true;
    auto perms = c.getUserPermissions();
    // With the pill on, the missing right is what refuses the command now. It is checked before
    // the question, so no alert shows.
    perms->restricted = true;
    perms->setPermissionTable ({});
    EXPECT_FALSE (c.removeSelectionFromPlaylist());
    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ (countOf ("links"), 4);
}

TEST_F (ControllerListCommands, RemovingFromThePlaylistAsksThenRemovesTheSelectedRecords)
{
    // Supplies the request with the playlist's name, which the controller also puts into the
    // alert's text.
    struct ShownPlaylist : public TestContent
    {
        juce::var getSearchRequest() override  { return PlaylistContent::request ("Picks"); }
    };

    ShownPlaylist shown;
    shown.playlistPill = true;
    openLibrary (4, &shown);
    auto& c = controller();

    const int playlist = library->createPlaylist ("Picks");
    for (int id : ids)
        library->addRecordToPlaylist (id, playlist);

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);

    shown.table.selectRangeOfRows (1, 2);
    alerts.setAnswer (1);   // Cancel
    // The command returns true although nothing was removed, so the result doesn't tell a caller
    // that records went.
    EXPECT_TRUE (c.removeSelectionFromPlaylist());
    EXPECT_EQ (countOf ("links"), 4);

    shown.table.selectRangeOfRows (1, 2);
    alerts.setAnswer (0);   // OK
    EXPECT_TRUE (c.removeSelectionFromPlaylist());
    // Four links less the two of rows 1 and 2. The counts per record show that the right ones
    // went.
    EXPECT_EQ (countOf ("links"), 2);
    EXPECT_EQ (countOf ("links", " where `metadataRecID` = " + juce::String (ids[1])), 0);
    EXPECT_EQ (countOf ("links", " where `metadataRecID` = " + juce::String (ids[0])), 1);

    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Remove Items from Playlist");
    EXPECT_EQ (alerts.alerts()[1].text,
               "This will remove the selected items from the playlist Picks Are you sure you want to continue?");

    // The controller goes before the content it is attached to.
    QLAppController::deleteInstance();
}

TEST_F (ControllerListCommands, ColumnWidthsFitTheCurrentRecord)
{
    openLibrary (1);
    auto& c = controller();
    auto& header = content.table.getHeader();
    // The columns allow a minimum of 10, below the 20 the command uses, so a width of 20 comes
    // from the command and not from the header.
    header.addColumn ("Description", 2, 100, 10);
    header.addColumn ("Channels", 3, 77, 10);
    header.addColumn ("Notes", 4, 100, 10);
    header.addColumn ("Artwork", 5, 55, 10);
    header.addColumn ("Library", 6, 100, 10);

    playerAttributes sound;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setString (juce::String::repeatedString ("W", 400), "Description");
    sound.metadata->setInt (0, "Channels");
    sound.metadata->setString ("", "Notes");
    sound.metadata->setString ("Lib", "Library");
    c.setPlayerAttributes (sound);

    c.matchColumnWidths();

    const auto font = c.getResultsListModel()->getFont();
    EXPECT_EQ (header.getColumnWidth (2), 1000);
    // Channels holds 0 and Artwork has no entry in the record; both keep the widths they had, 77
    // and 55.
    EXPECT_EQ (header.getColumnWidth (3), 77);
    // Empty text measures 0; with the margin of 15 that gives 15, which is raised to the minimum
    // of 20.
    EXPECT_EQ (header.getColumnWidth (4), 20);
    EXPECT_EQ (header.getColumnWidth (5), 55);
    EXPECT_EQ (header.getColumnWidth (6), juce::jlimit (20, 1000, font.getStringWidth ("Lib") + 15));
}

//==============================================================================
struct ControllerExport : public ControllerEdits
{
    QLRecordingChooserPresenter chooser;
    QLRecordingAlertPresenter alerts;
    std::unique_ptr<QLScopedChooserPresenter> scopedChooser;
    std::unique_ptr<QLScopedAlertPresenter> scopedAlerts;

    ControllerExport()
    {
        scopedChooser = std::make_unique<QLScopedChooserPresenter> (chooser);
        scopedAlerts = std::make_unique<QLScopedAlertPresenter> (alerts);
    }

    juce::String exportTo (const juce::File& file, const juce::StringArray& columns)
    {
        chooser.setAnswer ({ file });
        controller().exportResults (std::make_shared<juce::StringArray> (columns));
        // The export goes to the .txt name, so the text is read from out.txt even when out was
        // chosen. A file that wasn't written reads as empty text.
        return file.withFileExtension ("txt").loadFileAsString();
    }
};

TEST_F (ControllerExport, ResultsBecomeATabSeparatedTextWithAHeader)
{
    openLibrary (2);
    library->updateRecord (ids[0], [] {
        auto change = boost::make_shared<QLCFDictionary>();
        change->setString ("one\ttwo", "Description");
        change->setString ("verse\nchorus", "Lyrics");
        return change;
    }());

    auto out = support.child ("out");
    // Longer than the new export: if the file were overwritten in place, the tail of this text
    // would remain.
    support.child ("out.txt").replaceWithText ("an older and much longer export that must not survive");

    const auto text = exportTo (out, { "Description", "Lyrics" });

    // A tab inside a value is dropped and a line break becomes |, since they would split a cell or
    // a row. The second record has no lyrics, so its line ends with the tab, and no line break
    // follows the last row.
    EXPECT_EQ (text, "RecID\tDescription\tLyrics\n" + juce::String (ids[0]) + "\tonetwo\tverse|chorus\n"
                         + juce::String (ids[1]) + "\tOld\t");
    EXPECT_FALSE (out.exists());
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Query Export");
    EXPECT_EQ (chooser.requests()[0].patterns, "*.txt");

    // With a row selected only that row is exported; without a selection, as above, all results
    // are.
    content.table.selectRow (1);
    EXPECT_EQ (exportTo (support.child ("one.txt"), { "Notes" }), "RecID\tNotes\n" + juce::String (ids[1]) + "\tOld");
}

TEST_F (ControllerExport, ACancelledChooserOrAnEmptyListWritesNothingAndAnUnwritablePlaceIsTold)
{
    openLibrary (1);
    auto& c = controller();
    // An empty list ends the command before the chooser is shown, though an answer is waiting.
    c.setCurrentDatabase (listOf ({}));
    chooser.setAnswer ({ support.child ("never.txt") });
    c.exportResults (std::make_shared<juce::StringArray>());
    EXPECT_EQ (chooser.count(), 0);

    c.setCurrentDatabase (library);
    // An empty answer is a cancelled chooser: it was shown once, and no alert follows.
    chooser.setAnswer ({});
    c.exportResults (std::make_shared<juce::StringArray> (juce::StringArray { "Notes" }));
    EXPECT_EQ (chooser.count(), 1);
    EXPECT_EQ (alerts.count(), 0);

    exportTo (support.child ("missing").getChildFile ("folder").getChildFile ("x.txt"), { "Notes" });
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Unable to create export file");
    EXPECT_EQ (alerts.alerts()[0].text, "Make sure you have read/write permission at that location and try again.");
}

TEST_F (ControllerExport, AProgressWindowWithCancelShowsFrom101Rows)
{
    openLibrary (101);
    int windows = 0;
    controller().progressWindowShown = [&windows] (juce::Component& window)
    {
        ++windows;
        EXPECT_EQ (window.getName(), "Exporting Text");
    };

    // Rows 0 to 99 are 100 rows, the largest number without a window. With the header they make
    // 101 lines.
    content.table.selectRangeOfRows (0, 99);
    auto text = exportTo (support.child ("hundred.txt"), { "Notes" });
    EXPECT_EQ (windows, 0);
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 101);

    content.table.deselectAllRows();
    // No selection means all 101 rows, one above the limit: the window shows, and the text has 102
    // lines.
    text = exportTo (support.child ("all.txt"), { "Notes" });
    EXPECT_EQ (windows, 1);
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 102);

    // Cancel pressed as soon as the window shows: the rows written so far stay.
    controller().progressWindowShown = [] (juce::Component& window) { window.exitModalState (0); };
    text = exportTo (support.child ("cancelled.txt"), { "Notes" });
    // How many rows were written before the cancel took hold depends on timing, so only an upper
    // bound and the header are checked.
    EXPECT_LT (juce::StringArray::fromLines (text).size(), 102);
    EXPECT_TRUE (text.startsWith ("RecID\tNotes"));
}
}

namespace qltest
{
TEST_F (ControllerListCommands, RecordsGoUnderNewFoldersOfTheSpotPathEachTime)
{
    auto& c = attached();
    qltest::TempFolder spotSupport;
    // The manager is shared by the process. An instance left by an earlier test is released first,
    // so that the new one opens its database in this test's folder.
    QLSpotManager::releaseInstance();
    auto manager = QLSpotManager::getInstance();
    manager->openDatabase (spotSupport.get());
    auto root = manager->buildSpottingRoot()->getNode();
    root.removeAllChildren (nullptr);

    QLCFArray records;
    QLCFDictionary named;
    named.setString ("door.wav", "Filename");
    named.setString ("/sounds/door.wav", "FilePath");
    named.setString ("library-1", "_DBName");
    named.setInt (12, "RecID");
    // A pitch of 0 becomes 1.0 in the item, while the 2.0 of the second record is kept.
    named.setDouble (0.0, "Pitch");
    named.setDouble (1.5, "InPoint");
    records.append (named);
    // Has no file name, path or library id; its item still goes in, titled UNTITLED.
    QLCFDictionary unnamed;
    unnamed.setDouble (2.0, "Pitch");
    records.append (unnamed);
    // Both calls get the same array, so the two chains differ only in what the database let in.
    auto shared = boost::make_shared<QLCFArray> (records);

    c.addRecordsToSpotPath ("A/B", shared);
    // Without an assets table the asset insert fails: the items still go in, logged.
    manager->getDatabase()->execute ("ALTER TABLE assets RENAME TO assets_away");
    LogCapture log;
    c.addRecordsToSpotPath ("A/B", shared);
    // Renamed back before the checks, because getAssetMetadata has to read the first chain's
    // assets.
    manager->getDatabase()->execute ("ALTER TABLE assets_away RENAME TO assets");

    // The second call builds a new A with a new B instead of adding to the first, so the root has
    // two children.
    ASSERT_EQ (root.getNumChildren(), 2);
    for (int chain = 0; chain < 2; ++chain)
    {
        auto a = root.getChild (chain);
        EXPECT_EQ (a["title"].toString(), "A");
        ASSERT_EQ (a.getNumChildren(), 1);
        auto b = a.getChild (0);
        EXPECT_EQ (b["title"].toString(), "B");
        ASSERT_EQ (b.getNumChildren(), 2);
        auto door = b.getChild (0);
        EXPECT_EQ (door["title"].toString(), "door.wav");
        EXPECT_EQ ((double) door["pitch"], 1.0);
        EXPECT_EQ ((double) door["inpoint"], 1.5);
        EXPECT_EQ (door["sourcefile"].toString(), "/sounds/door.wav");
        EXPECT_TRUE (b.hasType ("f") && door.hasType ("i"));
        EXPECT_EQ ((int) door["dbrecid"], 12);
        EXPECT_EQ (door["dbuuid"].toString(), "library-1");
        EXPECT_EQ (b.getChild (1)["title"].toString(), "UNTITLED");
        EXPECT_EQ ((double) b.getChild (1)["pitch"], 2.0);
        EXPECT_GT ((int) b.getChild (1)["recid"], 0);

        // Every item gets an mduuid before its asset goes in, so its metadata reads back.
        const auto uuid = door["mduuid"].toString();
        EXPECT_EQ (uuid.length(), 32);
        EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));
        if (chain == 0)
        {
            EXPECT_GT ((int) door["assetrecid"], 0);
            auto stored = manager->getAssetMetadata (uuid);
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getString ("FilePath"), "/sounds/door.wav");
        }
        else
        {
            // A failed insert leaves -1, which can't be taken for a row id above 0. The item and
            // its mduuid exist all the same.
            EXPECT_EQ ((int) door["assetrecid"], -1);
        }
    }
    EXPECT_TRUE (log.contains ("An error occurred inserting the metadata"));
    root.removeAllChildren (nullptr);
    // The local handle and the instance go before spotSupport, the folder their database was
    // opened in, is destroyed at the end of the test.
    manager = nullptr;
    QLSpotManager::releaseInstance();
}
}
