/*
 * Draws the row's cached waveform picture at its own size, or on a miss asks for it, through the
 * cache's queue if it has one, and leaves the cell clear until a later repaint.
 */
#include "app/results/MiniWaveformComponent.h"

#include "app/results/QLListboxModel.h"
#include "foundation/threads/JuceThreadQueue.h"
#include "waveform/cache/QLWaveformCache.h"

void MiniWaveformComponent::paint (juce::Graphics& g)
{
    auto* cache = model.getWaveformCache();
    if (cache == nullptr || getRecordId() == -1)
        return;

    const auto path = getPath();
    const auto image = cache->getCachedImage (path);

    if (image.isValid())
    {
        g.drawImageAt (image, 0, 0);
        return;
    }

    if (cache->getQueue() != nullptr)
    {
        // An empty path is not posted.
        if (path.isNotEmpty())
            cache->postRequest (path);
    }
    else
    {
        cache->requestWaveform (path);
    }

    g.fillAll (juce::Colours::transparentBlack);
}
