#pragma once

#include "QLJuce.h"

/**
    A loop handle of the overview container in sampler mode: an upside-down drop along the
    bottom edge over the loop start or the loop end. Dragging writes the pointer's fraction of
    the container's width unclamped, so the loop may reach past either end of the sound; the
    container keeps start and end in order. Owned by the container.
*/
class QLLoopComponent : public juce::Component
{
public:
    static constexpr int handleWidth = 20;
    static constexpr int handleHeight = 15;

    explicit QLLoopComponent (const juce::Value& positionSource);
    ~QLLoopComponent() override;

    juce::Value& getPositionValue() noexcept  { return position; }

    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Value position;
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLLoopComponent)
};
