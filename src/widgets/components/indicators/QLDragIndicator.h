#pragma once

#include "QLJuce.h"

/** The yellow bar shown where a dragged item would be dropped: 100 x 12, always on top, and
    transparent to the mouse so the drop target keeps receiving the drag. Owned by the list that
    shows it. */
class QLDragIndicator : public juce::Component
{
public:
    QLDragIndicator()
    {
        setSize (100, 12);
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour (0xffffff00)); }

private:
    JUCE_DECLARE_NON_COPYABLE (QLDragIndicator)
};
