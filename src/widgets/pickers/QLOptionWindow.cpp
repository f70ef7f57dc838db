#include "widgets/pickers/QLOptionWindow.h"

#include "widgets/pickers/QLOptionContent.h"

QLOptionWindow::QLOptionWindow (const juce::String& title, const juce::ValueTree& options)
    : juce::DocumentWindow (title, juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    // The content is sized by centreWithSize below, not the window by the content.
    setContentOwned (new QLOptionContent (options), false);
    setWantsKeyboardFocus (false);
    centreWithSize (400, 400);
    setVisible (true);
}

QLOptionWindow::~QLOptionWindow() = default;

void QLOptionWindow::closeButtonPressed()
{
    exitModalState (0);
}
