#pragma once

#include "QLJuce.h"

class AutomatorHolder;

/**
    The document window of the metadata workflows: it shows the workflow panel (not owned: the
    application controller keeps both and reuses them) with a native title bar, at the bounds
    stored under its preference key (920 x 630 when none are stored). Closing only hides it.
*/
class QLAutomatorWindow : public juce::DocumentWindow
{
public:
    QLAutomatorWindow (AutomatorHolder& panel, const juce::String& boundsKey);
    ~QLAutomatorWindow() override = default;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLAutomatorWindow)
};
