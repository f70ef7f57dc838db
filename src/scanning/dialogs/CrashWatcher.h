#pragma once

#include "QLJuce.h"

/** A marker that exists exactly while an import run is in progress, so that a crash during the
    run shows the next time the database opens (the controller compares the marker's text with
    the database's UUID). Made by the scanner dialog when a run starts, on the message thread,
    and destroyed when the run ends; the marker's place is QLScanCrashMarker's. */
class CrashWatcher
{
public:
    explicit CrashWatcher (const juce::String& databaseUUID);
    virtual ~CrashWatcher();

private:
    juce::File marker;
    JUCE_DECLARE_NON_COPYABLE (CrashWatcher)
};
