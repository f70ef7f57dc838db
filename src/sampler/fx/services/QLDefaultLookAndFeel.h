#pragma once

#include "QLJuce.h"

/** The look-and-feel that popup menus of the panels share (naming presets, recent folders):
    one instance for the whole run, created on first use and never null. Message thread only. */
class QLDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static QLDefaultLookAndFeel& getInstance();

private:
    QLDefaultLookAndFeel() = default;

    JUCE_DECLARE_NON_COPYABLE (QLDefaultLookAndFeel)
};
