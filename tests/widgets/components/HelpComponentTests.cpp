/*
 * Checks the help text twice: as data, by splitting its attributed string into lines, and as
 * drawn, by rendering the component to an image and counting pixels. The drawing test compares two
 * widths, so it depends on proportions and not on exact glyph positions.
 */
#include "../WidgetTestSupport.h"

#include "widgets/components/HelpComponent.h"

TEST (HelpComponent, HoldsEighteenModifierLinesEachEndingWithACarriageReturn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HelpComponent help;
    const auto& text = help.getText();
    const auto all = text.getText();

    juce::StringArray lines;
    lines.addTokens (all, "\r", "");
    // The text ends with the separator, so splitting leaves an empty last token that must go
    // before the count. False keeps lines made of spaces alone.
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), 18);
    EXPECT_TRUE (all.endsWith ("\r"));
    EXPECT_EQ (all.indexOfChar ('\n'), -1);
    EXPECT_EQ (lines[0], ":nv remove vowels except at the start of words");
    EXPECT_EQ (lines[6], ":ss<str> substitute all spaces with str (don't type the < or >)");
    EXPECT_EQ (lines[11], ":ri<n> use only right n characters. If n is negative then use all but left -n characters");
    EXPECT_EQ (lines[16], ":i<n> (min length) pad part with '0' to a length of n");
    EXPECT_EQ (lines[17], ":x<n> (max length) trim end of string");

    ASSERT_EQ (text.getNumAttributes(), 1);
    EXPECT_EQ (text.getAttribute (0).colour, juce::Colour (0xff868686));
    EXPECT_EQ (text.getWordWrap(), juce::AttributedString::byWord);
}

TEST (HelpComponent, DrawsItsLinesInGreyWrappingLongOnes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HelpComponent help;

    // Counts pixel rows with any ink; the break leaves a row at its first inked pixel, so no row
    // counts twice.
    auto inkRows = [] (const juce::Image& image)
    {
        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0) { ++rows; break; }
        return rows;
    };

    help.setSize (400, 325);
    const auto wide = help.createComponentSnapshot (help.getLocalBounds(), true, 1.0f);
    // The text is grey everywhere it is fully covered.
    EXPECT_GT (widgettest::countPixels (wide, [] (juce::Colour c) { return c == juce::Colour (0xff868686); }), 100);
    // Glyph edges are partly transparent, so just the fully opaque pixels are held to the exact
    // grey.
    EXPECT_EQ (widgettest::countPixels (wide, [] (juce::Colour c)
               { return c.getAlpha() == 255 && c != juce::Colour (0xff868686); }), 0);

    // Narrower, the long lines wrap at words and take more rows of the same height.
    help.setSize (150, 1000);
    const auto narrow = help.createComponentSnapshot (help.getLocalBounds(), true, 1.0f);
    EXPECT_GT (inkRows (narrow), inkRows (wide) + 20);
}
