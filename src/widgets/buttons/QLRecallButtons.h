#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/** The five screenset buttons above the results: a plain click recalls a screenset, an alt-click
    saves the current screen as one. Both signals carry the button's index from 0. Owned by the
    main content, which connects the signals. */
class QLRecallButtons : public juce::Component
{
public:
    QLRecallButtons();

    static constexpr int numButtons = 5;

    boost::signals2::signal<void (int)> recall;
    boost::signals2::signal<void (int)> save;

    /** What a click on button `index` does: alt saves, anything else recalls. */
    void buttonClicked (int index, const juce::ModifierKeys& modifiers);

    juce::TextButton* getButton (int index) const  { return buttons[index]; }

    void resized() override;

private:
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE (QLRecallButtons)
};
