/*
 * Builds the window in a fixed order: content, size, position, and only then visible.
 */
#include "widgets/pickers/QLLibraryWeighting.h"

#include "platform/displays/QLDialogPlacement.h"

#include "widgets/pickers/QLLibraryContent.h"

QLLibraryWeighting::QLLibraryWeighting (std::shared_ptr<juce::StringArray> libraries)
    : juce::DocumentWindow ("Library Weighting", juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    // With false the window does not take its size from the content, which has none yet; the
    // setSize below lays it out.
    setContentOwned (new QLLibraryContent (std::move (libraries)), false);
    // Over the window it is chosen from, made where it goes.
    setSize (600, 700);
    // Needs the final size, since centring depends on it.
    QLDialogPlacement::centreOver (*this, QLDialogPlacement::dialogParent());
    setVisible (true);
}

QLLibraryWeighting::~QLLibraryWeighting() = default;

void QLLibraryWeighting::closeButtonPressed()
{
    exitModalState (0);
}
