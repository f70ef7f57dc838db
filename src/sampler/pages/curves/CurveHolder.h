#pragma once

#include "CurveDrawer.h"

/** One velocity curve in the velocity-curve menu: a small drawing of the curve at the item's
    right edge, and a tick when it is the current curve. */
class CurveHolder : public juce::PopupMenu::CustomComponent
{
public:
    CurveHolder (QLCurveSpliner::Ptr spliner, bool unused);

    CurveDrawer drawer;
    bool isCurrent = false;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CurveHolder)
};
