#pragma once

#include "QLJuce.h"

/**
    A document window run as a modal loop (the mirror log viewer, for instance) that ends its
    loop with 1 when its close button is pressed. Its creator owns it and deletes it after
    runModalLoop returns. Started, its timer keeps the window in front and focused.
*/
class QLGenericModalDocumentWindow : public juce::DocumentWindow,
                                     private juce::Timer
{
public:
    using juce::DocumentWindow::DocumentWindow;
    ~QLGenericModalDocumentWindow() override  { juce::Timer::stopTimer(); }

    /** Checks every period whether the window lost the focus, and takes it back. */
    void keepInFront (int periodMs)  { juce::Timer::startTimer (periodMs); }

    void closeButtonPressed() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (QLGenericModalDocumentWindow)
};
