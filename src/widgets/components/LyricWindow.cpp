/*
 * Wraps a read-only, multi-line text view in a window that can be resized.
 */
#include "widgets/components/LyricWindow.h"

LyricWindow::LyricWindow()
    : juce::DocumentWindow ("Lyrics", juce::Colours::black, juce::DocumentWindow::closeButton)
{
    view.setMultiLine (true);
    view.setReadOnly (true);
    view.setSize (400, 500);
    // The view is a member, so the window must not delete it. The window takes its first size from
    // the view, which is why setSize comes before.
    setContentNonOwned (&view, true);
    setResizable (true, false);
}

void LyricWindow::setText (const juce::String& text)
{
    view.setText (text, false);
    view.resized();
}
