#pragma once

#include "QLJuce.h"

/** The crash reporter of the running program: while one exists, a crash writes a dump named by
    a fresh UUID with ".dmp" into the dump folder and logs "Crash Log:" with its path. The
    initializer owns the one it makes for the support folder and deletes it at shut-down, which
    restores the earlier signal handlers. A second reporter while one is installed installs
    nothing; deleting either removes the one handler. */
class QLBreakpad
{
public:
    /** logFile is the log the crash line is appended to (the current log file). */
    explicit QLBreakpad (const juce::File& dumpFolder, const juce::File& logFile = {});
    virtual ~QLBreakpad();

    /** What the program does once a dump is written (also from the handler's test path): logs
        "Crash Log:<path>"; returns true. The handler itself writes the line straight to the log's
        descriptor, since nothing else is safe inside a signal handler. */
    static bool onMinidumpWritten (const juce::String& dumpFolder, const juce::String& dumpId);

private:
    JUCE_DECLARE_NON_COPYABLE (QLBreakpad)
};
