/*
 * Owns the layer panels and stacks them as child components, with the holder's height following
 * from the stack. Adding and removing do not lay the column out; showPanel or a resize does.
 */
#include "sampler/pages/main/SamplerComponentHolder.h"

#include "sampler/panels/layer/QLSamplerLayerComponent.h"

SamplerComponentHolder::SamplerComponentHolder() = default;

SamplerComponentHolder::~SamplerComponentHolder()
{
    removeAll();
}

void SamplerComponentHolder::add (std::unique_ptr<QLSamplerLayerComponent> panel)
{
    if (panel == nullptr)
        return;
    addAndMakeVisible (*panel);
    panels.add (panel.release());
}

void SamplerComponentHolder::removeAll()
{
    // Counting down keeps the remaining indices valid, and each panel leaves the component tree
    // before the array deletes it.
    for (int i = panels.size(); --i >= 0;)
    {
        removeChildComponent (panels[i]);
        panels.remove (i);
    }
}

void SamplerComponentHolder::remove (int index)
{
    if (! juce::isPositiveAndBelow (index, panels.size()))
        return;
    removeChildComponent (panels[index]);
    panels.remove (index, true);
    panels.minimiseStorageOverheads();
}

QLSamplerLayerComponent* SamplerComponentHolder::getPanel (int index) const
{
    // OwnedArray gives nullptr for an index out of range, which showPanel relies on.
    return panels[index];
}

void SamplerComponentHolder::showPanel (int index)
{
    if (auto* panel = getPanel (index))
    {
        panel->toFront (false);
        resized();
    }
}

void SamplerComponentHolder::resized()
{
    int y = 0;
    for (auto* panel : panels)
    {
        panel->setBounds (3, y, getWidth() - 6, panelHeight);
        y = panel->getBottom();
    }
    // setSize calls resized again; that pass finds the height equal and ends. Three panels of 100
    // give 300.
    if (getHeight() != y)
        setSize (getWidth(), y);
}
