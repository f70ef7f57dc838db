#include "spotting/services/QLProcess.h"

juce::StringPairArray QLProcess::buildRunningDAWMap()
{
    return {};
}

void QLProcess::logTopLevelWindows()
{
    juce::Logger::writeToLog ("vvvvvvvvvvvvvvvvvvvvvvv");

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i))
            juce::Logger::writeToLog ("Window: \"" + window->getName() + "\" " + window->getBounds().toString()
                                      + (window->isVisible() ? " visible" : " hidden"));

    juce::Logger::writeToLog ("^^^^^^^^^^^^^^^^^^^^^^");
}
