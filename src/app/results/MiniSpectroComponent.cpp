/*
 * Draws the row's cached spectrogram into the cell, or on a miss files a request and leaves the
 * cell clear until a later repaint finds the image.
 */
#include "app/results/MiniSpectroComponent.h"

#include "app/results/QLListboxModel.h"
#include "audition/cache/QLSpectrogramCache.h"

void MiniSpectroComponent::paint (juce::Graphics& g)
{
    auto* cache = model.getSpectrogramCache();
    if (cache == nullptr || getRecordId() == -1)
        return;

    const auto path = getPath();
    const auto image = cache->getImage (getRecordId(), path);

    if (image.isValid())
    {
        // The smaller extent wins per axis: 300 by 40 in a cell 200 wide is squeezed to 200 by 40.
        g.drawImage (image, 0, 0, juce::jmin (image.getWidth(), getWidth()), juce::jmin (image.getHeight(), getHeight()),
                     0, 0, image.getWidth(), image.getHeight());
        return;
    }

    cache->request (path, getRecordId(), getRow());
    g.fillAll (juce::Colours::transparentBlack);
}
