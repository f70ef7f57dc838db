#pragma once

#include "QLJuce.h"

#include <functional>

/**
    A small grip that turns horizontal dragging and the mouse wheel into requests to zoom in or
    out: dragging left or wheeling up asks for an increase. The sampler's envelope editor places
    it beside its time axis and sets onAdjust. It shows the customisation shape "scale".
*/
class QLTimelineAdjuster : public juce::Component
{
public:
    QLTimelineAdjuster();

    /** true: increase. */
    std::function<void (bool)> onAdjust;

    static constexpr juce::uint32 shapeColour = 0xfface58c;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    bool hovering = false;
    juce::Path shape;
    int lastX = 0, lastY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLTimelineAdjuster)
};
