#include "spotting/services/QLDAWSpot.h"
#include "spotting/services/QLProcess.h"

#include <mutex>

namespace
{
    struct DAWSpotState
    {
        std::mutex lock;
        juce::StringArray activations;
    };

    DAWSpotState& dawSpotState()
    {
        static DAWSpotState state;
        return state;
    }
}

const juce::String QLDAWSpot::noDAW ("    No DAW    ");

QLDAWSpot::QLDAWSpot (const juce::String& dawName, bool isDummySpotter)
    : name (dawName), dummy (isDummySpotter)
{
}

QLDAWSpot::~QLDAWSpot() = default;

juce::StringArray QLDAWSpot::getKnownDAWNames()
{
    return { "Quillon Reaper Extension", "Reaper", "Pyramix", "Vegas Pro", "Avid Media Composer", "Pro Tools",
             "DigaSystem", "DigaSystem MultiTrack", "Adobe Audition", "Criware Atom Craft", "Audacity",
             "Adobe Premiere", "Magix Sequoia", "Sound Forge", "Cool Edit Pro", "Sonar", "Ableton Live", "JUCE",
             "WWise API", "Wwise", "Kontakt", "Reaktor", "Maschine", "Quillon Steinberg SKI", "Nuendo" };
}

std::unique_ptr<QLDAWSpot> QLDAWSpot::createSpotter (const juce::String& dawName)
{
    const bool known = getKnownDAWNames().contains (dawName);
    return std::unique_ptr<QLDAWSpot> (new QLDAWSpot (dawName, ! known));
}

void QLDAWSpot::activate()
{
    if (dummy)
        return;

    auto& state = dawSpotState();
    const std::lock_guard<std::mutex> held (state.lock);
    state.activations.add (name);
}

void QLDAWSpot::setRunningDAWs (const juce::StringArray& names)
{
    // The running DAWs are the process list's; this names them without process ids.
    juce::StringPairArray byName;
    for (const auto& name : names)
        byName.set (name, {});
    QLProcess::setRunningDAWMap (byName);
}

juce::StringArray QLDAWSpot::getRunningDAWs()
{
    auto names = QLProcess::buildRunningDAWMap().getAllKeys();
    names.sortNatural();
    names.insert (0, noDAW);
    return names;
}

juce::StringArray QLDAWSpot::getActivations()
{
    auto& state = dawSpotState();
    const std::lock_guard<std::mutex> held (state.lock);
    return state.activations;
}

void QLDAWSpot::clearActivations()
{
    auto& state = dawSpotState();
    const std::lock_guard<std::mutex> held (state.lock);
    state.activations.clear();
}

void selectRunningDAW (juce::Value choice)
{
    const auto running = QLDAWSpot::getRunningDAWs();
    if (! running.contains (choice.toString()))
        choice = running[0];
}
