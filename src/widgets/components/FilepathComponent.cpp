/*
 * Draws the path on one line in the label text colour and hands it to the callback when the mouse
 * is released inside.
 */
#include "widgets/components/FilepathComponent.h"

void FilepathComponent::setPath (const juce::String& newPath)
{
    path = newPath;
    repaint();
}

void FilepathComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (13.0f);
    g.drawFittedText (path, getLocalBounds(), juce::Justification::centredLeft, 1);
}

void FilepathComponent::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the component before release does not count as a click.
    if (pathClicked != nullptr && getLocalBounds().contains (e.getPosition()))
        pathClicked (path);
}
