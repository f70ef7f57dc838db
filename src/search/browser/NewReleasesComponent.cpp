#include "search/browser/NewReleasesComponent.h"

NewReleasesComponent::NewReleasesComponent()
{
    // The hover shade follows the mouse without enter and exit handlers of its own.
    setRepaintsOnMouseActivity (true);
}

NewReleasesComponent::~NewReleasesComponent()
{
    child = nullptr;
}

void NewReleasesComponent::setImage (const juce::Image& cellImage)
{
    image = cellImage;
    repaint();
}

void NewReleasesComponent::setChild (std::unique_ptr<juce::Component> newChild)
{
    child = std::move (newChild);

    if (child != nullptr)
    {
        addAndMakeVisible (*child);
        resized();
    }
}

void NewReleasesComponent::resized()
{
    if (child != nullptr)
        child->setTopLeftPosition (5, 5);
}

void NewReleasesComponent::paint (juce::Graphics& g)
{
    // The model colours each cell itself: the grid's own colour must not show through.
    g.fillAll (findColour (juce::ListBox::backgroundColourId, false));

    if (! image.isValid())
        return;

    g.drawImageAt (image, 0, 0);

    if (isMouseOver())
        g.fillAll (juce::Colours::black.withAlpha (0.1f));
}
