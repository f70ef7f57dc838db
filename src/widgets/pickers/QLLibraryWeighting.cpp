#include "widgets/pickers/QLLibraryWeighting.h"

#include "widgets/pickers/QLLibraryContent.h"

QLLibraryWeighting::QLLibraryWeighting (std::shared_ptr<juce::StringArray> libraries)
    : juce::DocumentWindow ("Library Weighting", juce::Colour (0xff000000),
                            juce::DocumentWindow::maximiseButton | juce::DocumentWindow::closeButton, true)
{
    setContentOwned (new QLLibraryContent (std::move (libraries)), false);
    centreWithSize (600, 700);
    setVisible (true);
}

QLLibraryWeighting::~QLLibraryWeighting() = default;

void QLLibraryWeighting::closeButtonPressed()
{
    exitModalState (0);
}
