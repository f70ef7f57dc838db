#pragma once

#include "QLJuce.h"

#include <functional>

/**
    An end handle of QLSizingComponent: dragged with the framework's dragger, kept wholly inside
    its parent, and reporting every move to the sizing component, which turns its position into
    the in or out point.
*/
class QLSizingComponentHandle : public juce::Component
{
public:
    explicit QLSizingComponentHandle (std::function<void (juce::Component*)> onMoved);
    ~QLSizingComponentHandle() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;
    std::function<void (juce::Component*)> onMoved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSizingComponentHandle)
};
