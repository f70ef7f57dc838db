#pragma once

#include "QLJuce.h"

/**
    A transparent strip over the overview in sampler mode that draws one thin line at the
    position of each playing voice. The overview container creates it when it enters sampler mode
    and hands it the voices' tree: each child's "p" is a fraction of the width.
*/
class QLSamplerPositions : public juce::Component
{
public:
    QLSamplerPositions();

    static constexpr juce::uint32 lineColour = 0xff22138c;

    /** Keeps the tree and repaints when it is a different tree from the current one. */
    void setPositions (const juce::ValueTree& positions);

    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree positionsTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerPositions)
};
