#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/**
    The five numbered screenset buttons above the results, drawn as one segmented strip. A click
    recalls screenset slot 1 to 5, an Alt-click saves the current layout into it; the row only
    turns clicks into the two signals, each carrying the slot index from 0. Owned by the main
    content, which stores and restores the layouts.
*/
class QLRecallButtons : public juce::Component,
                        public juce::SettableTooltipClient,
                        private juce::Button::Listener
{
public:
    QLRecallButtons();
    ~QLRecallButtons() override;

    static constexpr int numButtons = 5;

    boost::signals2::signal<void (int)> recallClicked;
    boost::signals2::signal<void (int)> saveClicked;

    juce::TextButton* getButton (int index) const  { return buttons[index]; }

    /** n children share the width equally (integer division), 4 pixels in from top and bottom. */
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE (QLRecallButtons)
};
