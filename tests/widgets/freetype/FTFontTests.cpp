/*
 * Checks the FreeType font registry, the faces it creates, the JUCE typeface built on them and the
 * program's own fonts. A fixture test first registers font files from the system's font folder,
 * then asks the registry for a face by family, style and pixel size, or builds an FTFont that
 * looks the face up by the same three values. Drawing is judged by rendering into an image and
 * measuring the lit pixels, which are compared with the bounds the face reports. The tests count
 * registry entries from zero, so they rely on starting with an empty registry.
 */
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLFreeTypeFace.h"
#include "widgets/freetype/QLProgramFonts.h"
#include "widgets/labels/QLTextOutline.h"

#include "../WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
    // The font bytes must outlive the registry, as embedded program data does.
    const juce::MemoryBlock& systemFont (const char* name)
    {
        // Loaded once per name and kept until the program ends. A std::map does not move its
        // elements when it grows, so references and data pointers handed out earlier stay valid.
        static std::map<juce::String, juce::MemoryBlock> loaded;
        auto& bytes = loaded[name];
        // A file that is not installed leaves the block empty, which add turns into false, so the
        // test stops at its first assertion.
        if (bytes.getSize() == 0)
            juce::File ("/usr/share/fonts/truetype").getChildFile (name).loadFileAsData (bytes);
        return bytes;
    }

    const juce::MemoryBlock& dejaVuSans()  { return systemFont ("dejavu/DejaVuSans.ttf"); }

    struct FreeTypeFixture : ::testing::Test
    {
        // Declared before the registry so that JUCE is up before the registry is fetched and still
        // up when the fixture lets go of it.
        juce::ScopedJuceInitialiser_GUI gui;
        QLFreeType::Ptr freeType = QLFreeType::getInstance();

        bool add (const char* name)
        {
            const auto& data = systemFont (name);
            return data.getSize() > 0 && freeType->addFontData (data.getData(), (int) data.getSize());
        }

        std::unique_ptr<QLFreeTypeFace> face (const char* family, const char* style, int size)
        {
            // createFace hands over a raw pointer, which the caller owns from here on. An unknown
            // family or style gives null, so tests check the result before use.
            return std::unique_ptr<QLFreeTypeFace> (freeType->createFace (family, style, size));
        }

        /** Lit pixels' box of what the face draws at (x, y) into a 400 x 200 image. */
        juce::Rectangle<int> inkOf (QLFreeTypeFace& f, const juce::String& text, int x = 20, int y = 20, int maxWidth = 1000)
        {
            // The background is transparent, so alpha alone tells ink from blank, and even the
            // faintest antialiased edge counts.
            const auto image = widgettest::render (400, 200, [&] (juce::Graphics& g) { f.drawText (g, x, y, maxWidth, text, juce::Colours::white); });
            juce::Rectangle<int> box;
            bool any = false;
            for (int py = 0; py < image.getHeight(); ++py)
                for (int px = 0; px < image.getWidth(); ++px)
                    if (image.getPixelAt (px, py).getAlpha() > 0)
                    {
                        const juce::Rectangle<int> dot (px, py, 1, 1);
                        // The first lit pixel starts the box and later ones widen it. Pixels at
                        // (20, 20) and (29, 33) give a box 10 wide and 14 high, with its right
                        // edge at 30. A blank image gives an empty box.
                        box = any ? box.getUnion (dot) : dot;
                        any = true;
                    }
            return box;
        }
    };

    TEST_F (FreeTypeFixture, RegisteringTheSameDataTwiceAddsNothingAndNotAFontIsRefused)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        const int entries = freeType->getCacheManager().getNumEntries();
        EXPECT_EQ (entries, 1);
        // A repeated registration reports success, as the font is available; the unchanged entry
        // count is what shows that nothing was added.
        EXPECT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        EXPECT_EQ (freeType->getCacheManager().getNumEntries(), entries);

        const char notAFont[] = "not a font at all";
        EXPECT_FALSE (freeType->addFontData (notAFont, (int) sizeof (notAFont)));
        EXPECT_EQ (freeType->getCacheManager().getNumEntries(), entries);
    }

    TEST_F (FreeTypeFixture, BoldStylesFallBackToTheRestOfTheStyleAndOnlyTheOldestEntryServesAnyStyle)
    {
        ASSERT_TRUE (add ("noto/NotoMono-Regular.ttf"));
        ASSERT_TRUE (add ("dejavu/DejaVuSerif.ttf"));
        ASSERT_TRUE (add ("dejavu/DejaVuSerif-Italic.ttf"));
        auto& cache = freeType->getCacheManager();

        // No file with this style is registered. With Bold taken off, Italic remains, and that one
        // is known.
        auto* italic = cache.findFace ("DejaVu Serif", "Bold Italic");
        ASSERT_NE (italic, nullptr);
        EXPECT_EQ (italic->style, "Italic");

        // Noto Mono was registered first, so it serves any style of its family; DejaVu Serif
        // was not, so "Bold" of it (only Book and Italic are known) is not found.
        EXPECT_NE (cache.findFace ("Noto Mono", "Bold"), nullptr);
        EXPECT_EQ (cache.findFace ("DejaVu Serif", "Bold"), nullptr);
        EXPECT_EQ (face ("DejaVu Serif", "Bold", 12), nullptr);
        EXPECT_EQ (cache.findFace ("Nonesuch", "Regular"), nullptr);

        auto bold = face ("Noto Mono", "Bold", 12);
        ASSERT_NE (bold, nullptr);
        // The entry behind this face is the Regular file, yet the face keeps the boldness that was
        // asked for.
        EXPECT_TRUE (bold->isBold());
    }

    TEST_F (FreeTypeFixture, MetricsComeFromTheSmallBitmapsOfMAndG)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        for (int size : { 9, 12, 24 })
        {
            auto f = face ("DejaVu Sans", "Book", size);
            ASSERT_NE (f, nullptr);
            EXPECT_GT (f->getAscent(), size / 2) << size;
            EXPECT_LT (f->getDescent(), 0) << size;
            EXPECT_GT (f->getEmWidth(), 0) << size;
            // The descent is negative and the shift rounds down. With ascent 9 and descent -3 the
            // shift gives -2, so the line has 9 + 2 + 3 = 14 above and 1 + 2 + 3 = 6 below, 20 in
            // total.
            EXPECT_EQ (f->getLineAbove(), f->getAscent() - (f->getDescent() >> 1) + 3) << size;
            EXPECT_EQ (f->getLineBelow(), 1 - (f->getDescent() >> 1) - f->getDescent()) << size;
            EXPECT_EQ (f->getLineHeight(), f->getLineAbove() + f->getLineBelow()) << size;
            // setSize returns the size it replaces. It comes last in the loop because the checks
            // before it need the face at its first size.
            EXPECT_EQ (f->setSize (size + 1), size);
        }
    }

    TEST_F (FreeTypeFixture, BlankTextKeepsTheInitialBoundsAndUnmappedCharactersDoNotMoveThePen)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        auto f = face ("DejaVu Sans", "Book", 14);
        ASSERT_NE (f, nullptr);

        // Started at zero so that the extreme values below can only have come from the call.
        int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        // Blank text counts as success although no glyph has narrowed the bounds. Code that takes
        // xMax - xMin as a width must look for this case first, as INT_MIN - INT_MAX overflows.
        EXPECT_TRUE (f->getTextBounds ("   ", xMin, xMax, yMin, yMax));
        EXPECT_EQ (xMin, INT_MAX);
        EXPECT_EQ (yMin, INT_MAX);
        EXPECT_EQ (xMax, INT_MIN);
        EXPECT_EQ (yMax, INT_MIN);
        EXPECT_TRUE (widgettest::isBlank (widgettest::render (100, 50, [&] (juce::Graphics& g) { f->drawText (g, 5, 5, 90, "   ", juce::Colours::white); })));

        int a[4], b[4];
        f->getTextBounds ("ab", a[0], a[1], a[2], a[3]);
        // The character between a and b comes from the last private use plane and has no glyph in
        // this font. Equal bounds show that it adds neither ink nor space.
        f->getTextBounds (juce::String ("a") + juce::String::charToString ((juce::juce_wchar) 0x10fffd) + "b", b[0], b[1], b[2], b[3]);
        EXPECT_EQ (std::vector<int> (a, a + 4), std::vector<int> (b, b + 4));
        EXPECT_EQ (inkOf (*f, "ab"), inkOf (*f, juce::String ("a") + juce::String::charToString ((juce::juce_wchar) 0x10fffd) + "b"));
    }

    TEST_F (FreeTypeFixture, TextIsDrawnFromTheTopLeftOfItsInkAndStopsBeforeTheGlyphPastMaxWidth)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        auto f = face ("DejaVu Sans", "Book", 14);
        ASSERT_NE (f, nullptr);

        const auto whole = inkOf (*f, "HHHHHHHH");
        EXPECT_NEAR (whole.getX(), 20, 1);
        EXPECT_NEAR (whole.getY(), 20, 1);

        int xMin, xMax, yMin, yMax;
        f->getTextBounds ("H", xMin, xMax, yMin, yMax);
        int advance, unused;
        // The second argument receives xMax, so this is the right edge of two letters. Taking off
        // the right edge of one leaves the pen's step: 20 - 9 would give 11. The other three
        // results are thrown away.
        f->getTextBounds ("HH", unused, advance, unused, unused);
        advance -= xMax;

        // The limit is x + maxWidth counted in the face's own image from the first glyph's
        // ink; at x 0 that is maxWidth from the left of the ink.
        const int maxWidth = 3 * advance + advance / 2;
        // The limit of three and a half steps falls inside the fourth letter: with a step of 11 it
        // is 38, while the fourth letter starts around 33 and ends beyond 38.
        const auto cut = inkOf (*f, "HHHHHHHH", 0, 20, maxWidth);
        EXPECT_LT (cut.getWidth(), whole.getWidth());
        EXPECT_LE (cut.getRight(), maxWidth + 1);
        // Ink ending more than a whole step before the limit would mean that a letter which still
        // fitted was left out.
        EXPECT_GT (cut.getRight(), maxWidth - advance - 1);
        EXPECT_EQ (inkOf (*f, "HHH", 0, 20), cut);   // three whole glyphs, the fourth would cross
    }

    TEST_F (FreeTypeFixture, DeepDescendersAndFurtherLinesStayWholeInsideTheImage)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        auto f = face ("DejaVu Sans", "Book", 48);
        ASSERT_NE (f, nullptr);

        int xMin, xMax, yMin, yMax;
        f->getTextBounds ("Hg", xMin, xMax, yMin, yMax);
        // Without so deep a descender the check below would pass even if the image were too short
        // for it.
        ASSERT_LT (yMin, -5);   // a descender deeper than the 5 spare rows
        const auto ink = inkOf (*f, "Hg", 20, 20);
        // Bounds count upwards from the baseline, so yMin is negative and yMax - yMin is the full
        // ink height. With yMax 35 and yMin -10 the ink runs from row 20 to 65.
        EXPECT_NEAR (ink.getBottom(), 20 + (yMax - yMin), 1);

        const auto one = inkOf (*f, "H", 20, 20);
        const auto two = inkOf (*f, "H\nH", 20, 20);
        EXPECT_EQ (two.getX(), one.getX());                                        // both lines start at x
        EXPECT_EQ (two.getWidth(), one.getWidth());
        EXPECT_NEAR (two.getBottom(), one.getBottom() + f->getLineHeight(), 1);    // a whole second line
    }

    TEST_F (FreeTypeFixture, TheTypefaceDrawsThroughAJuceFontAtTheFacesPixelSize)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        auto font = FTFont::makeFont ("DejaVu Sans", "Book", 14.0f);
        EXPECT_GT (font.getStringWidthFloat ("00:00"), 10.0f);
        EXPECT_EQ (font.getStringWidthFloat ("00:00"), font.getStringWidthFloat ("11:11"));   // tabular digits

        const auto image = widgettest::render (60, 20, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText ("Hg", 0, 0, 60, 20, juce::Justification::centred);
        });
        // The threshold passes over faint edges, so the count stands for solid strokes.
        EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128; }), 10);

        // The outline of "H" at JUCE's default height is as tall as FreeType's own bitmap.
        auto f = face ("DejaVu Sans", "Book", 14);
        int xMin, xMax, yMin, yMax;
        f->getTextBounds ("H", xMin, xMax, yMin, yMax);
        const auto path = createTextPath (font.getTypefacePtr(), "H");
        EXPECT_GE (path.getBounds().getX(), 0.0f);   // the glyphs' box (with the left bearing) starts at 0
        EXPECT_LT (path.getBounds().getX(), 2.0f);
        EXPECT_NEAR (path.getBounds().getY(), 0.0f, 0.5f);   // the box includes the blank area above the cap
        EXPECT_NEAR (path.getBounds().getHeight() - path.getBounds().getY(), (float) (yMax - yMin), 1.5f);
    }

    // JUCE caches drawn glyphs by the font's name, style and height: a face at another pixel
    // size, drawn at the same height, still shows its own glyphs.
    TEST_F (FreeTypeFixture, TheFaceAtTwoPixelSizesDrawsItsOwnGlyphsAtOneHeight)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        const auto inkHeight = [] (const juce::Font& font)
        {
            const auto image = widgettest::render (40, 40, [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (font);
                g.drawText ("H", 0, 0, 40, 40, juce::Justification::centred);
            });
            // Both rows are inclusive, hence the 1 added at the end: ink from row 12 to row 21 is
            // 10 high.
            int top = INT_MAX, bottom = INT_MIN;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 128)
                        top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
            return bottom - top + 1;
        };
        // Both fonts get the same name, style and height, so the pixel size given to FTFont is the
        // one thing that sets them apart.
        const auto small = juce::Font (juce::Typeface::Ptr (new FTFont ("DejaVu Sans", "Book", 10))).withHeight (20.0f);
        const auto large = juce::Font (juce::Typeface::Ptr (new FTFont ("DejaVu Sans", "Book", 20))).withHeight (20.0f);
        const int smallInk = inkHeight (small);
        const int largeInk = inkHeight (large);
        // A shared cache entry would make both heights equal. The pixel sizes differ by a factor
        // of two, and asking for more than one and a half leaves room for rounding to whole
        // pixels: 8 rows for the small one call for at least 13.
        EXPECT_GT (largeInk, smallInk + smallInk / 2) << "the larger face drew the smaller one's cached glyph";
        EXPECT_TRUE (large.isBold() == small.isBold() && ! large.isBold());
        EXPECT_EQ (large.getTypefaceName(), "DejaVu Sans");
    }

    TEST_F (FreeTypeFixture, KerningPairsComeFromTheFacesTableInOutlineUnits)
    {
        ASSERT_TRUE (add ("dejavu/DejaVuSans.ttf"));
        // The reference count lives in the object itself, so the font below can take a second
        // counted pointer from the raw one and share ownership.
        juce::ReferenceCountedObjectPtr<FTFont> typeface (new FTFont ("DejaVu Sans", "Book", 14));
        ASSERT_TRUE (typeface->hasFace());
        EXPECT_GT (typeface->getNumCharacters(), 1000);

        // Has to be the size the typeface was made with, because default kerning is scaled to the
        // face's size and rounded to its pixels.
        auto f = face ("DejaVu Sans", "Book", 14);
        FT_Face ft = f->getFace();
        ASSERT_NE (ft, nullptr);
        // A font can keep its kerning elsewhere, where FT_Get_Kerning does not look; the count of
        // kerned pairs below would then stay at zero.
        if (! FT_HAS_KERNING (ft))
            GTEST_SKIP() << "this DejaVu Sans has no kerning table";

        EXPECT_GT (typeface->getNumKerningPairs(), 0);
        // Every pair of letters and digits kerns in the typeface exactly as FreeType kerns it,
        // and some of them do.
        juce::Font font (juce::Typeface::Ptr (typeface.get()));
        int kerned = 0;
        for (juce::juce_wchar a = '0'; a <= 'z'; ++a)
            for (juce::juce_wchar b = '0'; b <= 'z'; ++b)
            {
                FT_Vector kern {};
                ASSERT_EQ (FT_Get_Kerning (ft, FT_Get_Char_Index (ft, a), FT_Get_Char_Index (ft, b), FT_KERNING_DEFAULT, &kern), 0);
                const auto l = juce::String::charToString (a), r = juce::String::charToString (b);
                // The width of the pair less the widths of its two characters leaves the kerning
                // alone.
                const float pair = font.getStringWidthFloat (l + r) - font.getStringWidthFloat (l) - font.getStringWidthFloat (r);
                // FreeType gives kern.x in 64ths of a pixel, and 14 pixels are 896 of them, so the
                // quotient is a fraction of the font's height. One pixel tighter is -64, or -1/14
                // of the height.
                ASSERT_NEAR (pair, (float) kern.x / 896.0f * font.getHeight(), 0.01f) << l << r;
                kerned += kern.x != 0 ? 1 : 0;
            }
        // Zero kerning on both sides would satisfy the loop throughout, so at least one pair has
        // to differ from zero.
        EXPECT_GT (kerned, 0);
    }

    TEST_F (FreeTypeFixture, AMissingFaceGivesAnEmptyTypefaceThatDrawsNothing)
    {
        EXPECT_EQ (face ("Nonesuch", "Regular", 12), nullptr);
        // The constructor does not fail on an unknown family. It leaves a typeface without a face,
        // and the calls below must cope with that by returning false or a neutral value.
        juce::ReferenceCountedObjectPtr<FTFont> empty (new FTFont ("Nonesuch", "Regular", 12));
        EXPECT_FALSE (empty->hasFace());
        EXPECT_FALSE (empty->loadGlyphIfPossible ('A'));
        EXPECT_EQ (empty->getHeightToPointsFactor(), 1.0f);
        int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        EXPECT_FALSE (empty->getTextBounds ("A", xMin, xMax, yMin, yMax));
        // The false result alone would not rule out stray marks, so the image is checked for being
        // blank as well.
        const auto image = widgettest::render (40, 20, [&] (juce::Graphics& g) { EXPECT_FALSE (empty->drawText (g, 0, 0, 40, "A", juce::Colours::white)); });
        EXPECT_TRUE (widgettest::isBlank (image));
    }

    TEST_F (FreeTypeFixture, StandInFacesAreFoundUnderTheProgramsOwnNamesUpright)
    {
        ASSERT_TRUE (QLProgramFonts::registerOneSlot());
        ASSERT_TRUE (QLProgramFonts::registerOneSlot());   // known: no-op
        ASSERT_TRUE (QLProgramFonts::registerTinyFont());
        EXPECT_TRUE (freeType->hasFace ("OneSlot", "Regular"));
        EXPECT_TRUE (freeType->hasFace ("Volter (Goldfish)", "Regular"));
        // Three registrations leave two entries, as the repeated one added nothing.
        EXPECT_EQ (freeType->getCacheManager().getNumEntries(), 2);
        EXPECT_GT (FTFont::makeFont ("OneSlot", "Regular", 12.0f).getStringWidthFloat ("00:00"), 10.0f);

        // The tiny label as the record button draws it: white ink on the black context colour.
        const auto image = widgettest::render (20, 20, [] (juce::Graphics& g) { QLFreeType::drawTinyText (g, "REC"); });
        EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 200; }), 10);
    }

    TEST_F (FreeTypeFixture, ATinyFaceThatCannotBeRegisteredIsReportedAndTheDefaultFontDrawsTheLabel)
    {
        ASSERT_FALSE (freeType->hasFace ("Volter (Goldfish)", "Regular"));
        const char notAFont[] = "these bytes are no font";
        // Giving a family and style by hand does not get bad data accepted: the bytes still have
        // to open as a font, and a refusal leaves no entry under that name.
        EXPECT_FALSE (freeType->addFontData (notAFont, (int) sizeof (notAFont), "Volter (Goldfish)", "Regular"));
        EXPECT_FALSE (freeType->hasFace ("Volter (Goldfish)", "Regular"));

        // Has to be in place before the outline is asked for, since the report is written during
        // that call.
        qltest::LogCapture log;
        const auto outline = QLProgramFonts::tinyTextOutline ("SEND", 7.0f, 11.0f);
        // The failure is logged as an assertion and execution goes on, so the caller still gets an
        // outline with real width.
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
        EXPECT_FALSE (outline.isEmpty());
        EXPECT_GT (outline.getBounds().getWidth(), 10.0f);
    }

    TEST (ProgramFonts, TheHeadingTypefaceIsTheBoldFaceCompiledIntoTheProgram)
    {
        // Runs outside the fixture, with no font registered by the test beforehand.
        const auto heading = QLProgramFonts::headingFont (26.0f);
        EXPECT_FLOAT_EQ (heading.getHeight(), 26.0f);
        ASSERT_NE (heading.getTypefacePtr(), nullptr);
        EXPECT_EQ (heading.getTypefacePtr()->getName(), "DejaVu Sans");
        EXPECT_EQ (heading.getTypefacePtr()->getStyle(), "Bold");
        // Seven letters measuring more than 60 show that real glyphs are behind the name, as a
        // typeface without any would have no width.
        EXPECT_GT (heading.getStringWidthFloat ("ACTIONS"), 60.0f);
    }
}
