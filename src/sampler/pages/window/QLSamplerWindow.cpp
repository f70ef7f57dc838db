/*
 * Hosts a page it does not own and passes the close button on to a stored callback.
 */
#include "sampler/pages/window/QLSamplerWindow.h"

QLSamplerWindow::QLSamplerWindow (std::function<void()> closeCallback, const juce::String& title, juce::Component* pageToShow)
    : juce::DocumentWindow (title, juce::Colours::white, juce::DocumentWindow::allButtons, true),
      onClose (std::move (closeCallback)),
      page (pageToShow)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    // The true makes the window follow the page's size, now and at later resizes.
    if (page != nullptr)
        setContentNonOwned (page, true);
}

QLSamplerWindow::~QLSamplerWindow()
{
    onClose = nullptr;
    // This only detaches the page, because it was set as non-owned content.
    clearContentComponent();
}

void QLSamplerWindow::closeButtonPressed()
{
    // Closing is the creator's decision; the window never hides or deletes itself.
    if (onClose)
        onClose();
}
