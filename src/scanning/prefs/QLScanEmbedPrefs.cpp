#include "scanning/prefs/QLScanEmbedPrefs.h"

QLScanEmbedPrefs::QLScanEmbedPrefs (const juce::ValueTree& v5Prefs)
    : preferences (v5Prefs)
{
    setSize (990, 400);
}

QLScanEmbedPrefs::~QLScanEmbedPrefs() = default;

void QLScanEmbedPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
