#include "../ControllerTestSupport.h"
#include "../SearchTestSupport.h"
#include "ExternalTool.h"
#include "QLITunesLibraryXml.h"

#include "metadata/QLMetadataChunkReaders.h"
#include "scanning/dialogs/QLScannerDialog.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/native/QLPathComponents.h"
#include "widgets/pickers/QLPlaylistImportPicker.h"
#include "widgets/pickers/QLPlaylistPickerContent.h"

#include <sys/stat.h>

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

namespace qltest
{
// Database > Import iTunes over a small iTunes library: the file is asked for, its playlists are
// offered in the Playlist Picker as "name (tracks)", and the one picked is imported with the
// library's values over the files' own (sqlite3 reads the library); a cancelled pick, a FIFO
// chosen for the file and a library without playlists import nothing, and the scratch copy of
// the iTunes library goes.
TEST_F (ControllerImports, ImportITunesOffersThePlaylistsAndImportsThePickedOnesTracks)
{
    QLMetadataChunkReaders::install();
    // The import's progress and log windows stay shut: the missing track would open the log.
    struct NoScanWindows
    {
        NoScanWindows()   { QLScannerDialog::setShowsWindows (false); }
        ~NoScanWindows()  { QLScannerDialog::setShowsWindows (true); }
    } noScanWindows;
    openLibrary();
    const auto media = support.child ("iTunes Media");
    for (auto* name : { "door slam.wav", "gate.wav", "wind.wav", "rain.wav" })
        ASSERT_TRUE (qltest::writeSineWav (media.getChildFile (name), 4800));
    const auto xml = support.child ("iTunes Music Library.xml");
    ASSERT_TRUE (xml.replaceWithText (qltest::iTunesLibraryXml (media)));
    const auto libraryFile = support.child ("Databases/Effects.sqlite");
    const auto sqlite = [&libraryFile] (const juce::String& query)
    {
        juce::String output;
        qltest::runToolOrFail ({ "sqlite3", libraryFile.getFullPathName(), query }, &output);
        return output.trim();
    };

    juce::StringArray offered;
    int answer = 0, pick = -1;
    controller().modalWindowHook = [&] (const QLAppController::CommandWindow& shown)
    {
        auto* picker = dynamic_cast<QLPlaylistImportPicker*> (&shown.window);
        EXPECT_NE (picker, nullptr);
        auto* content = picker != nullptr ? dynamic_cast<QLPlaylistPickerContent*> (picker->getContentComponent()) : nullptr;
        if (content == nullptr)
            return 0;
        offered.clear();
        for (int row = 0; row < content->getModel().getNumRows(); ++row)
            offered.add (content->getModel().getRowText (row));
        if (pick >= 0)
            content->getListBox().selectRow (pick);
        return answer;
    };

    // Cancelled in the picker: nothing is imported.
    chooser.setAnswer ({ xml });
    EXPECT_TRUE (run (8237));
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Select the iTunes XML file");
    EXPECT_EQ (chooser.requests()[0].patterns, "*.xml");
    EXPECT_EQ (offered.joinIntoString ("|"), "Library (5)|Doors (2)|Weather (3)");
    EXPECT_EQ (sqlite ("SELECT count(*) FROM Vorlanmetadata"), "3");

    // "Weather" picked: its two tracks whose files are there, the library's genre over the
    // file's (an empty one too) and its comments as the description.
    answer = 1;
    pick = 2;
    EXPECT_TRUE (run (8237));
    EXPECT_EQ (sqlite ("SELECT Filename, Description, Category FROM Vorlanmetadata WHERE Pathname = '"
                       + getPathComponents (media) + "' ORDER BY Filename"),
               "rain.wav|Rain on Roof comment|\nwind.wav|Wind Howl comment|Ambience");
    EXPECT_EQ (sqlite ("SELECT count(*) FROM Vorlanmetadata"), "5");
    EXPECT_FALSE (support.child ("itunes.sqlite").exists());
    EXPECT_EQ (alerts.count(), 0);

    // What is no library file is said so, and imports nothing.
    const auto fifo = support.child ("fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto empty = support.child ("empty.xml");
    ASSERT_TRUE (empty.replaceWithText ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict/></dict></plist>"));
    for (auto& chosen : { fifo, empty })
    {
        alerts.clear();
        chooser.setAnswer ({ chosen });
        EXPECT_TRUE (run (8237));
        ASSERT_EQ (alerts.count(), 1) << chosen.getFileName();
        EXPECT_EQ (alerts.alerts()[0].title, "Import iTunes");
        EXPECT_TRUE (alerts.alerts()[0].text.endsWith (chosen.getFullPathName()));
    }
    EXPECT_EQ (sqlite ("SELECT count(*) FROM Vorlanmetadata"), "5");
    controller().modalWindowHook = nullptr;
}
}
