#pragma once

#include "QLJuce.h"

/** The header band of an action panel: its close and bypass buttons (component IDs "close" and
    "bypass"), both reported to the panel. Clicks elsewhere fall through to the panel. Owned by
    its ViewComponent. */
class ControllerButtons : public juce::Component
{
public:
    explicit ControllerButtons (juce::Button::Listener& listener);

    void resized() override;

    juce::DrawableButton closeButton, bypassButton;
};
