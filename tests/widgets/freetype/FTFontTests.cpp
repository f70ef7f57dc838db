#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

#include <gtest/gtest.h>

namespace
{
    // The font bytes must outlive the registry, as embedded program data does.
    const juce::MemoryBlock& dejaVuSans()
    {
        static juce::MemoryBlock bytes = []
        {
            juce::MemoryBlock b;
            juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").loadFileAsData (b);
            return b;
        }();
        return bytes;
    }

    struct FreeTypeFixture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLFreeType::Ptr freeType = QLFreeType::getInstance();
    };

    TEST_F (FreeTypeFixture, AFontRegisteredFromMemoryDrawsThroughAJuceFont)
    {
        ASSERT_GT (dejaVuSans().getSize(), 0u);
        ASSERT_TRUE (freeType->addFontData (dejaVuSans().getData(), (int) dejaVuSans().getSize()));
        EXPECT_TRUE (freeType->addFontData (dejaVuSans().getData(), (int) dejaVuSans().getSize()));   // known face: no-op

        auto font = FTFont::makeFont ("DejaVu Sans", "Book", 14.0f);
        EXPECT_GT (font.getStringWidthFloat ("00:00"), 10.0f);
        EXPECT_EQ (font.getStringWidthFloat ("00:00"), font.getStringWidthFloat ("11:11"));   // tabular digits

        juce::Image image (juce::Image::ARGB, 60, 20, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText ("Hg", 0, 0, 60, 20, juce::Justification::centred);
        }
        int lit = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT (lit, 10);
    }

    TEST_F (FreeTypeFixture, LookupFallsBackFromBoldStylesAndToTheFamilysFirstFace)
    {
        freeType->addFontData (dejaVuSans().getData(), (int) dejaVuSans().getSize());
        EXPECT_NE (freeType->findTypeface ("DejaVu Sans", "Book"), nullptr);
        EXPECT_NE (freeType->findTypeface ("DejaVu Sans", "Bold Book"), nullptr);
        EXPECT_NE (freeType->findTypeface ("DejaVu Sans", "Condensed"), nullptr);
        EXPECT_EQ (freeType->findTypeface ("Nonesuch", "Book"), nullptr);
    }

    TEST_F (FreeTypeFixture, AnUnknownFamilyGivesAnEmptyTypefaceAndNotFontDataIsRefused)
    {
        const char notAFont[] = "not a font at all";
        EXPECT_FALSE (freeType->addFontData (notAFont, (int) sizeof (notAFont)));

        FTFont empty ("Nonesuch", "Regular", 12);
        EXPECT_FALSE (empty.hasFace());
        EXPECT_FALSE (empty.loadGlyphIfPossible ('A'));
    }

    TEST_F (FreeTypeFixture, AStandInFaceIsFoundUnderTheProgramsOwnNames)
    {
        ASSERT_TRUE (QLProgramFonts::registerOneSlot());
        ASSERT_TRUE (QLProgramFonts::registerOneSlot());   // known: no-op
        EXPECT_NE (freeType->findTypeface ("OneSlot", "Regular"), nullptr);
        EXPECT_GT (FTFont::makeFont ("OneSlot", "Regular", 12.0f).getStringWidthFloat ("00:00"), 10.0f);

        // A family registered earlier still falls back to its own first face.
        freeType->addFontData (dejaVuSans().getData(), (int) dejaVuSans().getSize());
        EXPECT_NE (freeType->findTypeface ("DejaVu Sans", "Condensed"), nullptr);
        EXPECT_EQ (freeType->findTypeface ("OneSlot", "Bold"), freeType->findTypeface ("OneSlot", "Regular"));
    }
}
