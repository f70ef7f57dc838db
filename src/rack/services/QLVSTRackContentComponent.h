#pragma once

#include "QLJuce.h"

/** The content of the plug-in rack window: the rack's slots. Its commands go to the command
    target it is given (the main content), which forwards the rack's commands back to it. Owned
    by the main content; it is not one of the content's children. */
class QLVSTRackContentComponent : public juce::Component
{
public:
    QLVSTRackContentComponent (juce::Component* parentWindow, juce::ApplicationCommandTarget* commandTarget);

    juce::ApplicationCommandTarget* getCommandTarget() const noexcept  { return commandTarget; }
    juce::Component* getParentWindow() const noexcept  { return parentWindow; }

    void paint (juce::Graphics&) override;

private:
    juce::Component* parentWindow;
    juce::ApplicationCommandTarget* commandTarget;

    JUCE_DECLARE_NON_COPYABLE (QLVSTRackContentComponent)
};
