/*
 * Ends the modal loop on close, stopping the timer first, and brings the window back in front when
 * it has lost the focus.
 */
#include "controller/messages/QLGenericModalDocumentWindow.h"

void QLGenericModalDocumentWindow::closeButtonPressed()
{
    juce::Timer::stopTimer();
    exitModalState (1);
}

void QLGenericModalDocumentWindow::timerCallback()
{
    // Focus on a child component counts as the window's own, so it is left alone then.
    if (! hasKeyboardFocus (true))
        toFront (true);
}
