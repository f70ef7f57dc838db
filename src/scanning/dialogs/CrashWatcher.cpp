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
    const juce::ScopedLock sl (lock);
    beingRead.add (path);
    rewrite();
}

void CrashWatcher::finishedReading (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    beingRead.removeString (path);
    lastRead = path;
    rewrite();
}

void CrashWatcher::rewrite()
{
    // Between two files the last one read stands in: a run that dies then died around it.
    open.rewrite (uuid, beingRead.isEmpty() && lastRead.isNotEmpty() ? juce::StringArray (lastRead) : beingRead);
}
