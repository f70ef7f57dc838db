/*
 * Frames the holder through QLFramedPanel and gives the first child all the width right of the
 * title strip, so a holder 300 pixels wide leaves it 280.
 */
#include "sampler/panels/sound/ModulationComponentHolder.h"

#include "sampler/panels/sound/QLFramedPanel.h"

ModulationComponentHolder::ModulationComponentHolder() = default;

ModulationComponentHolder::~ModulationComponentHolder() = default;

void ModulationComponentHolder::paint (juce::Graphics& g)
{
    QLFramedPanel::paint (g, getWidth(), getHeight(), juce::translate ("MODULATION"));
}

void ModulationComponentHolder::resized()
{
    if (auto* child = getChildComponent (0))
        child->setBounds (20, 0, juce::jmax (getWidth() - 20, 0), getHeight());
}
