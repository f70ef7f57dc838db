/*
 * Frames the pre-filter rows and passes criteria between the caller and the viewport: in through
 * the constructor, out through getCriteria().
 */
#include "widgets/prefilters/QLFilteredComponent.h"

#include "widgets/prefilters/QLFilteredViewPort.h"

QLFilteredComponent::QLFilteredComponent (AdvancedFindComponentModel* model, juce::ReferenceCountedArray<SearchCriterion>& criteria)
    : juce::GroupComponent ({}, {})
{
    innerGroup = std::make_unique<juce::GroupComponent> ("filteredGroup", juce::translate ("Search Pre-Filters"));
    innerGroup->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xffd3d3d3));
    innerGroup->setColour (juce::GroupComponent::textColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (*innerGroup);

    // Copies the references, not the criteria, so they outlive the clearing of the caller's array.
    // The viewport has to take what it needs in its constructor, as the copy is emptied right
    // after.
    juce::ReferenceCountedArray<SearchCriterion> copy (criteria);
    criteria.clear();
    viewport = std::make_unique<QLFilteredViewPort> (model, copy);
    innerGroup->addAndMakeVisible (*viewport);
    copy.clear();
}

QLFilteredComponent::~QLFilteredComponent()
{
    viewport = nullptr;
}

juce::ReferenceCountedArray<SearchCriterion>& QLFilteredComponent::getCriteria (juce::ReferenceCountedArray<SearchCriterion>& out) const
{
    return viewport->getCriteria (out);
}

void QLFilteredComponent::resized()
{
    auto area = getLocalBounds();
    // A panel of 400 x 300 leaves the group 390 x 250 at (5, 10), and the viewport inside it 380 x
    // 225.
    area = juce::Rectangle<int> (area.getX() + 5, area.getY() + 10,
                                 juce::jmax (0, area.getWidth() - 10), juce::jmax (0, area.getHeight() - 20 - 30));
    innerGroup->setBounds (area);

    const auto inner = innerGroup->getLocalBounds();
    viewport->setBounds (5, 20, juce::jmax (0, inner.getWidth() - 10), juce::jmax (0, inner.getHeight() - 25));
}
