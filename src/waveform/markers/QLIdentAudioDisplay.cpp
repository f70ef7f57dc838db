#include "waveform/markers/QLIdentAudioDisplay.h"

QLIdentAudioDisplay::QLIdentAudioDisplay (const juce::ValueTree& detectionSettings)
    : settings (detectionSettings)
{
    setComponentID ("ident");
    setInterceptsMouseClicks (false, false);
}

QLIdentAudioDisplay::~QLIdentAudioDisplay() = default;

void QLIdentAudioDisplay::setIdentifiedRegions (const juce::ValueTree& regions)
{
    identified = regions.isValid() ? regions : juce::ValueTree ("ident");
    repaint();
}
