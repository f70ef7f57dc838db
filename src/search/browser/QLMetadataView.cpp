#include "search/browser/QLMetadataView.h"

QLMetadataView::QLMetadataView (Callbacks viewCallbacks, const juce::ValueTree& viewTree)
    : callbacks (std::move (viewCallbacks)), tree (viewTree)
{
    addAndMakeVisible (inner);
}

void QLMetadataView::setBackgroundColour (juce::Colour colour)
{
    background = colour;
    repaint();
}

void QLMetadataView::linkClicked (const juce::String& text)
{
    if (callbacks.openURL != nullptr)
        callbacks.openURL (text);
}

void QLMetadataView::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void QLMetadataView::resized()
{
    inner.setBounds (getLocalBounds());
}
