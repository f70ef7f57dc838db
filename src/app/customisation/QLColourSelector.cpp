/*
 * Overrides the swatch functions of JUCE's selector so that every picker reads and writes one
 * static array. The base class asks for the count and the colours when it shows its swatches, and
 * reports a changed swatch through setSwatchColour().
 */
#include "app/customisation/QLColourSelector.h"

#include <array>

namespace
{
/** The shared swatches: greys, then dark, full and light hues, twelve to a row. Only the
    message thread uses them. */
std::array<juce::uint32, QLColourSelector::numSwatches>& qlSharedSwatches()
{
    // Four rows of twelve make up numSwatches; changes last until the process ends.
    static std::array<juce::uint32, QLColourSelector::numSwatches> swatches {
        0xFF000000, 0xFF191919, 0xFF333333, 0xFF4C4C4C, 0xFF666666, 0xFF7F7F7F, 0xFF808080, 0xFF999999, 0xFFB3B3B3, 0xFFCCCCCC, 0xFFE6E6E6, 0xFFFFFFFF,
        0xFF800000, 0xFF804000, 0xFF808000, 0xFF408000, 0xFF008000, 0xFF008040, 0xFF008080, 0xFF004080, 0xFF000080, 0xFF400080, 0xFF800080, 0xFF800040,
        0xFFFF0000, 0xFFFF8000, 0xFFFFFF00, 0xFF80FF00, 0xFF00FF00, 0xFF00FF80, 0xFF00FFFF, 0xFF0080FF, 0xFF0000FF, 0xFF8000FF, 0xFFFF00FF, 0xFFFF0080,
        0xFFFF6666, 0xFFFFCC66, 0xFFFFFF66, 0xFFCCFF66, 0xFF66FF66, 0xFF66FFCC, 0xFF66FFFF, 0xFF66CCFF, 0xFF6666FF, 0xFFCC66FF, 0xFFFF66FF, 0xFFFF6FCF,
    };
    return swatches;
}
}

QLColourSelector::QLColourSelector() = default;

int QLColourSelector::getNumSwatches() const
{
    return numSwatches;
}

juce::Colour QLColourSelector::getSwatchColour (int index) const
{
    jassert (juce::isPositiveAndBelow (index, numSwatches));
    // The range is tested again because jassert does nothing in release builds; a bad index gives
    // transparent black.
    return juce::isPositiveAndBelow (index, numSwatches) ? juce::Colour (qlSharedSwatches()[(size_t) index]) : juce::Colour();
}

void QLColourSelector::setSwatchColour (int index, const juce::Colour& newColour)
{
    jassert (juce::isPositiveAndBelow (index, numSwatches));
    // A bad index is ignored here.
    if (juce::isPositiveAndBelow (index, numSwatches))
        qlSharedSwatches()[(size_t) index] = newColour.getARGB();
}
