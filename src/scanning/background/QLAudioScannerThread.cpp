/*
 * Walks a folder tree on its own thread and hands the audio files of each folder, with their
 * modification times, to a thread pool as one job. run waits out the start delay, walks through
 * scanFolder, passes on the last held jobs, strikes the folders it entered from the orphan list
 * and starts the timer. timerCallback then waits for the pool to empty and sets the progress from
 * the storage's folder tree. An exit request ends the walk between entries.
 */
#include "scanning/background/QLAudioScannerThread.h"

#include "foundation/files/FileNameHelpers.h"
#include "foundation/files/FolderEntries.h"
#include "platform/threads/QLProcessorCount.h"
#include "scanning/background/QLAudioScannerThreadPoolJob.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "widgets/native/QLPathComponents.h"

#include <sys/stat.h>

namespace
{
bool scannerSkipsFolder (const juce::File& folder)
{
    const auto name = folder.getFileName();
    // The folder itself counts: its own path has no separator after its name.
    return (folder.getFullPathName() + juce::File::getSeparatorString()).contains ("/Quarantined Files/")
        || name.equalsIgnoreCase ("_wfCache")
        || name.endsWith ("{}");
}

// Access times within this many seconds of now (either way) mean the file may still be being
// written or copied; it is left for the next start.
constexpr double scannerAccessMarginSeconds = 4.0;
}

QLAudioScannerThread::QLAudioScannerThread (const juce::String& databaseIdentifier, const juce::File& root,
                                            SharedStrings orphans)
    : QLAbstractScannerThread (databaseIdentifier, orphans),
      rootFolder (root),
      pool (std::make_unique<juce::ThreadPool> (qlUsableProcessorCount())),
      audioExtensions (knownAudioExtensions())
{
}

QLAudioScannerThread::~QLAudioScannerThread()
{
    stopTimer();
    signalThreadShouldExit();
    // The thread adds jobs to the pool, so it must have ended before the jobs are removed, and the
    // jobs must be gone before the base class deletes the storage.
    waitForThreadToExit (-1);
    progress.reset();
    pool->removeAllJobs (true, -1);
    pool.reset();
}

void QLAudioScannerThread::run()
{
    if (juce::Time::getMillisecondCounterHiRes() < startAtMs)
    {
        postProgress (&ScannerProgress::setWaiting);

        if (! waitUntil ([this] { return juce::Time::getMillisecondCounterHiRes() >= startAtMs; }))
            return;
    }

    if (threadShouldExit())
        return;

    postProgress (&ScannerProgress::setScanning);

    jassert (rootFolder.isDirectory());

    // Without the folder nothing is walked, but run still goes on to the timer, so the progress
    // reaches its final state.
    if (rootFolder.isDirectory())
        scanFolder (rootFolder);

    // A stopped scan drops the jobs it still holds; otherwise the last incomplete batch goes out
    // below, such as 3 jobs left over from 19 with 8 threads.
    if (threadShouldExit())
        heldJobs.clear();

    handHeldJobsToPool();

    // The entries must have the form getPathComponents gives, or they do not match. What remains
    // are folders the walk did not enter.
    orphanFolders->strings.removeIf ([this] (const juce::String& folder) { return visitedFolders.count (folder) > 0; });
    visitedFolders.clear();
    walkedFolders.clear();

    if (storage != nullptr && ! orphanFolders->isEmpty())
        storage->storeOrphanFolders (orphanFolders);

    if (threadShouldExit())
        return;

    // The timer must not judge the results before the posted "scanning" state has been applied.
    auto shown = progress;

    if (! waitUntil ([shown] { return shown == nullptr || shown->isScanning(); }))
        return;

    startTimer (800);
    juce::Logger::writeToLog ("Scanner Monitor Thread Finished");
}

void QLAudioScannerThread::scanFolder (const juce::File& folder)
{
    if (scannerSkipsFolder (folder))
        return;

    // Each real folder once: a link back up the tree would otherwise be walked without end.
    {
        struct stat info {};
        // stat follows links, so a link and its target give the same device and inode, and the
        // second insert fails. A folder that cannot be queried is left out too.
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0
            || ! walkedFolders.insert ({ (juce::uint64) info.st_dev, (juce::uint64) info.st_ino }).second)
            return;
    }

    juce::Logger::writeToLog ("Scanner Monitor Folder:" + folder.getFullPathName());
    visitedFolders.insert (getPathComponents (folder));

    const auto now = juce::Time::getCurrentTime();
    QLAudioScannerThreadPoolJob::FileMap files;
    juce::Array<juce::File> folders;
    // A listed name holds no separator, "." or "..": the child's path needs no parsing.
    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());

    // One status call per entry: its kind and both its times come from the listing.
    for (const auto& entry : listFolderEntries (folder, true))
    {
        if (threadShouldExit())
            break;

        if (! entry.isDirectory && ! entry.isFile)
            continue;

        const auto file = juce::File::createFileWithoutCheckingPath (prefix + entry.name);

        // The test comes before files and folders are told apart, so it leaves out folders too,
        // with all they hold. An access 3 seconds ago is skipped, one exactly 4 seconds ago is
        // not.
        if (std::abs ((entry.accessed - now).inSeconds()) < scannerAccessMarginSeconds)
        {
            juce::Logger::writeToLog ("Access time is too close:" + file.getFullPathName() + " Time:" + entry.accessed.toString (true, true));
            continue;
        }

        const auto& name = entry.name;

        if (name.startsWithChar ('.') || name.endsWith (".reapeaks"))
            continue;

        if (! entry.nameIsUtf8)
        {
            juce::Logger::writeToLog ("Not scanned, the name is not UTF-8:" + prefix + entry.shownName);
            continue;
        }

        if (entry.isDirectory)
        {
            folders.add (file);
            continue;
        }

        if (! audioExtensions.contains (file.getFileExtension().toLowerCase()))
            continue;

        if (QLAudioScanner::shouldSkipFile (file, true, true))
        {
            juce::Logger::writeToLog ("Ignoring File:" + file.getFullPathName());
            continue;
        }

        const auto path = file.getFullPathName();

        // These two are left out even when the known extensions include them.
        if (! path.endsWithIgnoreCase (".mxf") && ! path.endsWithIgnoreCase (".aaf"))
            files[path] = entry.modified;
    }

    if (! files.empty())
        queueJob (std::make_unique<QLAudioScannerThreadPoolJob> (std::move (files)));

    folders.sort();

    for (auto& child : folders)
    {
        if (threadShouldExit())
            return;

        scanFolder (child);
    }
}

void QLAudioScannerThread::queueJob (std::unique_ptr<QLAudioScannerThreadPoolJob> job)
{
    heldJobs.push_back (std::move (job));

    if ((int) heldJobs.size() >= pool->getNumThreads())
        handHeldJobsToPool();
}

void QLAudioScannerThread::handHeldJobsToPool()
{
    // release passes the ownership on: with true the pool deletes each job when it is done, and
    // the clear below drops only empty pointers.
    for (auto& job : heldJobs)
        pool->addJob (job.release(), true);

    heldJobs.clear();
}

void QLAudioScannerThread::timerCallback()
{
    // The timer starts only after the walk, so an empty pool means that no more jobs will come.
    if (pool->getNumJobs() > 0 || progress == nullptr)
        return;

    stopTimer();
    const auto tree = getFolderTree();

    if (tree.isValid() && tree.getNumChildren() > 0)
        progress->startBlinking();
    else
        progress->setNothingWaiting();
}
