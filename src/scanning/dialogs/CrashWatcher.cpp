#include "scanning/dialogs/CrashWatcher.h"

#include "scanning/services/QLScanCrashMarker.h"

CrashWatcher::CrashWatcher (const juce::String& databaseUUID) : marker (QLScanCrashMarker::markerFile())
{
    // Without a marker the scan still runs, only without crash detection.
    QLScanCrashMarker::write (databaseUUID);
}

CrashWatcher::~CrashWatcher()
{
    QLScanCrashMarker::remove();
}
