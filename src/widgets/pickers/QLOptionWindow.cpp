#include "widgets/pickers/QLOptionWindow.h"

#include "platform/displays/QLDialogPlacement.h"

#include "widgets/pickers/QLOptionContent.h"

QLOptionWindow::QLOptionWindow (const juce::String& title, const juce::ValueTree& options)
    : juce::DocumentWindow (title, juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    // The content is sized by the window below, not the window by the content; over the window
    // it is chosen from, made where it goes.
    setContentOwned (new QLOptionContent (options), false);
    setWantsKeyboardFocus (false);
    setSize (400, 400);
    QLDialogPlacement::centreOver (*this, QLDialogPlacement::dialogParent());
    setVisible (true);
}

QLOptionWindow::~QLOptionWindow() = default;

void QLOptionWindow::closeButtonPressed()
{
    exitModalState (0);
}
