#pragma once

#include "QLJuce.h"

/**
    The page that carries a strip's effect panels side by side. It paints nothing and lays
    nothing out: its owner sizes it and places the panels on it. Named "fx page". Message thread
    only.
*/
class QLSamplerFXPage : public juce::Component
{
public:
    QLSamplerFXPage();
    ~QLSamplerFXPage() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerFXPage)
};
