/*
 * Shows one grid item at a time through a component that the model supplies, and is bound again
 * with setItem() on each layout pass. The tile owns that component between calls and hands it to
 * the model for reuse during one. Presses go to the owner, whose selectItem() leads back to
 * setItem() through a new layout.
 */
#include "widgets/posters/QLPosterViewHolder.h"

#include "widgets/posters/ImageViewModel.h"
#include "widgets/posters/QLPosterViewComponent.h"

QLPosterViewHolder::QLPosterViewHolder (QLPosterViewComponent& ownerView)
    : juce::Component ("posterviewholder"), owner (ownerView)
{
}

QLPosterViewHolder::~QLPosterViewHolder() = default;

void QLPosterViewHolder::setItem (int index, bool isSelected)
{
    if (index != itemIndex || isSelected != selected)
    {
        repaint();
        itemIndex = index;
        selected = isSelected;
    }

    auto* model = owner.getModel();
    if (model == nullptr)
        return;

    // Released first because the model may return this same pointer, and resetting a unique_ptr to
    // the pointer it already holds would delete it.
    auto* existing = itemComponent.release();
    if (existing != nullptr)
        removeChildComponent (existing);

    // Asked even when index and selection are unchanged; that is how refreshVisibleCells() brings
    // in new pictures.
    auto* made = model->refreshComponentForItem (index, isSelected, existing);
    // The model may hand the old component back or make another; one it does not keep goes.
    if (made != existing)
        delete existing;
    itemComponent.reset (made);

    if (itemComponent != nullptr)
    {
        // A tile whose size has not changed gets no resized() call, so a new component is sized
        // here.
        addAndMakeVisible (*itemComponent);
        itemComponent->setBounds (getLocalBounds());
    }
}

void QLPosterViewHolder::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled() && ! event.mods.isRightButtonDown() && ! selected)
        owner.selectItem (itemIndex);
}

void QLPosterViewHolder::paint (juce::Graphics& g)
{
    if (! selected)
        return;

    const auto area = getLocalBounds();
    juce::Path frame;
    frame.addRectangle ((float) area.getX() + 2.0f, (float) area.getY() + 2.0f,
                        (float) juce::jmax (0, area.getWidth() - 4), (float) juce::jmax (0, area.getHeight() - 4));
    g.setColour (juce::Colour (0xffd3d3d3).brighter (0.5f));
    g.strokePath (frame, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void QLPosterViewHolder::resized()
{
    if (itemComponent != nullptr)
        itemComponent->setBounds (getLocalBounds());
}

juce::String QLPosterViewHolder::getTooltip()
{
    auto* model = owner.getModel();
    return model != nullptr ? model->getTooltipForItem (itemIndex) : juce::String();
}
