/*
 * Checks the sampler's shared fonts, which are built from font files compiled into the program and
 * registered with a FreeType face cache. The cache finds a face by family and style name, and the
 * fonts object registers its faces when it is made, so the tests fetch that object before they
 * query the cache. Glyph outlines and advances are used to prove which monospaced face is really
 * in use.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
// Null when the font's typeface is not an FTFont, for example a system fallback. The pointer does
// not own the face, so use it only while the font is alive.
FTFont* ftFace (const juce::Font& font)
{
    return dynamic_cast<FTFont*> (font.getTypefacePtr().get());
}

TEST (QLSamplerFonts, BuildsItsFontsFromTheCompiledInFaces)
{
    auto fonts = QLSamplerFonts::getInstance();
    EXPECT_EQ (fonts.get(), QLSamplerFonts::getInstance().get());

    struct Case { const juce::Font* font; const char* family; int size; };
    // The size here is the pixel size the face was opened at, which is separate from the JUCE font
    // height checked below.
    const Case cases[] = { { &fonts->ralewayBold, "Raleway", 12 }, { &fonts->oswaldDemiBold, "Oswald", 15 },
                           { &fonts->robotoRegular, "Roboto", 12 }, { &fonts->barlowSemiBold, "Barlow", 12 } };
    for (const auto& c : cases)
    {
        auto* face = ftFace (*c.font);
        ASSERT_NE (face, nullptr) << c.family;
        EXPECT_TRUE (face->hasFace()) << c.family;
        EXPECT_EQ (face->getName(), c.family);
        // The face at that pixel size, which a font of JUCE's default height shows as it is:
        // a user's withHeight (13) shows it at 13/14 of that size.
        EXPECT_EQ (face->getSize(), c.size) << c.family;
        EXPECT_EQ (c.font->getHeight(), 14.0f) << c.family;
    }
    EXPECT_EQ (fonts->ralewayBoldTypeface.getTypefaceName(), "Raleway");
    EXPECT_EQ (fonts->monoTypeface.getTypefaceName(), "Droid Sans Mono");

    // The effect panels' two faces are there whichever widget comes first.
    auto registry = QLFreeType::getInstance();
    // No effect panel exists here: fetching the fonts above was enough to register both faces.
    EXPECT_TRUE (registry->getCacheManager().isRegistered ("Oswald Regular", "Regular"));
    EXPECT_TRUE (registry->getCacheManager().isRegistered ("Volter (Goldfish)", "Regular"));
}

TEST (QLSamplerFonts, TheMonospacedFaceIsDroidSansMonosOwn)
{
    // Its zero is an open oval: two contours, where the dotted zero of the DejaVu face that once
    // stood in for it has three.
    auto typeface = QLSamplerFonts::getInstance()->monoTypeface.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // A digit and a narrow letter, so that equal advances mean something. JUCE returns one more
    // offset than glyphs: offsets[1] is where "i" starts and offsets[2] is where the text ends.
    typeface->getGlyphPositions ("0i", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 2);
    juce::Path zero;
    ASSERT_TRUE (typeface->getOutlineForGlyph (glyphs[0], zero));
    int contours = 0;
    // Each contour opens with one new sub-path, so counting these counts the contours.
    for (juce::Path::Iterator it (zero); it.next();)
        contours += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    EXPECT_EQ (contours, 2);
    EXPECT_GT (offsets[1], 0.0f);
    EXPECT_FLOAT_EQ (offsets[2] - offsets[1], offsets[1]);   // monospaced
}

TEST (QLSamplerFonts, BarlowIsFoundUnderItsTypographicNamesAndAFileRegisteredTwiceIsListedOnce)
{
    auto fonts = QLSamplerFonts::getInstance();
    auto& cache = QLFreeType::getInstance()->getCacheManager();
    EXPECT_TRUE (cache.isRegistered ("Barlow", "SemiBold"));
    EXPECT_FALSE (cache.isRegistered ("Barlow SemiBold", "Regular"));
    auto* barlow = cache.findFace ("Barlow", "SemiBold");
    ASSERT_NE (barlow, nullptr);
    EXPECT_EQ (barlow->faceStyle, "SemiBold");

    // Taken after the fonts have registered Barlow, so both calls below repeat an existing entry.
    // They still report success, and the count must not move.
    const auto before = cache.getNumEntries();
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::barlowSemiBold);
    EXPECT_TRUE (QLSamplerFonts::registerFontFile (data.bytes, data.size, __LINE__));
    EXPECT_TRUE (QLSamplerFonts::registerFontFile (data.bytes, data.size, __LINE__));
    EXPECT_EQ (cache.getNumEntries(), before);
}

TEST (QLSamplerFonts, DataFreeTypeCannotOpenIsAnAssertionAndLeavesTheFaceEmpty)
{
    // Has to exist before the call, or the assertion it logs would be missed.
    qltest::LogCapture log;
    static const char junk[] = "not a font file at all";
    EXPECT_FALSE (QLSamplerFonts::registerFontFile (junk, (int) sizeof (junk), __LINE__));
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    EXPECT_TRUE (log.contains ("A sampler font could not be registered"));

    // An unknown family still constructs, so callers have to ask hasFace before they rely on the
    // face.
    FTFont missing ("Not A Family", "Regular", 12);
    EXPECT_FALSE (missing.hasFace());
}
}
