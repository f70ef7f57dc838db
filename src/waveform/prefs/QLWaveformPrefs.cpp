#include "waveform/prefs/QLWaveformPrefs.h"

QLWaveformPrefs::QLWaveformPrefs()
{
    setSize (990, 400);
}

QLWaveformPrefs::~QLWaveformPrefs() = default;

void QLWaveformPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
