#pragma once

#include "QLJuce.h"

/** The colour picker that a colour chit opens: JUCE's selector with its default controls (alpha,
    colour preview, sliders, colour space) and one table of 48 swatches that every picker of the
    process shares, so a swatch set in one picker shows in the next. The swatches are not
    stored. Owned by the call-out box that shows it. */
class QLColourSelector : public juce::ColourSelector
{
public:
    QLColourSelector();

    int getNumSwatches() const override;
    juce::Colour getSwatchColour (int index) const override;
    void setSwatchColour (int index, const juce::Colour& newColour) override;

    static constexpr int numSwatches = 48;

private:
    JUCE_DECLARE_NON_COPYABLE (QLColourSelector)
};
