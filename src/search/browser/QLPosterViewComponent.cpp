#include "search/browser/QLPosterViewComponent.h"

#include "search/browser/AlbumViewModel.h"

QLPosterViewComponent::QLPosterViewComponent (AlbumViewModel& albumModel)
    : model (albumModel)
{
}

void QLPosterViewComponent::updateLayout()
{
    numPosters = model.getNumItems();
    repaint();
}

int QLPosterViewComponent::posterAt (juce::Point<int> position) const
{
    const auto columns = juce::jmax (1, getWidth() / posterSize);
    const auto index = (position.y / posterSize) * columns + position.x / posterSize;
    return position.x < columns * posterSize && index >= 0 && index < numPosters ? index : -1;
}

void QLPosterViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff9f8f9));
}

void QLPosterViewComponent::mouseUp (const juce::MouseEvent& e)
{
    posterClicked (posterAt (e.getPosition()));
}
