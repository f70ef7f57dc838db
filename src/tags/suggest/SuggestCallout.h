#pragma once

#include "QLJuce.h"

/**
    The speech-bubble frame of a suggestion list: a white rounded body 10 pixels in from every
    edge with a pointer rising to the middle of the top edge, over a soft drop shadow. Its child
    with the component id "sg" (the list's tree view) fills it less 15 pixels on every side.
    Owned by whoever shows suggestions (the search box's controller, the tag browser).
*/
class SuggestCallout : public juce::Component
{
public:
    SuggestCallout() = default;

    void resized() override;
    void paint (juce::Graphics&) override;

    const juce::Path& getOutline() const noexcept       { return outline; }
    const juce::Image& getShadowImage() const noexcept  { return shadow; }

    /** The body and the pointer's tip for a frame of these bounds. */
    static juce::Rectangle<float> bodyFor (juce::Rectangle<float> bounds);
    static juce::Point<float> tipFor (juce::Rectangle<float> bounds);

private:
    juce::Path outline;
    juce::Image shadow;

    JUCE_DECLARE_NON_COPYABLE (SuggestCallout)
};
