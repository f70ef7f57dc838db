#include "widgets/components/QLMetadataPopoutWindow.h"

QLMetadataPopoutWindow::QLMetadataPopoutWindow (std::function<void()> onClose, juce::Component* metadataView)
    : juce::DocumentWindow ("Metadata", juce::Colours::black, juce::DocumentWindow::closeButton),
      closeCallback (std::move (onClose))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (metadataView, false);
}

QLMetadataPopoutWindow::~QLMetadataPopoutWindow()
{
    // The view belongs to the content, which may dock it again: leave it alive.
    clearContentComponent();
}

void QLMetadataPopoutWindow::closeButtonPressed()
{
    // The callback usually releases the last reference to this window: copy it first.
    auto callback = closeCallback;

    if (callback != nullptr)
        callback();
}
