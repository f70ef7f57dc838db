/*
 * Pins down the built-in colour scheme that defaultCustomColoursXml() returns: its tag, the number
 * and order of its attributes, their opaque alpha, and that changes to one returned element do not
 * show in the next.
 */
#include "metadata/defaultcolours/DefaultCustomColours.h"

#include <gtest/gtest.h>

TEST (DefaultCustomColours, TheBuiltInSchemeHasItsTwentyFourColoursAsOpaqueArgbTexts)
{
    auto scheme = defaultCustomColoursXml();
    ASSERT_NE (scheme, nullptr);
    EXPECT_TRUE (scheme->hasTagName ("CustomColours"));
    ASSERT_EQ (scheme->getNumAttributes(), 24);
    EXPECT_EQ (scheme->getAttributeName (0), "ResultsOutlineColour");
    EXPECT_EQ (scheme->getAttributeName (23), "FilterBrowserOutlineColour");

    // The text is hexadecimal ARGB: "ffffb808" is alpha ff, then 255, 184 and 8.
    const juce::Colour selection ((juce::uint32) scheme->getStringAttribute ("ResultsSelectionColour").getHexValue32());
    EXPECT_EQ (selection, juce::Colour::fromRGB (255, 184, 8));

    for (int i = 0; i < scheme->getNumAttributes(); ++i)
        EXPECT_TRUE (scheme->getAttributeValue (i).startsWith ("ff")) << scheme->getAttributeName (i);

    // Parsed anew each time: a caller's changes stay its own.
    scheme->setAttribute ("ResultsSelectionColour", "00000000");
    EXPECT_EQ (defaultCustomColoursXml()->getStringAttribute ("ResultsSelectionColour"), "ffffb808");
}
