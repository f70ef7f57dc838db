#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/**
    The tab label that hides the envelopes drawn over the waveform. It is in radio group 2, the
    group of the envelope labels, so choosing it or one of them turns the others off. Drawn like
    an envelope label with its text centred over the whole tab. Message thread only.
*/
class QLHideEnvelopeLabel : public juce::Button,
                            public juce::Button::Listener
{
public:
    explicit QLHideEnvelopeLabel (const juce::String& text);
    ~QLHideEnvelopeLabel() override;

    boost::signals2::signal<void()> selected;

    void buttonClicked (juce::Button*) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr int radioGroup = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLHideEnvelopeLabel)
};
