#include "network/services/QLDaemonPreferences.h"

QLDaemonPreferences::QLDaemonPreferences()
{
    setSize (990, 400);
}

QLDaemonPreferences::~QLDaemonPreferences() = default;

void QLDaemonPreferences::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
