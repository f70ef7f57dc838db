#include "search/browser/QLPlaylistComponent.h"

void QLPlaylistComponent::setPlaylistTree (const juce::ValueTree& tree)
{
    playlists = tree;
    repaint();
}

void QLPlaylistComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::lightgrey);
    g.setFont (13.0f);

    int y = 4;

    for (const auto& playlist : playlists)
    {
        g.drawText (playlist.getProperty ("name").toString(), 6, y, getWidth() - 12, 18,
                    juce::Justification::centredLeft, true);
        y += 20;
    }
}
