/*
 * Builds the shared set of interface fonts from data embedded in the program. Construction makes
 * two JUCE fonts straight from their bytes, registers six faces with the FreeType cache, and then
 * makes four fonts by family, style and height. The instance pointer holds no reference of its
 * own: the object dies with its last Ptr, and the next getInstance() builds a new one.
 */
#include "sampler/pages/services/QLSamplerFonts.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
    juce::CriticalSection samplerFontsLock;
    QLSamplerFonts* samplerFontsInstance = nullptr;

    juce::Font samplerTypefaceFont (QLEmbeddedFonts::Face face)
    {
        const auto data = QLEmbeddedFonts::get (face);
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.bytes, (size_t) data.size))
            return juce::Font (typeface);
        // Data that gives no typeface falls back to JUCE's default font, so callers still get
        // something to draw with.
        return {};
    }
}

QLSamplerFonts::Ptr QLSamplerFonts::getInstance()
{
    const juce::ScopedLock sl (samplerFontsLock);
    if (samplerFontsInstance == nullptr)
        samplerFontsInstance = new QLSamplerFonts();
    // The reference is taken while the lock is still held.
    return Ptr (samplerFontsInstance);
}

bool QLSamplerFonts::registerFontFile (const void* data, int size, int line)
{
    if (QLFreeType::getInstance()->getCacheManager().addFontFile (data, size))
        return true;

    juce::Logger::writeToLog ("A sampler font could not be registered (" + juce::String (__FILE__) + ":" + juce::String (line) + ")");
    jassertfalse;
    return false;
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
        // The result is ignored on purpose of the loop: a face that fails is logged and the
        // remaining ones are still registered.
        registerFontFile (data.bytes, data.size, __LINE__);
    }

    ralewayBold = FTFont::makeFont ("Raleway", "Bold", 12.0f);
    oswaldDemiBold = FTFont::makeFont ("Oswald", "DemiBold", 15.0f);
    robotoRegular = FTFont::makeFont ("Roboto", "Regular", 12.0f);
    barlowSemiBold = FTFont::makeFont ("Barlow", "SemiBold", 12.0f);
}

QLSamplerFonts::~QLSamplerFonts()
{
    const juce::ScopedLock sl (samplerFontsLock);
    if (samplerFontsInstance == this)
        samplerFontsInstance = nullptr;
}
