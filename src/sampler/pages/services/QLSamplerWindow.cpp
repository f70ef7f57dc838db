/*
 * Hosts a page it does not own in a resizable native-title-bar window. The destructor only
 * detaches the page. With a close callback set, the close button leaves hiding the window to that
 * callback.
 */
#include "sampler/pages/services/QLSamplerWindow.h"

QLSamplerWindow::QLSamplerWindow (std::function<void()> closeCallback, const juce::String& title, juce::Component* pageToShow)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::allButtons),
      onClose (std::move (closeCallback)),
      page (pageToShow)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    if (page != nullptr)
        setContentNonOwned (page, true);
}

QLSamplerWindow::~QLSamplerWindow()
{
    clearContentComponent();
}

void QLSamplerWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
    else
        setVisible (false);
}
