/*
 * Draws an orange "Scanning" label whose visibility setScanning switches, and turns a mouse
 * release on it into a syncToDatabase call when one is set.
 */
#include "scanning/services/QLBackgroundScanIndicator.h"

void QLBackgroundScanIndicator::setScanning (bool scanning)
{
    setVisible (scanning);
}

void QLBackgroundScanIndicator::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::orange);
    g.setFont (11.0f);
    g.drawFittedText ("Scanning", getLocalBounds(), juce::Justification::centred, 1);
}

void QLBackgroundScanIndicator::mouseUp (const juce::MouseEvent&)
{
    if (syncToDatabase != nullptr)
        syncToDatabase();
}
