#pragma once

#include "QLJuce.h"

/** The triangle of a pre-filter row: pointing right while the row is closed, down while it is
    open; a click toggles it. Owned by its QLFilteredSearchRow. */
class DisclosureButton : public juce::Button
{
public:
    DisclosureButton();

protected:
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DisclosureButton)
};
