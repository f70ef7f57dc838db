#include "rack/services/QLVSTRackContentComponent.h"

QLVSTRackContentComponent::QLVSTRackContentComponent (juce::Component* window, juce::ApplicationCommandTarget* target)
    : parentWindow (window), commandTarget (target)
{
    setSize (600, 400);
}

void QLVSTRackContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);
}
