#include "app/startup/QLBreakpad.h"

#include "platform/crash/QLCrashHandler.h"

QLBreakpad::QLBreakpad (const juce::File& dumpFolder, const juce::File& logFile)
{
    QLCrashHandler::install (dumpFolder.getFullPathName().toStdString(),
                             logFile == juce::File() ? std::string() : logFile.getFullPathName().toStdString());
}

QLBreakpad::~QLBreakpad()
{
    QLCrashHandler::uninstall();
}

bool QLBreakpad::onMinidumpWritten (const juce::String& dumpFolder, const juce::String& dumpId)
{
    juce::Logger::writeToLog ("Crash Log:" + juce::File (dumpFolder).getChildFile (dumpId + ".dmp").getFullPathName());
    return true;
}
