#pragma once

#include "QLJuce.h"

/**
    The import log of a scan: the file emptied when the log is made, then a "Log started:" line
    and one line per message, each ended by a line feed alone (the framework's file logger ends
    its lines with a carriage return as well, which then showed in every line read back). Any
    thread may log. A line that cannot be written is said once in the program's log.
*/
class QLImportLogFile : public juce::Logger
{
public:
    explicit QLImportLogFile (const juce::File& file);

    void logMessage (const juce::String& message) override;

private:
    void noteFailure (const juce::Result& result);

    juce::File file;
    juce::CriticalSection lock;
    bool failureLogged = false;

    JUCE_DECLARE_NON_COPYABLE (QLImportLogFile)
};
