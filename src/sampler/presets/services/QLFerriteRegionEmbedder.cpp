/*
 * Delays the writing of an edited regions tree with a one-second timer, whose running state is the
 * only record that a write is pending.
 */
#include "sampler/presets/services/QLFerriteRegionEmbedder.h"

QLFerriteRegionEmbedder::~QLFerriteRegionEmbedder()
{
    detach();
}

void QLFerriteRegionEmbedder::attach (const juce::File& newFile, juce::ValueTree newRegions)
{
    // Must precede the new assignments, as it writes the old tree to the old file.
    writePending();
    regions.removeListener (this);
    file = newFile;
    regions = std::move (newRegions);
    regions.addListener (this);
}

void QLFerriteRegionEmbedder::detach()
{
    // This also drops a pending write.
    stopTimer();
    regions.removeListener (this);
    regions = {};
    file = juce::File();
}

void QLFerriteRegionEmbedder::changed()
{
    if ((bool) regions.getProperty ("recall", false))
        return;

    // Each further edit starts the second again.
    startTimer (1000);
}

void QLFerriteRegionEmbedder::writePending()
{
    if (! isTimerRunning())
        return;

    stopTimer();

    if (writer && file != juce::File())
        writer (file, regions);
}

void QLFerriteRegionEmbedder::timerCallback()
{
    writePending();
}
