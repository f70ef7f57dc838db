/*
 * Forwards registration, lookup and face creation to one cache manager, which the registry holds
 * by counted reference. The registry lives only as long as somebody holds a Ptr to it; after the
 * last one goes, the next getInstance starts again with no fonts, so a lasting reference has to
 * exist before fonts are registered.
 */
#include "widgets/freetype/QLFreeType.h"

#include "widgets/freetype/QLFreeTypeFace.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace
{
    QLFreeType* freeTypeInstance = nullptr;
}

QLFreeType::Ptr QLFreeType::getInstance()
{
    if (freeTypeInstance == nullptr)
        freeTypeInstance = new QLFreeType();
    return Ptr (freeTypeInstance);
}

QLFreeType::QLFreeType()
    : cacheManager (new QLFreeTypeCacheManager())
{
}

QLFreeType::~QLFreeType()
{
    // Without this, getInstance would hand out a pointer to the deleted registry.
    if (freeTypeInstance == this)
        freeTypeInstance = nullptr;
}

bool QLFreeType::addFontData (const void* data, int size)
{
    jassert (data != nullptr && size > 0);
    return cacheManager->addFontFile (data, size);
}

bool QLFreeType::addFontData (const void* data, int size, const juce::String& family, const juce::String& style)
{
    jassert (data != nullptr && size > 0);
    return cacheManager->addFontFile (data, size, family, style);
}

bool QLFreeType::hasFace (const juce::String& family, const juce::String& style) const
{
    return cacheManager->isRegistered (family, style);
}

QLFreeTypeFace* QLFreeType::createFace (const juce::String& family, const juce::String& style, int size)
{
    return cacheManager->createFace (family.toRawUTF8(), style.toRawUTF8(), size);
}

void QLFreeType::drawTinyText (juce::Graphics& g, const juce::String& text)
{
    auto registry = getInstance();
    // createFace asserts on an unknown face, so its presence is tested first.
    if (! registry->hasFace (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle))
        return;
    std::unique_ptr<QLFreeTypeFace> face (registry->createFace (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9));
    if (face == nullptr)
        return;
    // Images are drawn with the context's current opacity, so an opaque colour is set; the white
    // text colour travels in the image.
    g.setColour (juce::Colours::black);
    face->drawText (g, 0, 10, 40, text, juce::Colour (0xffffffff));
}
