#pragma once

#include "QLJuce.h"
#include "platform/threads/QLBriefLock.h"
#include "scanning/scanstate/QLScanCrashMarker.h"

#include <mutex>

/** A marker that exists exactly while an import run is in progress, so that a crash during the
    run shows the next time the database opens (the controller compares the marker's text with
    the database's UUID). Made by the scanner dialog when a run starts, on the message thread,
    and destroyed when the run ends; the marker's place is QLScanCrashMarker's. */
class CrashWatcher
{
public:
    explicit CrashWatcher (const juce::String& databaseUUID);
    virtual ~CrashWatcher();

    /** The marker names the files being read while they are read (between files, also the last
        ones read), so that after a crash the controller can say which file the run died on.
        Called by the scan jobs, on any thread. */
    void startedReading (const juce::String& path);
    void finishedReading (const juce::String& path);

private:
    juce::File marker;
    juce::String uuid;
    QLBriefLock lock;
    juce::StringArray beingRead;   // under lock
    juce::uint64 version = 0;      // under lock: how often beingRead grew
    QLBriefLock writeLock;
    QLScanCrashMarker::Open open;  // under writeLock
    juce::uint64 writtenVersion = 0;   // under writeLock: the version the marker names
    JUCE_DECLARE_NON_COPYABLE (CrashWatcher)
};
