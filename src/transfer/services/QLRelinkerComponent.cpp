/*
 * Copies the provider's folder list into the rows at each visibility change, hiding included;
 * without a provider, rows and reload count stay as they were.
 */
#include "transfer/services/QLRelinkerComponent.h"

QLRelinkerComponent::QLRelinkerComponent()
{
    setSize (990, 400);
}

QLRelinkerComponent::~QLRelinkerComponent() = default;

void QLRelinkerComponent::visibilityChanged()
{
    if (! pathnameListProvider)
        return;
    const auto folders = pathnameListProvider();
    ++reloads;
    rows = folders != nullptr ? *folders : juce::StringArray();
    repaint();
}

void QLRelinkerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
}
