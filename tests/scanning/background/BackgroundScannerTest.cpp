#include "../ScanningTestSupport.h"

#include "QLTestChild.h"

#include "platform/volumes/QLVolumeTable.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "scanning/background/QLAudioScannerThreadPoolJob.h"
#include "scanning/background/QLScannerDBStorage.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/native/QLPathComponents.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
 #define QL_SCANNER_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QL_SCANNER_TEST_UNDER_ASAN 1
 #endif
#endif

namespace
{
/** A library whose folders are a facet of their own, as the program's templates make them: the
    scanner's jobs look records up by folder. */
const char* const watchedDatabaseOptions = R"LUA(
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    createField ("Description")
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name)
    createNormaledField ("Pathname", 255)
end
function databaseOptions:buildIXMLFields () end
)LUA";

/** Counts the library look-ups of the scanner's jobs, per folder. With `holdUntilStopped`, a
    job's look-up returns only once the job has been told to stop (or after the tests' deadline),
    so that every file it reads is read after the stop. */
class ListingController : public QLSQLiteController
{
public:
    FolderListing getFilesInFolder (const juce::String& folderPath) override
    {
        {
            const juce::ScopedLock sl (countLock);
            listings.add (folderPath);
        }
        if (holdUntilStopped)
            if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
                qltest::waitUntil ([job] { return job->shouldExit(); });
        return QLSQLiteController::getFilesInFolder (folderPath);
    }

    std::atomic<bool> holdUntilStopped { false };

    juce::StringArray getListings()
    {
        const juce::ScopedLock sl (countLock);
        return listings;
    }

    juce::CriticalSection countLock;
    juce::StringArray listings;
};

void setFileTimes (const juce::File& file, juce::int64 accessSeconds, juce::int64 modifiedSeconds)
{
    struct timespec times[2] = { { (time_t) accessSeconds, 0 }, { (time_t) modifiedSeconds, 0 } };
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0) << file.getFullPathName();
}

juce::int64 nowSeconds()
{
    return juce::Time::currentTimeMillis() / 1000;
}

struct BackgroundScannerTest : public ::testing::Test
{
    qltest::TempFolder support;
    qltest::TempFolder files;
    QLApplication::Ptr app;
    std::unique_ptr<ListingController> controller;
    juce::File root;
    // Modification times well in the past, access times too: nothing is "too close".
    const juce::int64 baseTime = nowSeconds() - 86400;

    BackgroundScannerTest()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLMetadataChunkReaders::install();
        EXPECT_EQ (QLLua::getInstance()->runString (watchedDatabaseOptions), 0);
        controller = std::make_unique<ListingController>();
        EXPECT_TRUE (controller->createDatabase ("Watched", "", false).wasOk());
        root = files.child ("Watched");
        root.createDirectory();
        QLVolumeTable::setOverride (files.get().getFullPathName().toStdString(), "Drive", 77);
        QLAbstractScannerThread::setDatabaseController (controller.get());
    }

    ~BackgroundScannerTest() override
    {
        QLAbstractScannerThread::setDatabaseController (nullptr);
        controller.reset();
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    juce::File wav (const juce::String& relative)
    {
        auto file = qlscantest::writeWav (root.getChildFile (relative), 600);
        setFileTimes (file, baseTime, baseTime);
        return file;
    }

    /** Puts the file's record into the library, as an import would. */
    int addToLibrary (const juce::File& file)
    {
        QLAudioScanner scanner (file);
        auto record = scanner.getMetadata();
        EXPECT_NE (record, nullptr) << file.getFullPathName();
        if (record == nullptr)
            return -1;
        setFileTimes (file, baseTime, baseTime);   // reading touched the access time
        return controller->addRecord (record, false, 0, false);
    }

    /** Every folder's access time old again: creating files in it made it recent. */
    void ageFolders()
    {
        // Listing a folder after its times were set updates its access time again (relatime
        // does so while the access time is older than the change time): list first, then set.
        juce::Array<juce::File> folders { root };
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findDirectories))
            folders.add (entry.getFile());
        for (auto& folder : folders)
            setFileTimes (folder, baseTime, baseTime);
    }

    std::unique_ptr<QLAudioScannerThread> makeScanner()
    {
        ageFolders();
        auto orphans = controller->getDistinctValues ("Pathname", {}, {});
        return std::make_unique<QLAudioScannerThread> (controller->getDatabaseUUID(), root,
                                                       boost::make_shared<juce::StringArray> (orphans != nullptr ? *orphans : juce::StringArray()));
    }

    static int finished (QLApplication& application)
    {
        return application.temp.getChildWithName ("scannernote").getProperty ("finished", -99);
    }

    /** Runs the scanner to its end state (-3, or blinking 0/1). */
    bool runToEnd (QLAudioScannerThread& scanner, juce::RelativeTime delay = juce::RelativeTime())
    {
        scanner.start (delay);
        return qltest::waitUntil ([&] { const int f = finished (*app); return f == -3 || f == 0 || f == 1; });
    }

    static juce::StringArray scannedFiles (QLAudioScannerThread& scanner)
    {
        juce::StringArray paths;
        scanner.getRecordsUnder (boost::make_shared<juce::StringArray> (juce::StringArray { "" }),
                                 [&] (float, boost::shared_ptr<QLCFDictionary> record, int recID)
                                 {
                                     paths.add (record != nullptr ? record->getString ("Filename") + "#" + juce::String (recID) : "<null>");
                                     return true;
                                 });
        paths.sort (false);
        return paths;
    }
};

TEST_F (BackgroundScannerTest, WalkSkipsCacheBracedQuarantinedDotAndNonCandidateEntries)
{
    wav ("new.wav");
    wav ("Sub/deep.wav");
    wav ("_WFCACHE/cached.wav");
    wav ("xyz{}/braced.wav");
    wav ("Quarantined Files/q.wav");
    wav (".dot.wav");
    wav ("clip.mxf");
    wav ("mix.AAF");
    wav ("peaks.wav.reapeaks");
    root.getChildFile ("notes.txt").replaceWithText ("x");
    setFileTimes (root.getChildFile ("notes.txt"), baseTime, baseTime);
    // The right channel of a split pair is read through its left one.
    wav ("pair.L.wav");
    auto right = wav ("pair.R.wav");
    // A sound file in name only.
    auto broken = root.getChildFile ("broken.wav");
    broken.replaceWithText ("not a sound");
    setFileTimes (broken, baseTime, baseTime);

    qltest::LogCapture log;
    auto scanner = makeScanner();
    ASSERT_TRUE (runToEnd (*scanner));

    EXPECT_EQ (scannedFiles (*scanner).joinIntoString (","), "deep.wav#-1,new.wav#-1,pair.L.wav#-1");
    EXPECT_TRUE (log.contains ("Ignoring File:" + right.getFullPathName()));
    EXPECT_TRUE (log.contains ("Invalid File:" + broken.getFullPathName()));
    EXPECT_TRUE (log.contains ("Starting Scanner Monitor"));
    EXPECT_TRUE (log.contains ("Scanner Monitor Folder:" + root.getFullPathName()));
    EXPECT_TRUE (log.contains ("Scanner Monitor Folder:" + root.getChildFile ("Sub").getFullPathName()));
    EXPECT_FALSE (log.contains ("_WFCACHE"));
    EXPECT_FALSE (log.contains ("xyz{}"));
    EXPECT_FALSE (log.contains ("Quarantined"));
    EXPECT_TRUE (log.contains ("Scanner Monitor Thread Finished"));
    // Results wait: the progress blinks.
    EXPECT_TRUE (finished (*app) == 0 || finished (*app) == 1);
    EXPECT_EQ (scanner->getFolderTree().getNumChildren(), 1);
}

TEST_F (BackgroundScannerTest, AFileAccessedMomentsAgoIsLeftForTheNextStart)
{
    auto busy = wav ("busy.wav");
    setFileTimes (busy, nowSeconds() - 2, baseTime);

    qltest::LogCapture log;
    auto scanner = makeScanner();
    setFileTimes (busy, nowSeconds() - 2, baseTime);
    ASSERT_TRUE (runToEnd (*scanner));

    EXPECT_TRUE (scannedFiles (*scanner).isEmpty());
    bool found = false;
    for (auto& line : log.lines())
        found = found || (line.startsWith ("Access time is too close:" + busy.getFullPathName() + " Time:"));
    EXPECT_TRUE (found);
    EXPECT_EQ (finished (*app), -3);
}

TEST_F (BackgroundScannerTest, StoredTimesWithinTheZoneOffsetAndHalfAMinuteCountAsUnchanged)
{
    qltest::ScopedTimeZone zone ("ONE-1");

    struct Case { const char* name; int shift; bool read; };
    const Case cases[] = {
        { "same.wav", 0, false },
        { "twenty.wav", 20, false },
        { "hour.wav", 3600, false },
        { "hourplus.wav", 3700, true },
        { "before.wav", -3700, true },
    };

    for (auto& c : cases)
    {
        auto file = wav (c.name);
        addToLibrary (file);
        setFileTimes (file, baseTime, baseTime + c.shift);
    }

    auto scanner = makeScanner();
    ASSERT_TRUE (runToEnd (*scanner));

    const auto read = scannedFiles (*scanner);
    SCOPED_TRACE (read.joinIntoString (","));
    for (auto& c : cases)
    {
        bool wasRead = false;
        for (auto& entry : read)
            wasRead = wasRead || entry.startsWith (juce::String (c.name) + "#");
        EXPECT_EQ (wasRead, c.read) << c.name;
    }
    // A changed file keeps the id of the record it will update.
    for (auto& entry : read)
        EXPECT_FALSE (entry.endsWith ("#-1")) << entry;
    EXPECT_EQ (controller->getListings().size(), 1);
}

TEST_F (BackgroundScannerTest, VanishedAndNonCandidateFilesOfAScannedFolderAreNotedAsDeleted)
{
    auto kept = wav ("A/kept.wav");
    auto gone = wav ("A/gone.wav");
    auto aaf = wav ("A/mix.aaf");
    auto onlyGone = wav ("B/alone.wav");
    const int keptID = addToLibrary (kept);
    const int goneID = addToLibrary (gone);
    const int aafID = addToLibrary (aaf);
    addToLibrary (onlyGone);
    juce::ignoreUnused (keptID);
    gone.deleteFile();
    onlyGone.deleteFile();

    // A library folder outside the watched tree.
    qltest::TempFolder elsewhere;
    auto outside = qlscantest::writeWav (elsewhere.child ("far/out.wav"), 600);
    addToLibrary (outside);

    auto scanner = makeScanner();
    ASSERT_TRUE (runToEnd (*scanner));

    const auto folderA = getPathComponents (root.getChildFile ("A"));
    auto deletes = scanner->getStorage()->getDeletedFiles();
    deletes.sort (false);
    EXPECT_EQ (deletes.joinIntoString (","), folderA + "/gone.wav|" + folderA + "|" + juce::String (goneID) + ","
                                             + folderA + "/mix.aaf|" + folderA + "|" + juce::String (aafID));

    // B holds no candidate any more, so it gets no job; it was walked, so it is no orphan.
    const auto orphans = scanner->getStorage()->getStoredOrphanFolders();
    EXPECT_EQ (orphans.joinIntoString (","), getPathComponents (outside.getParentDirectory()));
    EXPECT_EQ (controller->getListings().joinIntoString (","), folderA);
    EXPECT_EQ (scannedFiles (*scanner).joinIntoString (","), "");
    EXPECT_EQ (finished (*app), -3);
}

TEST_F (BackgroundScannerTest, AWalkOverMoreFoldersThanPoolThreadsLooksUpEachOnceAndMissesNoFile)
{
    // Two pools' worth of folders and some: the walk hands its jobs over in groups, the last one
    // partly filled. Even folders hold a file the library knows, odd ones a new file; F0 also
    // lost a file the library still lists.
    const int folders = 2 * juce::SystemStats::getNumCpus() + 3;
    juce::StringArray expectedListings;
    int newFiles = 0;
    for (int folder = 0; folder < folders; ++folder)
    {
        const auto name = "F" + juce::String (folder);
        if (folder % 2 == 0)
            addToLibrary (wav (name + "/kept.wav"));
        else
            wav (name + "/new.wav"), ++newFiles;
        expectedListings.add (getPathComponents (root.getChildFile (name)));
    }
    auto gone = wav ("F0/gone.wav");
    const int goneID = addToLibrary (gone);
    gone.deleteFile();

    auto scanner = makeScanner();
    ASSERT_TRUE (runToEnd (*scanner));

    auto listings = controller->getListings();
    listings.sort (false);
    expectedListings.sort (false);
    EXPECT_EQ (listings.joinIntoString (","), expectedListings.joinIntoString (","));

    juce::StringArray expectedStored;
    for (int i = 0; i < newFiles; ++i)
        expectedStored.add ("new.wav#-1");
    EXPECT_EQ (scannedFiles (*scanner).joinIntoString (","), expectedStored.joinIntoString (","));

    const auto folder0 = getPathComponents (root.getChildFile ("F0"));
    EXPECT_EQ (scanner->getStorage()->getDeletedFiles().joinIntoString (","),
               folder0 + "/gone.wav|" + folder0 + "|" + juce::String (goneID));
}

TEST_F (BackgroundScannerTest, ADelayedStartSleepsThenScansThenSettles)
{
    wav ("one.wav");
    juce::Array<int> states;
    double scanningShownAt = 0;

    struct Recorder : juce::ValueTree::Listener
    {
        juce::Array<int>& states;
        double& scanningShownAt;
        Recorder (juce::Array<int>& s, double& at) : states (s), scanningShownAt (at) {}
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            const int value = tree["finished"];
            if (states.isEmpty() || states.getLast() != value)
                states.add (value);
            if (value == -2 && scanningShownAt == 0)
                scanningShownAt = juce::Time::getMillisecondCounterHiRes();
        }
    } recorder (states, scanningShownAt);

    auto note = app->temp.getOrCreateChildWithName ("scannernote", nullptr);
    note.addListener (&recorder);
    constexpr int delayMilliseconds = 300;
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    {
        auto scanner = makeScanner();
        ASSERT_TRUE (runToEnd (*scanner, juce::RelativeTime::milliseconds (delayMilliseconds)));
        // The scan shows no earlier than the delay after it was asked for (a busy machine only
        // makes it later); the slack is the granularity of the clock the delay is counted on.
        ASSERT_TRUE (qltest::waitUntil ([&] { return scanningShownAt > 0; }));
        EXPECT_GE (scanningShownAt - asked, delayMilliseconds - 20.0) << "the scan began before its delay";
        // Past the scan and a blink each way (the progress starts idle when it is made).
        EXPECT_TRUE (qltest::waitUntil ([&] { return states.size() - (states.getFirst() == -1 ? 1 : 0) >= 4; }));
    }
    note.removeListener (&recorder);

    // The progress starts idle when it is made.
    if (states.getFirst() == -1)
        states.remove (0);
    ASSERT_GE (states.size(), 5) << states.size();
    EXPECT_EQ (states[0], -4);
    EXPECT_EQ (states[1], -2);
    // Blinking: 0 and 1 alternate; dropping the scanner makes it idle.
    EXPECT_TRUE (states[2] == 0 || states[2] == 1);
    EXPECT_EQ (states[3], 1 - states[2]);
    EXPECT_EQ (states.getLast(), -1);
}

/** libfaketime, which makes a process read its wall clock from a file it names. */
const char* const fakeWallClockLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Run under libfaketime with its wall clock read from arguments[0]: starts a scan delayed by the
// program's 3 s, sets the wall clock back an hour while the start waits, and says whether the
// walk came to its end.
QLTEST_CHILD_PROCESS (delayedScanWithTheWallClockSetBack)
{
    struct InChild : BackgroundScannerTest
    {
        void TestBody() override {}
    } scan;
    scan.wav ("one.wav");
    auto scanner = scan.makeScanner();

    const auto before = juce::Time::currentTimeMillis();
    scanner->start (juce::RelativeTime::seconds (3));
    if (! juce::File (arguments[0]).replaceWithText ("-1h\n"))
        return 2;
    if (before - juce::Time::currentTimeMillis() < 50 * 60 * 1000)
    {
        std::cout << "the wall clock did not go back" << std::endl;
        return 3;
    }

    const bool walked = qltest::waitUntil ([&] { const int f = BackgroundScannerTest::finished (*scan.app); return f == -3 || f == 0 || f == 1; });
    std::cout << (walked ? "walked" : "still waiting") << std::endl;
    return 0;
}

// The wall clock set back while a delayed start waits (a time server's correction, a user's
// change) does not hold the walk back by as much: the delay is counted on a steady clock.
TEST_F (BackgroundScannerTest, AWallClockSetBackDuringTheStartDelayDoesNotHoldTheWalkBack)
{
    if (! juce::File (fakeWallClockLibrary).existsAsFile())
        GTEST_SKIP() << "no libfaketime here (" << fakeWallClockLibrary << ")";
#if defined(QL_SCANNER_TEST_UNDER_ASAN)
    // AddressSanitizer's runtime reads the clock while it starts, before libfaketime has set
    // itself up: libfaketime then calls itself ("Unexpected recursive calls to clock_gettime()")
    // and the child never runs. The test runs in the suite's ordinary build.
    GTEST_SKIP() << "libfaketime cannot start beside AddressSanitizer's runtime";
#endif

    const auto clock = files.child ("wall-clock");
    const char* sanitizerOptions = std::getenv ("ASAN_OPTIONS");
    ASSERT_TRUE (clock.replaceWithText ("+0\n"));
    qltest::ChildProcess child ("delayedScanWithTheWallClockSetBack", { clock.getFullPathName() },
                                { juce::String ("LD_PRELOAD=") + fakeWallClockLibrary, "FAKETIME_TIMESTAMP_FILE=" + clock.getFullPathName(),
                                  "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1",
                                  // A sanitizer's runtime wants to be the first library loaded.
                                  "ASAN_OPTIONS=" + juce::String (sanitizerOptions != nullptr ? sanitizerOptions : "")
                                      + ":verify_asan_link_order=0" });
    ASSERT_TRUE (child.isStarted());
    juce::String line;
    ASSERT_TRUE (child.readLine (line, 2 * qltest::waitMilliseconds)) << "the child said nothing";
    EXPECT_EQ (line, "walked");
    EXPECT_EQ (child.waitForExit (qltest::waitMilliseconds), 0);
}

// Stopping the scanner while its jobs run: each job ends at its next file, whatever is left of
// its folder, and the store goes. The jobs are held in their folder's look-up until they are told
// to stop, so that every file read is read after the stop; the sounds are sounds in name only,
// each read noted as "Invalid File:" (a job reads them as it reads any file).
TEST_F (BackgroundScannerTest, StoppingWhileJobsRunEndsEachAtItsNextFileAndDeletesTheStore)
{
    constexpr int folders = 6, filesPerFolder = 40;
    for (int folder = 0; folder < folders; ++folder)
        for (int i = 0; i < filesPerFolder; ++i)
        {
            const auto file = root.getChildFile ("F" + juce::String (folder) + "/s" + juce::String (i) + ".wav");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("not a sound"));
            setFileTimes (file, baseTime, baseTime);
        }

    qltest::LogCapture log;
    controller->holdUntilStopped = true;
    auto scanner = makeScanner();
    const auto storeFile = scanner->getStorage()->getFile();
    scanner->start (juce::RelativeTime());
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! controller->getListings().isEmpty(); }));

    scanner.reset();
    EXPECT_FALSE (storeFile.exists());
    EXPECT_EQ (QLScannerDBStorage::current, nullptr);
    EXPECT_EQ (finished (*app), -1);

    std::map<juce::String, int> readsPerFolder;
    for (const auto& line : log.lines())
        if (line.startsWith ("Invalid File:"))
            ++readsPerFolder[juce::File (line.fromFirstOccurrenceOf (":", false, false)).getParentDirectory().getFileName()];
    const auto listed = controller->getListings();
    EXPECT_FALSE (listed.isEmpty());
    for (const auto& [folder, reads] : readsPerFolder)
        EXPECT_LE (reads, 1) << folder << " of " << listed.joinIntoString (", ");
}

TEST_F (BackgroundScannerTest, JobsWithoutLibraryOrFilesAssertAndDoNothing)
{
    qltest::LogCapture log;
    QLAudioScannerThreadPoolJob empty ({});
    EXPECT_EQ (empty.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));

    log.clear();
    QLAbstractScannerThread::setDatabaseController (nullptr);
    QLAudioScannerThreadPoolJob orphan ({ { wav ("x.wav").getFullPathName(), juce::Time() } });
    EXPECT_EQ (orphan.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST_F (BackgroundScannerTest, SkipSingleChildLevelsDescendsToTheFirstFork)
{
    juce::ValueTree top ("1"), a ("1"), b ("1"), c ("1"), d ("1");
    top.appendChild (a, nullptr);
    a.appendChild (b, nullptr);
    b.appendChild (c, nullptr);
    b.appendChild (d, nullptr);
    EXPECT_EQ (QLAbstractScannerThread::skipSingleChildLevels (top), b);
    EXPECT_EQ (QLAbstractScannerThread::skipSingleChildLevels (c), c);
}

} // namespace
