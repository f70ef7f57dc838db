#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <memory>

class QLOnOffButton;

/**
    A tab label with which the user picks one of a layer's envelopes: a radio toggle that draws
    its name (its component name) on a blue tab when chosen and carries the envelope's power
    switch (prefix + "_on") at its left. Each click that leaves it on fires `selected`, also on
    a label already chosen. Narrower than 21 pixels it draws nothing. Message thread only.
*/
class QLEnvelopeLabel : public juce::Button,
                        public juce::Button::Listener
{
public:
    QLEnvelopeLabel (const juce::String& prefix, const juce::String& text, int radioGroupId);
    ~QLEnvelopeLabel() override;

    QLOnOffButton* getOnOffButton() const noexcept  { return onOffButton.get(); }

    boost::signals2::signal<void()> selected;

    void buttonClicked (juce::Button*) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

    static constexpr juce::uint32 tabColour = 0xff3f6088;
    static constexpr juce::uint32 textColour = 0xffd3d3d3;
    static constexpr juce::uint32 powerOnColour = 0xffff750e;
    static constexpr int minimumWidth = 21;

    /** The blue tab when on and the text in the sampler's Raleway Bold face at height 13. */
    static void paintLabel (juce::Graphics&, const juce::Button& label, juce::Rectangle<int> textArea,
                            juce::Justification justification);

private:
    std::unique_ptr<QLOnOffButton> onOffButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLEnvelopeLabel)
};
