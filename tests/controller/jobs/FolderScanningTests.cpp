/*
 * Checks when the background scan of a library's subscribed folder starts, restarts and stops, and
 * what its results lead to. The fixture creates two libraries, and the tests write subscription
 * entries into extraPrefs; opening a library, or changing its entry while it is open, starts or
 * ends the scan. The scan works in the background and leaves its state as a number in app->temp,
 * so the tests poll that number until it reaches the value they expect. Two tests add an indicator
 * component, whose clicks start a new scan or open the Sync window.
 */
#include "../ControllerTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/owners/QLWindowOwner.h"
#include "scanning/background/QLAudioScannerComponent.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
struct FolderScanning : public qltest::ControllerFixture
{
    qltest::LogCapture log;
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    qltest::TempFolder watched;

    // Both libraries have to exist before a test opens them by name. Each handle goes out of scope
    // at the end of its pass. EXPECT_ is used because ASSERT_ cannot stand in a constructor.
    FolderScanning()
    {
        for (auto* name : { "Lib", "Other" })
        {
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());
        }
    }

    juce::ValueTree subscriptions()  { return app->extraPrefs.getOrCreateChildWithName ("subscribe", nullptr); }

    // The entry is complete before it is appended, so listeners never see it half filled. The
    // returned handle refers to the live entry: setting a property on it later changes the
    // subscription itself.
    juce::ValueTree subscribe (const juce::String& source, const juce::File& folder, bool valid = true)
    {
        juce::ValueTree entry ("item");
        entry.setProperty ("source", source, nullptr);
        entry.setProperty ("folder", folder.getFullPathName(), nullptr);
        entry.setProperty ("valid", valid, nullptr);
        subscriptions().appendChild (entry, nullptr);
        return entry;
    }

    // -99 means that no state has been noted yet. In these tests -4 is the wait before a delayed
    // scan, -3 a scan that has settled, -1 a scan that was stopped, and 0 or 1 a scan with results
    // ready.
    int finished()  { return app->temp.getChildWithName ("scannernote").getProperty ("finished", -99); }
};

TEST_F (FolderScanning, OpeningASubscribedLibraryStartsItsScanAfterADelayAndClosingStopsIt)
{
    subscribe ("Lib", watched.get());
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));

    auto* scanner = c.getFolderScanner();
    ASSERT_NE (scanner, nullptr);
    // Reaching -4 shows that the scan was started but is still waiting out its delay.
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished() == -4; }));
    EXPECT_EQ (QLAbstractScannerThread::getDatabaseController(), c.getDatabaseController().get());

    // Taken before the library closes, because the scanner that knows the path is gone afterwards.
    const auto store = scanner->getStorage()->getFile();
    EXPECT_TRUE (store.existsAsFile());
    c.closeDatabase();
    EXPECT_EQ (c.getFolderScanner(), nullptr);
    // This pointer is static, so closing has to clear it, or it would go on naming the closed
    // library.
    EXPECT_EQ (QLAbstractScannerThread::getDatabaseController(), nullptr);
    EXPECT_FALSE (store.exists());
    EXPECT_EQ (finished(), -1);
}

TEST_F (FolderScanning, OnlyAValidEntryWithAnExistingFolderIsScanned)
{
    auto& c = attached();
    struct Case { bool valid; bool exists; bool scans; };
    for (auto test : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false } })
    {
        // Removing the entries also ends the scan of the previous pass, so a scanner found below
        // belongs to this case.
        subscriptions().removeAllChildren (nullptr);
        subscribe ("Lib", test.exists ? watched.get() : watched.child ("missing"), test.valid);
        ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
        EXPECT_EQ (c.getFolderScanner() != nullptr, test.scans) << test.valid << test.exists;
    }

    // Another library's entry is no subscription of this one.
    subscriptions().removeAllChildren (nullptr);
    subscribe ("Other", watched.get());
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    EXPECT_EQ (c.getFolderScanner(), nullptr);
}

TEST_F (FolderScanning, ANewFolderForTheOpenLibraryRescansAtOnceAndOtherEntriesLeaveTheScanAlone)
{
    auto entry = subscribe ("Lib", watched.get());
    auto other = subscribe ("Other", watched.get());
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_NE (c.getFolderScanner(), nullptr);

    const auto second = watched.child ("second");
    second.createDirectory();
    // Changes the live entry while its library is open, which alone has to bring about the new
    // scan.
    entry.setProperty ("folder", second.getFullPathName(), nullptr);
    auto* restarted = c.getFolderScanner();
    ASSERT_NE (restarted, nullptr);
    // No delay this time: the scan goes straight to work and settles.
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished() == -3; }));
    EXPECT_TRUE (log.contains ("Scanner Monitor Folder:" + second.getFullPathName()));

    // The entry belongs to the other library, so the very same scanner has to remain.
    subscriptions().removeChild (other, nullptr);
    EXPECT_EQ (c.getFolderScanner(), restarted);

    subscriptions().removeChild (entry, nullptr);
    EXPECT_EQ (c.getFolderScanner(), nullptr);
    EXPECT_EQ (finished(), -1);
}

TEST_F (FolderScanning, AfterACrashTheFirstStartWarnsAndScansNothing)
{
    subscribe ("Lib", watched.get());
    // Set before the library is opened, since opening is what would start the scan.
    app->crashedOnLastRun = true;
    auto& c = attached();

    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    EXPECT_EQ (c.getFolderScanner(), nullptr);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Crash Warning");
    EXPECT_EQ (alerts.alerts()[0].text, "As the application closed unexpectantly on last launch, background scanning is disabled.");

    // Only the first start is held back: this second one creates a scanner, and the alert count
    // stays at 1.
    c.subscribeToFolderScanning ({}, false);
    EXPECT_NE (c.getFolderScanner(), nullptr);
    EXPECT_EQ (alerts.count(), 1);
    // The flag sits on the application object and not on the fixture, so the test puts it back
    // itself.
    app->crashedOnLastRun = false;
}

TEST_F (FolderScanning, TheIndicatorsWaitingClickScansTheCurrentLibraryAgainAtOnce)
{
    QLBackgroundScanIndicator indicator;
    // Placed in the content before the controller is attached, so its callbacks can be connected
    // by the time they are checked below.
    content.addChildComponent (indicator);
    subscribe ("Lib", watched.get());
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished() == -3; }));
    // Counts exact log lines. Opening the library has already logged a start, so the test compares
    // with the number before the click.
    auto starts = [&] { int n = 0; for (auto& line : log.lines()) n += line == "Starting Scanner Monitor" ? 1 : 0; return n; };
    const int before = starts();

    ASSERT_TRUE (indicator.onWaitingClicked != nullptr);
    ASSERT_TRUE (indicator.onReadyClicked != nullptr);
    indicator.onWaitingClicked();
    EXPECT_NE (c.getFolderScanner(), nullptr);
    EXPECT_EQ (starts(), before + 1);
    // Without a delay there is no SLEEPING state before the walk.
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished() != -1; }));
    EXPECT_NE (finished(), -4);
    content.removeChildComponent (&indicator);
}

TEST_F (FolderScanning, ReadyResultsOpenTheSyncWindowFromTheirFirstForkAndAnotherLibraryHidesIt)
{
    qltest::prepareXServer();
    // One hour ago, in whole seconds, so that the files and folders do not look freshly written.
    const auto old = juce::Time::currentTimeMillis() / 1000 - 3600;
    for (auto* name : { "Rain/a.wav", "Wind/b.wav" })
    {
        auto file = watched.child (name);
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        // The writer takes over the stream, and both are closed at the end of each pass, which
        // completes the file. 480 samples at 48000 Hz make 10 ms of silence.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 480);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 480);
    }
    // A loop of its own, after all the writing: creating a file renews the modification time of
    // its folder, so a folder dated earlier would look new again.
    for (auto* path : { "Rain/a.wav", "Wind/b.wav", "Rain", "Wind" })
    {
        struct timespec times[2] = { { (time_t) old, 0 }, { (time_t) old, 0 } };
        utimensat (AT_FDCWD, watched.child (path).getFullPathName().toRawUTF8(), times, 0);
    }

    QLBackgroundScanIndicator indicator;
    content.addChildComponent (indicator);
    subscribe ("Lib", watched.get());
    auto& c = attached();
    ASSERT_TRUE (c.openDatabase ("Lib", QLAppController::SQLiteDatabase));
    // Starts the scan again without the delay that opening the library brought with it.
    c.subscribeToFolderScanning ({}, false);
    ASSERT_TRUE (qltest::waitUntil ([&] { return finished() == 0 || finished() == 1; })) << finished();

    // On the desktop, the content stands for the main window that owns the Sync window.
    content.addToDesktop (0);
    indicator.onReadyClicked();
    ASSERT_NE (c.getSyncWindow(), nullptr);
    EXPECT_TRUE (c.getSyncWindow()->isVisible());
    EXPECT_EQ (c.getSyncWindow()->getName(), "Sync to Database");
    EXPECT_EQ (c.getSyncWindow()->getWidth(), 500);
    EXPECT_EQ (c.getSyncWindow()->getHeight(), 200);
    EXPECT_NE (QLWindowOwner::getWindowOwner (*c.getSyncWindow()), 0u);
    // The two files lie in Rain and Wind, yet a single path is ticked: the watched folder, where
    // their paths first part.
    auto paths = c.getSyncPanel()->getTickedPaths();
    EXPECT_EQ (paths.joinIntoString (","), watched.get().getFullPathName());

    ASSERT_TRUE (c.openDatabase ("Other", QLAppController::SQLiteDatabase));
    // The window is hidden but not destroyed, so the controller still returns it.
    EXPECT_FALSE (c.getSyncWindow()->isVisible());
    content.removeChildComponent (&indicator);
    content.removeFromDesktop();
}

} // namespace
