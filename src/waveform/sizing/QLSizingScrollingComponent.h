#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The middle bar of QLSizingComponent, between its handles: dragged to move the whole range,
    kept wholly inside its parent. Every drag reports the pointer's distance from the point that
    was pressed, which is the movement since the last event while the bar follows freely and the
    overshoot while it is held at an edge. A double-click resets the range from the sizing
    component's range provider.
*/
class QLSizingScrollingComponent : public juce::Component
{
public:
    explicit QLSizingScrollingComponent (std::function<void (int)> onScroll);
    ~QLSizingScrollingComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;
    std::function<void (int)> onScroll;
    int lastX = 0;
    int pressX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSizingScrollingComponent)
};
