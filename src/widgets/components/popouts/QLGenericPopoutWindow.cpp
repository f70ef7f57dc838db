/*
 * Wraps a caller's component in a resizable window with the native title bar and forwards the
 * close button to the callback; with an empty callback, pressing it does nothing.
 */
#include "widgets/components/popouts/QLGenericPopoutWindow.h"

QLGenericPopoutWindow::QLGenericPopoutWindow (std::function<void()> closeCallback, const juce::String& title,
                                              juce::Component* content)
    : juce::DocumentWindow (title, juce::Colours::white, juce::DocumentWindow::allButtons, true),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setContentNonOwned (content, true);
}

void QLGenericPopoutWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
