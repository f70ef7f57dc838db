#pragma once

#include "QLJuce.h"

/** The on/off switch of one modulation routing, drawn as a glass sphere (green when on): its
    toggle state is the routing's "on", without an undo manager, so a click writes it and a
    change of "on" shows at once. */
class QLModulationPowerButton : public juce::Button
{
public:
    explicit QLModulationPowerButton (const juce::ValueTree& routing);
    ~QLModulationPowerButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::ValueTree routing;

    JUCE_DECLARE_NON_COPYABLE (QLModulationPowerButton)
};
