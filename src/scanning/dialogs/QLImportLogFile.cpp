#include "scanning/dialogs/QLImportLogFile.h"

QLImportLogFile::QLImportLogFile (const juce::File& logFile) : file (logFile)
{
    file.replaceWithText ({});
    logMessage ("Log started: " + juce::Time::getCurrentTime().toString (true, true));
}

void QLImportLogFile::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    juce::FileOutputStream out (file);
    if (out.openedOk())
        out << message << "\n";
}
