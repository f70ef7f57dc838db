#pragma once

#include "QLJuce.h"

class QLVSTRackContentComponent;

/**
    The "Processing Rack" window around the rack content, which it shows without owning. Closing
    stores the window's bounds under "vstWindow" and only hides it: the rack and the content stay.
*/
class QLVSTRackWindow : public juce::DocumentWindow,
                        private juce::Timer
{
public:
    explicit QLVSTRackWindow (QLVSTRackContentComponent& content);
    ~QLVSTRackWindow() override;

    void visibilityChanged() override  { juce::DocumentWindow::visibilityChanged(); }
    void broughtToFront() override {}
    void closeButtonPressed() override;

private:
    void timerCallback() override {}

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackWindow)
};
