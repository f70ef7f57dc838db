#include "widgets/freetype/QLFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
    QLFreeType* freeTypeInstance = nullptr;

    // JUCE's typeface loader trusts its bytes; FreeType opens them first, so data that is not a
    // font is refused here instead of crashing there.
    bool opensAsFont (const void* data, int size)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;
        FT_Face face = nullptr;
        const bool ok = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), size, 0, &face) == 0;
        if (face != nullptr)
            FT_Done_Face (face);
        FT_Done_FreeType (library);
        return ok;
    }
}

QLFreeType::Ptr QLFreeType::getInstance()
{
    if (freeTypeInstance == nullptr)
        freeTypeInstance = new QLFreeType();
    return Ptr (freeTypeInstance);
}

QLFreeType::~QLFreeType()
{
    if (freeTypeInstance == this)
        freeTypeInstance = nullptr;
}

bool QLFreeType::addFontData (const void* data, int size)
{
    return addFontData (data, size, {}, {});
}

bool QLFreeType::addFontData (const void* data, int size, const juce::String& family, const juce::String& style)
{
    jassert (data != nullptr && size > 0);
    if (data == nullptr || size <= 0 || ! opensAsFont (data, size))
        return false;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    if (typeface == nullptr || typeface->getName().isEmpty())
        return false;

    const auto familyName = family.isNotEmpty() ? family : typeface->getName();
    const auto styleName = style.isNotEmpty() ? style : typeface->getStyle();

    const juce::ScopedLock sl (lock);
    for (const auto& e : entries)
        if (e.family == familyName && e.style == styleName)
            return true;

    entries.push_back ({ familyName, styleName, data, size, typeface });
    return true;
}

juce::Typeface::Ptr QLFreeType::findTypeface (const juce::String& family, const juce::String& style) const
{
    const juce::ScopedLock sl (lock);

    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (e->family == family && e->style == style)
            return e->typeface;

    if (style.startsWith ("Bold "))
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->family == family && e->style == style.substring (5))
                return e->typeface;

    for (const auto& e : entries)
        if (e.family == family)
            return e.typeface;

    return {};
}
