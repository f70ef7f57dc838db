/*
 * Follows a regions tree and writes it as XML into its file's metadata once edits have paused for
 * a second. An edit sets the dirty flag, stamps the time and restarts the timer. The timer
 * callback, a change of target and destruction then all go through embedRegions, which does
 * nothing unless the flag is set.
 */
#include "sampler/presets/regions/QLFerriteRegionEmbedder.h"

#include "foundation/values/QLCFDictionary.h"

#include <cmath>

// A pending write still runs here, so whatever the reader and writer callbacks use must outlive
// this object.
QLFerriteRegionEmbedder::~QLFerriteRegionEmbedder()
{
    stopTimer();
    embedRegions();
    regions.removeListener (this);
}

void QLFerriteRegionEmbedder::setTarget (const juce::String& path, juce::ValueTree regionsTree)
{
    stopTimer();
    // Comes before the path and tree are replaced, because it reads both.
    embedRegions();
    regions.removeListener (this);
    regions = std::move (regionsTree);
    filePath = path;
    if (regions.isValid())
        regions.addListener (this);
}

void QLFerriteRegionEmbedder::clearTarget()
{
    stopTimer();
    // With the flag cleared, a later embedRegions returns at once; the tree stays referenced but
    // is no longer followed.
    dirty = false;
    filePath.clear();
    regions.removeListener (this);
}

void QLFerriteRegionEmbedder::embedRegions()
{
    if (! dirty)
        return;

    if (juce::File::isAbsolutePath (filePath) && juce::File (filePath).existsAsFile())
    {
        auto metadata = metadataReader ? metadataReader (filePath) : boost::shared_ptr<QLCFDictionary>();
        if (metadata != nullptr)
        {
            // One key is set in the dictionary just read, so the file's other entries are handed
            // back to the writer with it.
            metadata->setString (regions.toXmlString(), "_Regions");
            const auto error = metadataWriter ? metadataWriter (filePath, *metadata) : juce::String ("no metadata writer");
            if (error.isNotEmpty())
            {
                juce::Logger::writeToLog ("Unable to embed regions: " + error);
                jassertfalse;
            }
        }
        else
        {
            juce::Logger::writeToLog ("Unable to read metadata to embed regions:" + filePath);
        }
    }
    else
    {
        juce::Logger::writeToLog ("File not found to embed regions:" + filePath);
    }

    // Cleared after a failure too: the failure is logged, and the next attempt comes with the next
    // edit.
    dirty = false;
}

void QLFerriteRegionEmbedder::markDirty()
{
    dirty = true;
    lastChange = juce::Time::getMillisecondCounterHiRes();
    startTimer (writeDelayMs);
}

void QLFerriteRegionEmbedder::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The flag's own change is no edit; other property changes count even while it is set.
    if (property != juce::Identifier ("recall"))
        markDirty();
}

void QLFerriteRegionEmbedder::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (! (bool) parent.getProperty ("recall", false))
        markDirty();
}

void QLFerriteRegionEmbedder::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (! (bool) parent.getProperty ("recall", false))
        markDirty();
}

void QLFerriteRegionEmbedder::timerCallback()
{
    // A restarted timer may fire early by a part of its thread's last wait: the write waits for
    // the whole delay after the last change.
    const double remaining = writeDelayMs - (juce::Time::getMillisecondCounterHiRes() - lastChange);
    // With the last change 700.5 ms ago, 299.5 ms remain and the timer is set again for 300; with
    // 999.4 ms gone, less than 1 ms remains and the write goes ahead.
    if (remaining >= 1.0)
    {
        startTimer ((int) std::ceil (remaining));
        return;
    }

    stopTimer();
    embedRegions();
}
