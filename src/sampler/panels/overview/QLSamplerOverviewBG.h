#pragma once

#include "QLJuce.h"

class QLFlexNode;

/**
    The rounded background behind a layer's overview area: black with a 2-pixel 0xff464557
    outline around an inner 0xff92a9b8 fill. Its children are laid out by a flexbox tree whose
    root it owns and frees; the owner adds the child nodes (each with its component as context).
    Message thread only.
*/
class QLSamplerOverviewBG : public juce::Component
{
public:
    QLSamplerOverviewBG();
    ~QLSamplerOverviewBG() override;

    QLFlexNode* getNode() const noexcept  { return layoutNode; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 outlineColour = 0xff464557;
    static constexpr juce::uint32 fillColour = 0xff92a9b8;

private:
    QLFlexNode* const layoutNode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerOverviewBG)
};
