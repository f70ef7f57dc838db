#include "../ControllerTestSupport.h"
#include "../SearchTestSupport.h"

#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/native/QLPathComponents.h"

namespace qltest
{
struct ControllerImports : public ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    boost::shared_ptr<QLSQLiteController> library;
    int ids[3] = {};

    void openLibrary()
    {
        const char* const names[] = { "boom.WAV", "boom.aif.old", "door.wav" };
        openThreeRecordLibrary (library, names, "Description", ids);
    }

    juce::String field (int index, const char* name)  { return library->getFieldForRecID (ids[index], name); }

    bool run (int id)  { return controller().perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }
};

TEST_F (ControllerImports, ClipboardRowsChangeOnlyTheirSelectedFilesAndUndoRestoresThem)
{
    openLibrary();
    const auto durationBefore = field (0, "Duration");
    content.table.selectRangeOfRows (0, 2);

    juce::SystemClipboard::copyTextToClipboard ("Filename\tDescription\tDuration\nboom\tNew\t9\nboom.old\tOther\t1\n");
    EXPECT_TRUE (run (8392));

    EXPECT_EQ (alerts.count(), 0);
    EXPECT_EQ (field (0, "Description"), "New");
    EXPECT_EQ (field (0, "Duration"), durationBefore);     // a technical field is never taken over
    EXPECT_EQ (field (1, "Description"), "Old");           // ".old" is no audio extension
    EXPECT_EQ (field (2, "Description"), "Old");
    EXPECT_GT (content.refreshes, 0);

    auto& undo = controller().getResultsListModel()->getUndoManager();
    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (field (0, "Description"), "Old");
}

TEST_F (ControllerImports, ClipboardTextWithoutAFilenameColumnChangesNothing)
{
    openLibrary();
    content.table.selectRangeOfRows (0, 2);

    juce::SystemClipboard::copyTextToClipboard ("Name\tDescription\nboom\tNew\n");
    EXPECT_TRUE (run (8392));

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Missing Headers");
    EXPECT_EQ (alerts.alerts()[0].text, "Your clipboard doesn't have proper headers in it");
    EXPECT_EQ (field (0, "Description"), "Old");
    EXPECT_FALSE (controller().getResultsListModel()->getUndoManager().canUndo());
}

TEST_F (ControllerImports, TextCommandsAskForTheirFileAndACancelChangesNothing)
{
    openLibrary();
    const int refreshes = content.refreshes;

    EXPECT_TRUE (run (8267));
    EXPECT_TRUE (run (8292));

    ASSERT_EQ (chooser.count(), 2);
    EXPECT_EQ (chooser.requests()[0].title, "Import Text");
    EXPECT_EQ (chooser.requests()[0].patterns, "*.txt;*.csv;*.mden");
    EXPECT_EQ (chooser.requests()[1].title, "Remerge Text");
    EXPECT_EQ (chooser.requests()[1].patterns, "*.txt;*.csv");
    EXPECT_EQ (content.refreshes, refreshes);

    // A file that is gone only unloads the sound.
    controller().importText (support.child ("missing.txt"));
    EXPECT_EQ (content.refreshes, refreshes);
    EXPECT_EQ (library->recordCount(), 3);
}

TEST_F (ControllerImports, ScanSoundsNeedsALibraryAndTheScanRight)
{
    attached();
    EXPECT_TRUE (run (8208));
    EXPECT_EQ (chooser.count(), 0);
    EXPECT_EQ (controller().getDatabaseFolders(), nullptr);

    openLibrary();
    // A home without a Desktop folder: the chooser starts in the home, not at a name that
    // does not exist (which the chooser would show as the file name).
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).createDirectory());
    int reloads = 0;
    boost::signals2::scoped_connection link = controller().databaseReloaded.connect ([&] (QLDatabaseController*) { ++reloads; });

    // An empty folder adds nothing to a library that is not the RAM database.
    const auto folder = support.child ("sounds");
    ASSERT_TRUE (folder.createDirectory());
    chooser.setAnswer ({ folder });
    EXPECT_TRUE (run (8208));

    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Scan For Files");
    EXPECT_EQ (chooser.requests()[0].initialLocation, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_FALSE (chooser.requests()[0].native);
    EXPECT_EQ (app->v5Prefs.getProperty ("lastScan").toString(), folder.getFullPathName());
    EXPECT_EQ (reloads, 1);
    EXPECT_EQ (library->getTotalRecordCount(), 3);   // the library, not the list the scan shows

    // Without the right nothing happens at all.
    auto perms = controller().getUserPermissions();
    ASSERT_NE (perms, nullptr);
    perms->restricted = true;
    perms->setPermissionTable ({});
    controller().scanSounds ({ folder.getFullPathName() });
    EXPECT_EQ (reloads, 1);

}

TEST_F (ControllerImports, ScanningIntoTheRamDatabaseReplacesItsContents)
{
    auto& c = attached();
    auto ram = c.getRamDatabase();
    ASSERT_NE (ram, nullptr);
    auto record = boost::make_shared<QLCFDictionary>();
    record->setString ("/sounds/old.wav", "FilePath");
    record->setString ("old.wav", "Filename");
    ASSERT_GT (ram->addRecord (record, true, 0, false), 0);
    c.setCurrentDatabase (ram);

    const auto folder = support.child ("empty");
    ASSERT_TRUE (folder.createDirectory());
    c.scanSounds ({ folder.getFullPathName() });

    auto* sqlite = dynamic_cast<QLSQLiteController*> (ram.get());
    ASSERT_NE (sqlite, nullptr);
    EXPECT_EQ (sqlite->getTotalRecordCount(), 0);
}

}

namespace qltest
{
struct ControllerRescan : public SearchWindowFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
};

// Scan Sounds run again on a folder after one of its files was deleted: the user is asked once,
// with the number of records whose files are gone, and OK lists them in the results under
// "Missing Files". The library keeps them; a scan with nothing gone says nothing.
TEST_F (ControllerRescan, ARescanAfterAFileWasDeletedTellsOnceHowManyAreGoneAndListsThem)
{
    QLMetadataChunkReaders::install();
    auto& c = open();
    const auto folder = support.child ("sounds");
    for (auto* name : { "door.wav", "gate.wav", "wind.wav" })
        ASSERT_TRUE (qltest::writeSineWav (folder.getChildFile (name), 4800));

    c.scanSounds ({ folder.getFullPathName() });
    ASSERT_EQ (library->getTotalRecordCount(), 23);
    EXPECT_EQ (alerts.count(), 0);

    const int gate = library->findRecIDByFilePath (getPathComponents (folder) + "/gate.wav");
    ASSERT_GT (gate, 0);
    ASSERT_TRUE (folder.getChildFile ("gate.wav").deleteFile());

    c.scanSounds ({ folder.getFullPathName() });
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Missing Files");
    EXPECT_EQ (alerts.alerts()[0].text, "1 record of the scanned folders names a file that is no longer there; the import log "
                                        "(\"quillon import log.txt\" in the support folder) names them.\r\r"
                                        "Would you like to see a list of these records now?");
    const auto filters = row().getFilters();
    ASSERT_EQ (filters.size(), 1);
    EXPECT_EQ (filters[0]["vector"].toString(), "Missing Files");
    EXPECT_EQ (library->recordCount(), 1);
    EXPECT_EQ (library->recIDAtIndex (0), gate);
    EXPECT_EQ (library->getTotalRecordCount(), 23);
}
}
