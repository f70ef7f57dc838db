/*
 * Holds the process-wide map of running DAWs behind a mutex, and the fixed list of DAW names a
 * preference may contain. The map is replaced whole and handed out as a copy, so readers never see
 * a half-written one. Nothing here looks for processes itself.
 */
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

const juce::StringArray& QLProcess::getKnownDAWNames()
{
    // The first entry is the fallback for validateDAWChoice and must stay equal to
    // QLDAWSpot::noDAW, spaces included. QLDAWSpot::activate records only names listed here.
    static const juce::StringArray names {
        "    No DAW    ", "Quillon Reaper Extension", "Reaper", "Pyramix", "Vegas Pro", "Avid Media Composer",
        "Pro Tools", "DigaSystem", "DigaSystem MultiTrack", "Adobe Audition", "Criware Atom Craft", "Audacity",
        "Adobe Premiere", "Magix Sequoia", "Sound Forge", "Cool Edit Pro", "Sonar", "Ableton Live", "JUCE",
        "WWise API", "Wwise", "Kontakt", "Reaktor", "Maschine", "Quillon Steinberg SKI", "Nuendo"
    };
    return names;
}

void QLProcess::validateDAWChoice (juce::Value& choice)
{
    const auto& names = getKnownDAWNames();
    // The comparison is case-sensitive, so "reaper" is replaced although "Reaper" is known.
    if (! names.contains (choice.toString()))
        choice = names[0];
}
