#include "transfer/services/QLTransferOptionsComponent.h"

QLTransferOptionsComponent::QLTransferOptionsComponent()
{
    setSize (990, 400);
}

QLTransferOptionsComponent::~QLTransferOptionsComponent() = default;

void QLTransferOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}

void QLTransferOptionsComponent::resized()
{
    if (onResized)
        onResized();
}
