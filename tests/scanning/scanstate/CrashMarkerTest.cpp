/*
 * Tests the crash marker, a small file that holds a scan's uuid and the paths of the files being
 * read at that moment. CrashWatcher keeps the marker in place for its own lifetime, Open rewrites
 * it through one open handle, and the static functions of QLScanCrashMarker locate, write, read
 * and remove it. The location follows XDG_RUNTIME_DIR, which belongs to the whole process, so most
 * tests swap that variable for a temporary folder first.
 */
#include "../ScanningTestSupport.h"

#include "scanning/dialogs/CrashWatcher.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// Points XDG_RUNTIME_DIR at a folder for one scope. Declare it after the TempFolder it uses: it is
// then destroyed first, and the variable never names a folder that is already gone.
struct ScopedRuntimeDir
{
    explicit ScopedRuntimeDir (const juce::File& folder)
    {
        // The old value is copied, since the pointer from getenv need not survive the setenv that
        // follows.
        if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
            previous = old, hadPrevious = true;
        setenv ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedRuntimeDir()
    {
        if (hadPrevious) setenv ("XDG_RUNTIME_DIR", previous.c_str(), 1);
        else unsetenv ("XDG_RUNTIME_DIR");
    }
    std::string previous;
    // Tells a variable that was unset from one that was set but empty; the latter has to come back
    // as empty.
    bool hadPrevious = false;
};
}

TEST (CrashMarkerTest, TheMarkerHoldsTheUuidAndAZeroByteWhileTheWatcherLives)
{
    qltest::TempFolder runtime;
    ScopedRuntimeDir scoped (runtime.get());
    const auto marker = QLScanCrashMarker::markerFile();
    EXPECT_EQ (marker, runtime.child ("qlscanner"));

    {
        CrashWatcher watcher ("1234-ABCD");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (marker.loadFileAsData (bytes));
        // Nine characters of uuid and the closing zero byte make 10; read() returns the uuid
        // without that byte.
        ASSERT_EQ (bytes.getSize(), 10u);
        EXPECT_EQ (static_cast<const char*> (bytes.getData())[9], 0);
        EXPECT_EQ (QLScanCrashMarker::read(), "1234-ABCD");
        struct stat info {};
        ASSERT_EQ (stat (marker.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE (marker.exists());
    EXPECT_EQ (QLScanCrashMarker::read(), "");
}

TEST (CrashMarkerTest, APlantedLinkIsReplacedAndItsTargetLeftAlone)
{
    qltest::TempFolder runtime, elsewhere;
    ScopedRuntimeDir scoped (runtime.get());
    const auto target = elsewhere.child ("precious.txt");
    target.replaceWithText ("keep me");
    // The link sits at the marker's path and points to precious.txt, so a write that followed it
    // would overwrite that file.
    ASSERT_TRUE (target.createSymbolicLink (QLScanCrashMarker::markerFile(), true));

    ASSERT_TRUE (QLScanCrashMarker::write ("uuid"));
    EXPECT_FALSE (QLScanCrashMarker::markerFile().isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_EQ (QLScanCrashMarker::read(), "uuid");
    QLScanCrashMarker::remove();
}

TEST (CrashMarkerTest, WithoutARuntimeFolderTheMarkerLivesInTheSupportFolder)
{
    qltest::TempFolder support;
    QLApplication::setSupportFolderOverride (support.get());
    {
        // The block lets go of the application before the support folder override is cleared
        // below.
        auto app = QLApplication::getInstance();
        const char* old = std::getenv ("XDG_RUNTIME_DIR");
        const std::string saved = old != nullptr ? old : "";
        unsetenv ("XDG_RUNTIME_DIR");
        EXPECT_EQ (QLScanCrashMarker::markerFile(), support.child ("qlscanner"));
        if (old != nullptr)
            setenv ("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    QLApplication::setSupportFolderOverride ({});
}

TEST (CrashMarkerTest, AnOpenMarkerRewrittenShorterOrLongerReadsAsItsLatestContentAlone)
{
    qltest::TempFolder runtime;
    ScopedRuntimeDir scoped (runtime.get());

    const juce::String longPath = "/sfx/" + juce::String::repeatedString ("Very Long Folder/", 300) + "take.wav";
    // The order matters: three names shrink to one, grow past a page, shrink again and end with
    // none. Bytes left over from a longer content would show up as extra or damaged names in the
    // next step.
    const std::vector<juce::StringArray> steps {
        { "/sfx/Doors/slam one.wav", "/sfx/Doors/slam two.wav", "/sfx/Doors/creak.wav" },
        { "/sfx/Rain/drops.wav" },
        { longPath, "/sfx/Rain/light.wav" },   // more than one page
        { "/sfx/a.wav" },
        {},
    };

    QLScanCrashMarker::Open open;
    ASSERT_TRUE (open.create ("1234-ABCD"));
    EXPECT_TRUE (QLScanCrashMarker::readFilesBeingRead().isEmpty());
    for (auto& files : steps)
    {
        ASSERT_TRUE (open.rewrite ("1234-ABCD", files));
        EXPECT_EQ (QLScanCrashMarker::read(), "1234-ABCD");
        EXPECT_EQ (QLScanCrashMarker::readFilesBeingRead(), files) << files.joinIntoString (",");
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link to a regular file would not pass the
        // S_ISREG check.
        ASSERT_EQ (lstat (QLScanCrashMarker::markerFile().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0600u);
    }
    open.close();
    EXPECT_TRUE (QLScanCrashMarker::markerFile().existsAsFile());   // closing leaves it in place
    QLScanCrashMarker::remove();
}

// The marker is read whole up to its bound; a larger file, or a FIFO in its place, reads as no
// marker, without waiting for a writer.
TEST (CrashMarkerTest, AMarkerOverTheBoundOrThatIsNoFileReadsAsNone)
{
    qltest::TempFolder runtime;
    ScopedRuntimeDir scoped (runtime.get());
    const auto marker = QLScanCrashMarker::markerFile();

    juce::StringArray files;
    // Fills the list to about 4096 bytes below the bound, which leaves room for the uuid and for
    // the last path's overshoot. Each path counts one byte more for its separator: "/sfx/Rain/take
    // 0.wav" has 20 characters and adds 21.
    for (juce::int64 length = 0; length < QLScanCrashMarker::maxMarkerBytes - 4096;)
    {
        files.add ("/sfx/Rain/take " + juce::String (files.size()) + ".wav");
        length += files[files.size() - 1].length() + 1;
    }
    ASSERT_TRUE (QLScanCrashMarker::write ("1234-ABCD", files));
    ASSERT_LE (marker.getSize(), QLScanCrashMarker::maxMarkerBytes);
    EXPECT_EQ (QLScanCrashMarker::read(), "1234-ABCD");
    EXPECT_EQ (QLScanCrashMarker::readFilesBeingRead(), files);

    {
        // One byte over the bound, and it begins with a readable uuid, so only the size can be the
        // reason for reading nothing.
        juce::MemoryBlock large ((size_t) QLScanCrashMarker::maxMarkerBytes + 1, true);
        large.copyFrom ("1234-ABCD", 0, 9);
        ASSERT_TRUE (marker.replaceWithData (large.getData(), large.getSize()));
        qltest::LogCapture log;
        EXPECT_EQ (QLScanCrashMarker::read(), "");
        EXPECT_TRUE (QLScanCrashMarker::readFilesBeingRead().isEmpty());
        EXPECT_TRUE (log.contains ("Not read: " + marker.getFullPathName())) << log.lines().joinIntoString ("\n");
    }

    QLScanCrashMarker::remove();
    // mkfifo fails when the path is taken, hence the remove just before it.
    ASSERT_EQ (mkfifo (marker.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (QLScanCrashMarker::read(), "");
    QLScanCrashMarker::remove();
}

TEST (CrashMarkerTest, AFileIsNamedInTheMarkerBeforeItsReadingStartsWhateverTheOtherThreadsDo)
{
    // Four threads start files together, as a scan's pool does: one write may stand for several
    // threads' starts. Once every start of the round has returned (no write is under way then:
    // a reader beside a write may see a part of it), each thread checks that the marker on the
    // disk names its file, and then finishes it.
    qltest::TempFolder runtime;
    ScopedRuntimeDir scoped (runtime.get());
    constexpr int threadCount = 4;
    std::mutex lock;
    std::condition_variable turned;
    int arrived = 0, turn = 0;
    // A barrier that can be used again and again. Each caller remembers the current turn; the last
    // of the four resets the count, advances the turn and wakes the others. Waiting for the turn
    // to change, rather than for a count, holds up against spurious wake-ups and against a fast
    // thread that already arrives for the next round.
    const auto allArrive = [&]
    {
        std::unique_lock<std::mutex> held (lock);
        const int mine = turn;
        if (++arrived == threadCount)
        {
            arrived = 0;
            ++turn;
            turned.notify_all();
        }
        else
        {
            turned.wait (held, [&] { return turn != mine; });
        }
    };
    std::atomic<int> unnamed { 0 };
    {
        // Made before the threads, which are joined inside this block, so the watcher outlives
        // every call they make on it.
        CrashWatcher watcher ("uuid");
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([&, t]
            {
                for (int i = 0; i < 300; ++i)
                {
                    const auto path = "/sounds/" + juce::String (t) + "/take " + juce::String (i) + ".wav";
                    allArrive();
                    watcher.startedReading (path);
                    allArrive();
                    // Misses are only counted here and judged once after the join; 4 threads with
                    // 300 files each give 1200 checks.
                    if (! QLScanCrashMarker::readFilesBeingRead().contains (path))
                        ++unnamed;
                    watcher.finishedReading (path);
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ (QLScanCrashMarker::read(), "uuid");
    }
    EXPECT_EQ (unnamed.load(), 0);
}
