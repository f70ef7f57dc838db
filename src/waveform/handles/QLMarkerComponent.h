#pragma once

#include "QLJuce.h"

/**
    A play-range handle of the overview container: the small yellow drop over the in point or
    the out point. It is bound to one of the container's values and only turns pointer movement
    into a fraction of the container's width; the container places it, and decides through its
    handlePressed receivers whether a press may drag it at all. Owned by the container.
*/
class QLMarkerComponent : public juce::Component
{
public:
    static constexpr int handleWidth = 10;
    static constexpr int handleHeight = 20;

    explicit QLMarkerComponent (const juce::Value& positionSource);
    ~QLMarkerComponent() override;

    juce::Value& getPositionValue() noexcept  { return position; }
    bool isDragAllowed() const  { return (bool) allowDrag.getValue(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The drop outline both handle kinds draw (the loop handle's upside down). */
    static juce::Path makeHandleShape();

private:
    juce::Value position;
    juce::Value allowDrag { juce::var (false) };
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLMarkerComponent)
};
