#include "widgets/components/popouts/QLMetadataPopoutWindow.h"

#include "app/branding/QLCustomization.h"

QLMetadataPopoutWindow::QLMetadataPopoutWindow (std::function<void()> onClose, juce::Component* metadataView)
    : juce::DocumentWindow (juce::translate ("Metadata"),
                            QLCustomization::getInstance()->getCustomColour ("MetadataPanelBGColour", juce::Colours::black),
                            juce::DocumentWindow::allButtons, true),
      closeCallback (std::move (onClose))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setContentNonOwned (metadataView, true);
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
