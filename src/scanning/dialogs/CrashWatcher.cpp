#include "scanning/dialogs/CrashWatcher.h"

#include "scanning/scanstate/QLScanCrashMarker.h"

CrashWatcher::CrashWatcher (const juce::String& databaseUUID)
    : marker (QLScanCrashMarker::markerFile()), uuid (databaseUUID)
{
    // Without a marker the scan still runs, only without crash detection.
    open.create (uuid);
}

CrashWatcher::~CrashWatcher()
{
    open.close();
    QLScanCrashMarker::remove();
}

void CrashWatcher::startedReading (const juce::String& path)
{
    juce::uint64 mine = 0;
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        beingRead.add (path);
        mine = ++version;
    }

    // The file is named in the marker before it is read. Whoever writes writes the newest list,
    // so that the threads queued behind one write need none of their own: a list made after this
    // file was added names it, as it is not taken out before this file's reading ends.
    const std::lock_guard<QLBriefLock> writing (writeLock);
    if (writtenVersion >= mine)
        return;
    juce::StringArray newest;
    juce::uint64 newestVersion = 0;
    {
        const std::lock_guard<QLBriefLock> sl (lock);
        newest = beingRead;
        newestVersion = version;
    }
    open.rewrite (uuid, newest);
    writtenVersion = newestVersion;
}

void CrashWatcher::finishedReading (const juce::String& path)
{
    // The marker is not rewritten here: until the next file starts it still names this one with
    // the others being read, which is what a run that dies between two files should leave (the
    // last file read stands in), and it halves the writes that the pool's threads queue for.
    const std::lock_guard<QLBriefLock> sl (lock);
    beingRead.removeString (path);
}

