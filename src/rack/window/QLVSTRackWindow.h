#pragma once

#include "platform/focus/QLEscapeCloses.h"

#include "QLJuce.h"

class QLVSTRackContentComponent;

/**
    The "Processing Rack" window around the rack content, which it shows without owning. Closing
    (its close button or Escape) stores the window's bounds under "vstWindow" and only hides it:
    the rack and the content stay. Its creator places it and shows it.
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

    QLEscapeCloses escapeCloses { *this };

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackWindow)
};
