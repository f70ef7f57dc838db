/*
 * Frames the rack content in a resizable native window and stores the bounds both on closing and
 * on destruction.
 */
#include "rack/window/QLVSTRackWindow.h"

#include "rack/window/QLVSTRackContentComponent.h"
#include "waveform/helpers/QLWindowBounds.h"

QLVSTRackWindow::QLVSTRackWindow (QLVSTRackContentComponent& content)
    : juce::DocumentWindow ("Processing Rack", juce::Colour (0xff555555), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    // The last argument sizes the window to the content, which therefore needs its size
    // beforehand.
    setContentNonOwned (&content, true);
}

QLVSTRackWindow::~QLVSTRackWindow()
{
    saveWindowBounds (*this, "vstWindow");
    stopTimer();
    clearContentComponent();
}

void QLVSTRackWindow::closeButtonPressed()
{
    saveWindowBounds (*this, "vstWindow");
    setVisible (false);
}
