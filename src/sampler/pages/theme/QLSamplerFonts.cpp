/*
 * Builds the sampler's fonts from embedded data and shares them through one counted object. The
 * constructor makes JUCE typefaces straight from the bytes, registers the font files with the
 * FreeType cache, and then creates the FTFont faces by name, which is why registration comes
 * first. References held by callers keep the object alive; when the last one goes, the destructor
 * clears the shared pointer and a later getInstance builds a new object.
 */
#include "sampler/pages/theme/QLSamplerFonts.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
    juce::CriticalSection samplerFontsLock;
    // Holds no reference of its own, and is read and written under samplerFontsLock.
    QLSamplerFonts* samplerFontsInstance = nullptr;

    juce::Font samplerTypefaceFont (QLEmbeddedFonts::Face face)
    {
        const auto data = QLEmbeddedFonts::get (face);
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.bytes, (size_t) data.size))
            return juce::Font (typeface);
        // Without a typeface the result is JUCE's default font, so text still draws.
        return {};
    }
}

QLSamplerFonts::Ptr QLSamplerFonts::getInstance()
{
    const juce::ScopedLock sl (samplerFontsLock);
    // Creating the object inside the lock keeps two first callers from building one each.
    if (samplerFontsInstance == nullptr)
        samplerFontsInstance = new QLSamplerFonts();
    return Ptr (samplerFontsInstance);
}

bool QLSamplerFonts::registerFontFile (const void* data, int size, int line)
{
    if (QLFreeType::getInstance()->getCacheManager().addFontFile (data, size))
        return true;

    // The assertion stops only debug builds; a release build logs the failure and carries on with
    // false.
    juce::Logger::writeToLog ("A sampler font could not be registered (" + juce::String (__FILE__) + ":" + juce::String (line) + ")");
    jassertfalse;
    return false;
}

juce::Font QLSamplerFonts::lookRaleway (juce::Component& component, float askedHeight, float usedHeight)
{
    // The asked height serves the lookup only; the font returned is set to usedHeight on either
    // path.
    const auto face = component.getLookAndFeel().getTypefaceForFont (juce::Font ("raleway", askedHeight, juce::Font::plain));
    if (face != nullptr && face->getName().isNotEmpty())
        return juce::Font (face).withHeight (usedHeight);
    return getInstance()->ralewayBold.withHeight (usedHeight);
}

QLSamplerFonts::QLSamplerFonts()
    : freeType (QLFreeType::getInstance())
{
    ralewayBoldTypeface = samplerTypefaceFont (QLEmbeddedFonts::ralewayBold);
    monoTypeface = samplerTypefaceFont (QLEmbeddedFonts::droidSansMono);

    using F = QLEmbeddedFonts::Face;
    for (auto face : { F::ralewayBold, F::oswaldDemiBold, F::robotoRegular, F::barlowSemiBold,
                       F::oswaldRegular, F::volterGoldfish })
    {
        const auto data = QLEmbeddedFonts::get (face);
        registerFontFile (data.bytes, data.size, __LINE__);
    }

    // Typefaces of the face at these pixel sizes (a font of JUCE's default height 14 shows the
    // face at that size): the users scale them with withHeight, so "Raleway Bold at height 13"
    // is the 12-pixel face at 13/14 of its size, the size the sampler's fixed captions fit.
    const auto faceFont = [] (const char* family, const char* style, int size)
    {
        return juce::Font (juce::Typeface::Ptr (new FTFont (family, style, size)));
    };
    ralewayBold = faceFont ("Raleway", "Bold", 12);
    oswaldDemiBold = faceFont ("Oswald", "DemiBold", 15);
    robotoRegular = faceFont ("Roboto", "Regular", 12);
    barlowSemiBold = faceFont ("Barlow", "SemiBold", 12);
}

QLSamplerFonts::~QLSamplerFonts()
{
    const juce::ScopedLock sl (samplerFontsLock);
    if (samplerFontsInstance == this)
        samplerFontsInstance = nullptr;
}
