#include "scanning/dialogs/QLImportLogFile.h"

#include "platform/files/FileReplacement.h"

QLImportLogFile::QLImportLogFile (const juce::File& logFile) : file (logFile)
{
    noteFailure (writeFileWhole (file, [] (juce::OutputStream&) { return true; }));
    logMessage ("Log started: " + juce::Time::getCurrentTime().toString (true, true));
}

void QLImportLogFile::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    // An append, not a save: each line reaches the file's end as it comes.
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
    {
        noteFailure (out.getStatus());
        return;
    }
    out << message << "\n";
    out.flush();
    noteFailure (out.getStatus());
}

void QLImportLogFile::noteFailure (const juce::Result& result)
{
    // Said once in the program's log: the scan goes on, and its dialog shows what the file holds.
    if (result.failed() && ! failureLogged)
    {
        failureLogged = true;
        juce::Logger::writeToLog ("Unable to write the import log " + file.getFullPathName() + ": " + result.getErrorMessage());
    }
}
