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
    const std::lock_guard<QLBriefLock> sl (lock);
    beingRead.add (path);
    rewrite();
}

void CrashWatcher::finishedReading (const juce::String& path)
{
    // The marker is not rewritten here: until the next file starts it still names this one with
    // the others being read, which is what a run that dies between two files should leave (the
    // last file read stands in), and it halves the writes that the pool's threads queue for.
    const std::lock_guard<QLBriefLock> sl (lock);
    beingRead.removeString (path);
}

void CrashWatcher::rewrite()
{
    open.rewrite (uuid, beingRead);
}
