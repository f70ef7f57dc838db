#pragma once

#include "QLJuce.h"

/**
    The "MODULATION" frame of a layer's sound controls. It frames its first child (the layer's
    modulation page), which it places right of the 20-pixel title strip. Message thread only.
*/
class ModulationComponentHolder : public juce::Component
{
public:
    ModulationComponentHolder();
    ~ModulationComponentHolder() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationComponentHolder)
};
