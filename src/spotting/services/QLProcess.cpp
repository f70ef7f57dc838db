#include "spotting/services/QLProcess.h"

#include <mutex>

namespace
{
    struct RunningDAWs
    {
        std::mutex lock;
        juce::StringPairArray byName;
    };

    RunningDAWs& runningDAWs()
    {
        static RunningDAWs daws;
        return daws;
    }
}

juce::StringPairArray QLProcess::buildRunningDAWMap()
{
    auto& daws = runningDAWs();
    const std::lock_guard<std::mutex> held (daws.lock);
    return daws.byName;
}

void QLProcess::setRunningDAWMap (const juce::StringPairArray& dawsByName)
{
    auto& daws = runningDAWs();
    const std::lock_guard<std::mutex> held (daws.lock);
    daws.byName = dawsByName;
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
