#include "scanning/background/QLAudioScannerThread.h"

#include "foundation/files/FileNameHelpers.h"
#include "scanning/background/QLAudioScannerThreadPoolJob.h"
#include "scanning/services/QLAudioScanner.h"
#include "widgets/services/QLPathComponents.h"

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
      pool (std::make_unique<juce::ThreadPool>()),
      audioExtensions (knownAudioExtensions())
{
}

QLAudioScannerThread::~QLAudioScannerThread()
{
    stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    progress.reset();
    pool->removeAllJobs (true, -1);
    pool.reset();
}

void QLAudioScannerThread::run()
{
    if (juce::Time::getCurrentTime() < startTime)
    {
        postProgress (&ScannerProgress::setWaiting);

        if (! waitUntil ([this] { return juce::Time::getCurrentTime() >= startTime; }))
            return;
    }

    if (threadShouldExit())
        return;

    postProgress (&ScannerProgress::setScanning);

    jassert (rootFolder.isDirectory());

    if (rootFolder.isDirectory())
        scanFolder (rootFolder);

    orphanFolders->strings.removeIf ([this] (const juce::String& folder) { return visitedFolders.count (folder) > 0; });
    visitedFolders.clear();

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

    juce::Logger::writeToLog ("Scanner Monitor Folder:" + folder.getFullPathName());
    visitedFolders.insert (getPathComponents (folder));

    const auto now = juce::Time::getCurrentTime();
    QLAudioScannerThreadPoolJob::FileMap files;
    juce::Array<juce::File> folders;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (threadShouldExit())
            break;

        const auto& file = entry.getFile();
        const auto accessed = file.getLastAccessTime();

        if (std::abs ((accessed - now).inSeconds()) < scannerAccessMarginSeconds)
        {
            juce::Logger::writeToLog ("Access time is too close:" + file.getFullPathName() + " Time:" + accessed.toString (true, true));
            continue;
        }

        const auto name = file.getFileName();

        if (name.startsWithChar ('.') || name.endsWith (".reapeaks"))
            continue;

        if (entry.isDirectory())
        {
            folders.add (file);
            continue;
        }

        if (! audioExtensions.contains (file.getFileExtension().toLowerCase()))
            continue;

        if (QLAudioScanner::shouldSkipFile (file, true))
        {
            juce::Logger::writeToLog ("Ignoring File:" + file.getFullPathName());
            continue;
        }

        const auto path = file.getFullPathName();

        if (! path.endsWithIgnoreCase (".mxf") && ! path.endsWithIgnoreCase (".aaf"))
            files[path] = entry.getModificationTime();
    }

    if (! files.empty())
        pool->addJob (new QLAudioScannerThreadPoolJob (std::move (files)), true);

    folders.sort();

    for (auto& child : folders)
    {
        if (threadShouldExit())
            return;

        scanFolder (child);
    }
}

void QLAudioScannerThread::timerCallback()
{
    if (pool->getNumJobs() > 0 || progress == nullptr)
        return;

    stopTimer();
    const auto tree = getFolderTree();

    if (tree.isValid() && tree.getNumChildren() > 0)
        progress->startBlinking();
    else
        progress->setNothingWaiting();
}
