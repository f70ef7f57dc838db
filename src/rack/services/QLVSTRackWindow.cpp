/*
 * Shows the rack content in a native, resizable window without owning it, so the destructor
 * detaches the content and leaves it alive.
 */
#include "rack/services/QLVSTRackWindow.h"

#include "rack/services/QLVSTRackContentComponent.h"

QLVSTRackWindow::QLVSTRackWindow (QLVSTRackContentComponent& content)
    : juce::DocumentWindow ("Processing Rack", juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&content, true);
    setResizable (true, false);
}

QLVSTRackWindow::~QLVSTRackWindow()
{
    clearContentComponent();
}
