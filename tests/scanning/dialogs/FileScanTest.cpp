#include "../ScanningTestSupport.h"

#include "ExternalTool.h"

#include "platform/volumes/QLVolumeTable.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scanning/dialogs/QLScanJob.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/MetadataReaderHooks.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

#include <thread>

namespace
{
using FileScanTest = qlscantest::ImportFixture;

bool runFileScan (QLDatabaseController* db, const juce::StringArray& paths)
{
    QLFileScannerDialog dialog (db, paths, false);
    return dialog.runScan();
}
}

TEST_F (FileScanTest, FolderWalkSkipsHiddenBracedAndAafEntriesAndKeepsDistinctNames)
{
    auto root = files.child ("Library");
    for (auto* name : { "Rain.wav", "rain.wav", "take01.wav", "take1.wav", "a10.wav", "a9.wav",
                        "deep/one.wav", "deep/deeper/two.wav", "skip{}/x.wav", ".hidden/y.wav", ".dot.wav",
                        "mix.AAF", "mix.aaf" })
        qlscantest::writeWav (root.getChildFile (name), 1200);

    EXPECT_TRUE (runFileScan (controller.get(), { root.getFullPathName() }));

    auto names = filenames();
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "Rain.wav,a10.wav,a9.wav,one.wav,rain.wav,take01.wav,take1.wav,two.wav");
    // One transaction, committed in steps (a slow machine may take a second over these few).
    EXPECT_GE (controller->begins.load(), 1);
    EXPECT_EQ (controller->ends.load(), controller->begins.load());

    // The run's records are the current results afterwards, written in natural order per folder.
    EXPECT_EQ ((int) controller->getResults()->size(), 8);
    const auto top = rows ("SELECT Filename FROM Vorlanmetadata WHERE Filename LIKE 'a%' ORDER BY RecID");
    EXPECT_EQ (top.joinIntoString (","), "a9.wav,a10.wav");
}

TEST_F (FileScanTest, AChosenAafFileInCapitalsIsQueuedAndAFileAlreadyInTheLibraryIsNotAddedAgain)
{
    auto folder = files.child ("Drive");
    folder.createDirectory();
    QLVolumeTable::setOverride (folder.getFullPathName().toStdString(), "SFXDrive", 1234);
    auto wav = qlscantest::writeWav (folder.getChildFile ("boom.wav"), 1500);
    auto aaf = qlscantest::writeWav (folder.getChildFile ("x.AAF"), 1500);

    qlscantest::LogViewerCloser closer;
    EXPECT_TRUE (runFileScan (controller.get(), { wav.getFullPathName(), aaf.getFullPathName() }));
    EXPECT_EQ (rows ("SELECT FilePath FROM Vorlanmetadata WHERE Filename = 'boom.wav'").joinIntoString (","),
               "/Volumes/SFXDrive/boom.wav");
    // The chosen AAF is queued; it is no sound the gateway reads, so the job reports it.
    EXPECT_TRUE (juce::StringArray::fromLines (importLog()).contains ("Unable to scan audiofile:" + aaf.getFullPathName()));

    EXPECT_TRUE (runFileScan (controller.get(), { wav.getFullPathName() }));
    EXPECT_EQ (rows ("SELECT count(*) FROM Vorlanmetadata WHERE Filename = 'boom.wav'")[0], "1");
    QLVolumeTable::removeOverride (folder.getFullPathName().toStdString());
}

TEST_F (FileScanTest, AFileChosenBothByItselfAndWithItsFolderIsAddedOnce)
{
    // Read twice in one run, by two units: the second record finds the first in the library.
    auto folder = files.child ("Twice");
    auto wav = qlscantest::writeWav (folder.getChildFile ("door.wav"), 1500);
    qlscantest::writeWav (folder.getChildFile ("knock.wav"), 1500);

    EXPECT_TRUE (runFileScan (controller.get(), { wav.getFullPathName(), folder.getFullPathName() }));
    EXPECT_EQ (rows ("SELECT Filename FROM Vorlanmetadata ORDER BY Filename").joinIntoString (","), "door.wav,knock.wav");
}

TEST_F (FileScanTest, AFolderScannedAgainAddsOnlyItsNewFilesWhereverTheyFallInTheLibrarysLookUps)
{
    // The library is asked of many paths at once: the known ones and the new ones lie across
    // the questions' bounds, in the order the records are written.
    auto folder = files.child ("Many");
    for (int i = 0; i < 150; i += 2)
        qlscantest::writeWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 200);
    EXPECT_TRUE (runFileScan (controller.get(), { folder.getFullPathName() }));
    EXPECT_EQ (controller->getTotalRecordCount(), 75);

    for (int i = 1; i < 150; i += 2)
        qlscantest::writeWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 200);
    EXPECT_TRUE (runFileScan (controller.get(), { folder.getFullPathName() }));
    EXPECT_EQ (controller->getTotalRecordCount(), 150);
    EXPECT_EQ (rows ("SELECT count(DISTINCT FilePath) FROM Vorlanmetadata")[0], "150");
}

TEST_F (FileScanTest, FolderArtworkFillsMissingOrNullPicturesOnly)
{
    auto withArt = files.child ("WithArt");
    qlscantest::writeWav (withArt.getChildFile ("one.wav"), 1000);
    qlscantest::writeWav (withArt.getChildFile ("two.wav"), 1000);
    const auto png = qlscantest::writeImage (withArt.getChildFile ("cover.png"), 400, 400, juce::Colours::red, true);
    auto bare = files.child ("Bare");
    qlscantest::writeWav (bare.getChildFile ("three.wav"), 1000);

    QLFileScannerDialog dialog (controller.get(), { withArt.getFullPathName(), bare.getFullPathName() }, false);
    EXPECT_TRUE (dialog.runScan());

    // A small picture is stored byte for byte; a folder without one gets none, and is remembered.
    EXPECT_EQ ((int) controller->getTotalRecordCount(), 3);
    juce::MemoryBlock pngData;
    png.loadFileAsData (pngData);
    EXPECT_EQ (dialog.findFolderArtwork (withArt) != nullptr ? dialog.findFolderArtwork (withArt)->getSize() : 0, pngData.getSize());
    EXPECT_EQ (dialog.findFolderArtwork (bare), nullptr);
    qlscantest::writeImage (bare.getChildFile ("late.png"), 10, 10, juce::Colours::red, true);
    EXPECT_EQ (dialog.findFolderArtwork (bare), nullptr) << "a folder is searched once";

    // A large picture is scaled to fit 512 x 512.
    auto big = files.child ("Big");
    qlscantest::writeImage (big.getChildFile ("huge.jpg"), 3000, 1500, juce::Colours::blue, false);
    auto scaled = dialog.findFolderArtwork (big);
    ASSERT_NE (scaled, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (scaled->getData(), scaled->getSize());
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 256);
}

TEST_F (FileScanTest, AnUnreadableFileIsLoggedAndTheLogViewerOpensAfterTheRun)
{
    auto folder = files.child ("Mixed");
    qlscantest::writeWav (folder.getChildFile ("good.wav"), 1000);
    auto bad = folder.getChildFile ("bad.wav");
    bad.replaceWithText ("RIFF....WAVEjunk");

    qlscantest::LogViewerCloser closer;
    {
        QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
        EXPECT_EQ (dialog.getProgressWindow()->getName(), "Quillon Scanner");
        EXPECT_EQ (dialog.getProgressWindow()->getNumButtons(), 1);
        juce::StringArray buttons;
        for (auto* child : dialog.getProgressWindow()->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.add (button->getButtonText());
        EXPECT_EQ (buttons.joinIntoString (","), "Cancel");
        EXPECT_TRUE (dialog.runScan());
        EXPECT_EQ (dialog.getErrorCount(), 1);
        EXPECT_EQ (dialog.progressText(), "Items Remaining in Queue:0\rTotal Items Scanned:1\rUnable to scan audiofile:\r"
                                            + bad.getFullPathName() + "\r In DB:1");
        EXPECT_EQ (closer.timesShown, 0);
    }
    EXPECT_EQ (closer.timesShown, 1);
    EXPECT_EQ (closer.title, "Quillon Log Window");
    EXPECT_EQ (closer.bounds.getWidth(), 500);
    EXPECT_TRUE (juce::StringArray::fromLines (closer.shownText).contains ("Unable to scan audiofile:" + bad.getFullPathName()));

    // The next run starts a new log; without failures no viewer opens.
    bad.deleteFile();
    {
        QLFileScannerDialog dialog (controller.get(), { folder.getChildFile ("good.wav").getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
    }
    EXPECT_EQ (closer.timesShown, 1);
    EXPECT_FALSE (importLog().contains ("Unable to scan"));
}

namespace
{
/** A producer that queues nothing and runs until it is told to exit. */
class StubbornProducer : public QLScannerDialog
{
public:
    using QLScannerDialog::QLScannerDialog;
    ~StubbornProducer() override  { stopThread (-1); }
    void run() override
    {
        running = true;
        while (! threadShouldExit())
            wait (5);
    }
    std::atomic<bool> running { false };
};

/** A producer that queues one slow file and ends at once. */
class QuickProducer : public QLScannerDialog
{
public:
    QuickProducer (QLDatabaseController* db, juce::File f) : QLScannerDialog (db, false), file (f) {}
    ~QuickProducer() override
    {
        stopThread (-1);
        // The held job waits on a member: it is let go and ended before the member goes.
        cancelPressed.signal();
        getPool().removeAllJobs (true, -1);
    }
    void run() override
    {
        auto collector = makeCollector();
        getPool().addJob (new QLScanJob (*this, file, {}, true, collector), true);
        // Holds the job back until the test has pressed Cancel (a deadline, should it never).
        getPool().addJob ([this] { cancelPressed.wait (qltest::waitMilliseconds); });
        ended = true;
    }
    juce::File file;
    std::atomic<bool> ended { false };
    juce::WaitableEvent cancelPressed;
};

/** Presses Cancel in the dialog's progress window once the condition holds and the window is
    modal, looking every few milliseconds while the run's modal loop turns. */
struct CancelWhen : public juce::Timer
{
    CancelWhen (QLScannerDialog& d, std::function<bool()> c) : dialog (d), condition (std::move (c))  { startTimer (2); }
    ~CancelWhen() override  { stopTimer(); }

    void timerCallback() override
    {
        auto* window = dialog.getProgressWindow();
        if (window != nullptr && window->isCurrentlyModal() && condition())
        {
            stopTimer();
            window->exitModalState (0);
            if (onCancel)
                onCancel();
        }
    }

    QLScannerDialog& dialog;
    std::function<bool()> condition;
    std::function<void()> onCancel;
};
}

TEST_F (FileScanTest, CancelWhileTheProducerRunsReturnsFalseAndAfterItEndedTrue)
{
    qlscantest::LogViewerCloser closer;
    {
        StubbornProducer dialog (controller.get(), false);
        CancelWhen cancel (dialog, [&dialog] { return dialog.running.load(); });
        EXPECT_FALSE (dialog.runScan());
    }
    {
        QuickProducer dialog (controller.get(), qlscantest::writeWav (files.child ("slow.wav"), 1000));
        CancelWhen cancel (dialog, [&dialog] { return dialog.ended.load(); });
        cancel.onCancel = [&dialog] { dialog.cancelPressed.signal(); };
        EXPECT_TRUE (dialog.runScan());
    }
    EXPECT_EQ (controller->begins.load(), 2);
    EXPECT_EQ (controller->ends.load(), 2);
}

namespace
{
/** A producer that looks at the crash marker while the run is on. */
class MarkerPeekingProducer : public QLScannerDialog
{
public:
    using QLScannerDialog::QLScannerDialog;
    ~MarkerPeekingProducer() override  { stopThread (-1); }
    void run() override  { seen = QLScanCrashMarker::read(); }
    juce::String seen;
};
}

TEST_F (FileScanTest, TheCrashMarkerHoldsTheDatabaseUuidOnlyDuringTheRun)
{
    const auto uuid = controller->getDatabaseUUID();
    ASSERT_TRUE (uuid.isNotEmpty());
    {
        MarkerPeekingProducer dialog (controller.get(), false);
        EXPECT_TRUE (dialog.runScan());
        EXPECT_EQ (dialog.seen, uuid);
    }
    EXPECT_FALSE (QLScanCrashMarker::markerFile().exists());
}

TEST_F (FileScanTest, ANetworkPathWithoutAMountedShareIsLoggedAndSkipped)
{
    qlscantest::LogViewerCloser closer;
    auto wav = qlscantest::writeWav (files.child ("n/ok.wav"), 1000);
    QLFileScannerDialog dialog (controller.get(), { "\\\\nosuchserver\\noshare\\x.wav", "\\\\lonelyserver", wav.getFullPathName() }, false);
    EXPECT_TRUE (dialog.runScan());
    EXPECT_EQ (dialog.getErrorCount(), 2);
    EXPECT_TRUE (importLog().contains ("PathStripToRoot failed. Drives need to have a drive name associated with them."));
    EXPECT_TRUE (importLog().contains ("Unable to convert unc to a drive letter. Make sure network shares are mapped to a drive letter.)"));
    EXPECT_EQ (filenames().joinIntoString (","), "ok.wav");
}

TEST_F (FileScanTest, AFileCarryingAPictureKeepsItAndANullPictureIsReplaced)
{
    // Wraps the installed WAV reader: files named "own" carry a picture, files named "null" a null one.
    juce::MemoryBlock own;
    ASSERT_TRUE (qlscantest::writeImage (files.child ("own.png"), 32, 32, juce::Colours::blue, true).loadFileAsData (own));
    const auto wavReader = getMetadataReader ("WAVE");
    ASSERT_TRUE (wavReader);
    setMetadataReader ("WAVE", [wavReader, own] (const juce::File& f, const juce::String& type, bool a, bool b)
    {
        auto reader = wavReader (f, type, a, b);
        if (reader != nullptr && reader->getMetadata() != nullptr)
        {
            if (f.getFileName().startsWith ("own"))
                reader->getMetadata()->setData (own, "Picture");
            else if (f.getFileName().startsWith ("null"))
                reader->getMetadata()->setNull ("Picture");
        }
        return reader;
    });

    auto folder = files.child ("Pictures");
    qlscantest::writeWav (folder.getChildFile ("own.wav"), 1000);
    qlscantest::writeWav (folder.getChildFile ("null.wav"), 1000);
    const auto png = qlscantest::writeImage (folder.getChildFile ("cover.png"), 64, 64, juce::Colours::red, true);
    QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
    EXPECT_TRUE (dialog.runScan());
    setMetadataReader ("WAVE", wavReader);

    auto pictureOf = [this] (const char* name)
    {
        const int recID = rows ("SELECT RecID FROM Vorlanmetadata WHERE Filename = '" + juce::String (name) + "'")[0].getIntValue();
        auto data = controller->getArtworkForRecID (recID);
        return data != nullptr ? data->getSize() : (size_t) 0;
    };
    EXPECT_EQ (pictureOf ("own.wav"), own.getSize());
    EXPECT_EQ (pictureOf ("null.wav"), (size_t) png.getSize());
}

namespace
{
/** A library that writes new records slowly, so that a run is still flushing when Cancel comes. */
class SlowWriter : public qlscantest::CountingController
{
public:
    int addRecord (Record record, bool checkExisting, int mode, bool dirty) override
    {
        juce::Thread::sleep (40);
        return QLSQLiteController::addRecord (record, checkExisting, mode, dirty);
    }
};
}

TEST_F (FileScanTest, CancelDuringTheFlushKeepsOnlyTheRecordsWrittenBefore)
{
    controller = std::make_unique<SlowWriter>();
    ASSERT_TRUE (controller->createDatabase ("Slow", "", false).wasOk());
    auto folder = files.child ("Many");
    for (int i = 0; i < 30; ++i)
        qlscantest::writeWav (folder.getChildFile ("f" + juce::String (i) + ".wav"), 500);

    QLFileScannerDialog dialog (controller.get(), { folder.getFullPathName() }, false);
    bool sawFlushMessage = false;
    auto watching = std::make_shared<bool> (true);
    std::function<void()> watch = [&, watching]
    {
        if (! *watching)
            return;
        if (dialog.getShownMessage() == "Waiting for flush to database to catchup." && dialog.getAddedCount() > 0)
        {
            sawFlushMessage = true;
            dialog.getProgressWindow()->exitModalState (0);
            return;
        }
        juce::Timer::callAfterDelay (2, watch);
    };
    juce::Timer::callAfterDelay (2, watch);

    EXPECT_TRUE (dialog.runScan());   // the producer had ended by itself
    *watching = false;
    EXPECT_TRUE (sawFlushMessage);
    const int written = controller->getTotalRecordCount();
    EXPECT_GT (written, 0);
    EXPECT_LT (written, 30);
    EXPECT_EQ (written, dialog.getAddedCount());
}

// Database > Scan Sounds run again on a folder whose files were deleted since: the records of
// the files gone (one in a walked folder, two in a subfolder deleted whole) are named in the
// import log and handed to the caller, and stay as they were (sqlite3 reads them). A record
// under a folder the walk passes over ("{}") whose file is there, and one of a sibling folder
// outside the chosen one whose file is gone too, are not named.
TEST_F (FileScanTest, ARescanNamesTheRecordsWhoseFilesAreGoneAndKeepsThemAsTheyWere)
{
    const auto rain = files.child ("Rain");
    for (auto* name : { "a.wav", "b.wav", "Drops/c.wav", "Drops/d.wav", "Kept{}/e.wav" })
        qlscantest::writeWav (rain.getChildFile (name), 1000);
    const auto outside = qlscantest::writeWav (files.child ("Rainy/f.wav"), 1000);
    ASSERT_TRUE (runFileScan (controller.get(), { rain.getFullPathName(), rain.getChildFile ("Kept{}/e.wav").getFullPathName(),
                                                  outside.getParentDirectory().getFullPathName() }));
    ASSERT_EQ (controller->getTotalRecordCount(), 6);

    const auto library = support.child ("Databases/Imports.sqlite");
    const auto sqlite = [&library] (const juce::String& query)
    {
        juce::String output;
        qltest::runToolOrFail ({ "sqlite3", library.getFullPathName(), query }, &output);
        return output.trim();
    };
    const juce::String gone ("SELECT RecID, FilePath, ScannedDate, _Dirty FROM Vorlanmetadata "
                             "WHERE Filename IN ('b.wav', 'c.wav', 'd.wav') ORDER BY FilePath");
    const auto before = sqlite (gone);
    ASSERT_EQ (juce::StringArray::fromLines (before).size(), 3) << before;

    ASSERT_TRUE (rain.getChildFile ("b.wav").deleteFile());
    ASSERT_TRUE (rain.getChildFile ("Drops").deleteRecursively());
    ASSERT_TRUE (outside.deleteFile());

    qlscantest::LogViewerCloser closer;
    juce::StringArray named;
    {
        QLFileScannerDialog dialog (controller.get(), { rain.getFullPathName() }, false);
        EXPECT_TRUE (dialog.runScan());
        for (auto& record : dialog.getMissingFiles())
            named.add (juce::String (record.recID) + "|" + record.filePath);
        EXPECT_EQ (dialog.getErrorCount(), 0) << "a file gone is no failure of the scan";
    }
    named.sort (false);
    juce::StringArray expected;
    for (auto& line : juce::StringArray::fromLines (before))
        expected.add (line.upToLastOccurrenceOf ("|", false, false).upToLastOccurrenceOf ("|", false, false));
    expected.sort (false);
    EXPECT_EQ (named.joinIntoString ("\n"), expected.joinIntoString ("\n"));

    juce::StringArray logged;
    for (auto& line : juce::StringArray::fromLines (importLog()))
        if (line.startsWith ("File not found, its record is kept:"))
            logged.add (line.fromFirstOccurrenceOf (":", false, false));
    logged.sort (false);
    juce::StringArray paths;
    for (auto& line : expected)
        paths.add (line.fromFirstOccurrenceOf ("|", false, false));
    paths.sort (false);
    EXPECT_EQ (logged.joinIntoString ("\n"), paths.joinIntoString ("\n")) << importLog();
    EXPECT_EQ (closer.timesShown, 0);

    EXPECT_EQ (sqlite (gone), before) << "the records of the files gone are kept as they were";
    EXPECT_EQ (sqlite ("SELECT count(*) FROM Vorlanmetadata"), "6");
}

// The Keywords a scan makes of a file's name, as sqlite3 reads them from the library: the name's
// words with no blank at either end (a capitalised last word once left one after it), the
// names themselves stored as the UTF-8 the folder holds.
TEST_F (FileScanTest, KeywordsMadeFromFileNamesHaveNoBlankAtEitherEnd)
{
    // A library whose template has the field.
    const auto options = juce::String (qlscantest::scanningDatabaseOptions)
                             .replace ("createField (\"Lyrics\")", "createField (\"Lyrics\")\n    createField (\"Keywords\")");
    ASSERT_EQ (QLLua::getInstance()->runString (options.toRawUTF8()), 0);
    controller = std::make_unique<qlscantest::CountingController>();
    ASSERT_TRUE (controller->createDatabase ("Named", "", false).wasOk());

    auto folder = files.child ("Named");
    qlscantest::writeWav (folder.getChildFile ("Door Slam.wav"), 4800);
    qlscantest::writeWav (folder.getChildFile ("_rain_01_.wav"), 4800);
    qlscantest::writeWav (folder.getChildFile (juce::String::fromUTF8 ("Caf\xc3\xa9 Door \xe2\x80\x93 Hinge.wav")), 4800);
    const auto tone = qlscantest::writeWav (files.child ("tone.wav"), 48000);
    ASSERT_TRUE (qltest::runToolOrFail ({ "lame", "--quiet", "-b", "128", tone.getFullPathName(),
                                          folder.getChildFile ("Door Buzzer.mp3").getFullPathName() }));

    EXPECT_TRUE (runFileScan (controller.get(), { folder.getFullPathName() }));

    juce::String read;
    ASSERT_TRUE (qltest::runToolOrFail ({ "sqlite3", support.child ("Databases/Named.sqlite").getFullPathName(),
                                          "SELECT hex(Filename), quote(Keywords) FROM Vorlanmetadata ORDER BY Filename" }, &read));
    EXPECT_EQ (read, "436166C3A920446F6F7220E280932048696E67652E776176|'Cafe Door Hinge'\n"
                     "446F6F722042757A7A65722E6D7033|'Door Buzzer'\n"
                     "446F6F7220536C616D2E776176|'Door Slam'\n"
                     "5F7261696E5F30315F2E776176|'rain 01'\n");
}
