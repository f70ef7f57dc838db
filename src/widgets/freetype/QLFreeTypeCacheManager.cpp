/*
 * Keeps a linked list of registered fonts and lets FreeType's cache open them on demand.
 * addEntries opens a font just to read its names and glyph count, then closes it. createFace finds
 * an entry and passes its address to a QLFreeTypeFace, whose size lookup makes the cache call
 * requestFace with that address. The cache may close a face and request it again later, so entries
 * and font bytes have to stay in place until the manager is gone.
 */
#include "widgets/freetype/QLFreeTypeCacheManager.h"

#include "widgets/freetype/QLFreeTypeFace.h"
#include "platform/text/QLUTF8Text.h"

#include <cstring>

// A failed step leaves the handles after it null. Without a library, registration returns false;
// without a manager or cache, the lookups in QLFreeTypeFace fail on their null tests.
QLFreeTypeCacheManager::QLFreeTypeCacheManager()
{
    if (FT_Init_FreeType (&library) != 0)
    {
        jassertfalse;
        library = nullptr;
        return;
    }
    // 0 for the limits: FreeType's defaults for faces, sizes and bytes.
    if (FTC_Manager_New (library, 0, 0, 0, &QLFreeTypeCacheManager::requestFace, this, &manager) != 0)
    {
        jassertfalse;
        manager = nullptr;
        return;
    }
    const bool cachesMade = FTC_ImageCache_New (manager, &imageCache) == 0
                            && FTC_CMapCache_New (manager, &cmapCache) == 0
                            && FTC_SBitCache_New (manager, &sbitCache) == 0;
    jassert (cachesMade);
    juce::ignoreUnused (cachesMade);
}

QLFreeTypeCacheManager::~QLFreeTypeCacheManager()
{
    // The order matters: the manager closes its faces while the library still exists, and the
    // entries go last because their addresses are the ids of those faces.
    if (manager != nullptr)
        FTC_Manager_Done (manager);
    if (library != nullptr)
        FT_Done_FreeType (library);
    while (fonts != nullptr)
    {
        auto* next = fonts->next;
        delete fonts;
        fonts = next;
    }
}

bool QLFreeTypeCacheManager::addFontFile (const void* data, int size)
{
    return addEntries (data, size, {}, {});
}

bool QLFreeTypeCacheManager::addFontFile (const void* data, int size, const juce::String& family, const juce::String& style)
{
    return addEntries (data, size, family, style);
}

bool QLFreeTypeCacheManager::addEntries (const void* data, int size, const juce::String& family, const juce::String& style)
{
    if (data == nullptr || size <= 0 || library == nullptr)
        return false;

    const juce::ScopedLock sl (lock);
    FT_Face first = nullptr;
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), size, 0, &first) != 0)
        return false;

    const bool standIn = family.isNotEmpty();
    const int numFaces = standIn ? 1 : (int) first->num_faces;
    for (int i = 0; i < numFaces; ++i)
    {
        FT_Face face = first;
        if (i > 0 && FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), size, i, &face) != 0)
            continue;

        const juce::String ownFamily = QLUTF8Text::toString (face->family_name != nullptr ? face->family_name : "");
        const juce::String ownStyle = QLUTF8Text::toString (face->style_name != nullptr ? face->style_name : "");
        const auto entryFamily = standIn ? family : ownFamily;
        const auto entryStyle = standIn ? style : ownStyle;

        for (auto* e = fonts; e != nullptr; e = e->next)
        {
            if (e->family == entryFamily && e->style == entryStyle)
            {
                FT_Done_Face (face);
                return true;   // the rest of this data is taken as known too
            }
        }

        auto* entry = new QLFreeTypeFontEntry();
        entry->family = entryFamily;
        entry->style = entryStyle;
        entry->faceStyle = ownStyle;
        entry->faceIndex = i;
        entry->numGlyphs = (int) face->num_glyphs;
        entry->data = data;
        entry->size = size;
        // Adding at the front leaves the first registered entry at the tail, where the last
        // fallback of findFace looks for it.
        entry->next = fonts;
        fonts = entry;
        FT_Done_Face (face);
    }
    return true;
}

// Takes no lock itself: isRegistered and createFace call it with the lock held. The entry returned
// stays valid for the manager's life, since entries are deleted only in the destructor.
QLFreeTypeFontEntry* QLFreeTypeCacheManager::findFace (const char* familyUTF8, const char* styleUTF8) const
{
    const auto family = QLUTF8Text::toString (familyUTF8);
    const auto style = QLUTF8Text::toString (styleUTF8);

    for (auto* e = fonts; e != nullptr; e = e->next)
        if (e->family == family && e->style == style)
            return e;

    // "Bold Italic" is retried as "Italic"; plain "Bold" lacks the trailing space and goes
    // straight to the last fallback.
    if (style.startsWith ("Bold "))
    {
        const auto rest = style.substring (5);
        for (auto* e = fonts; e != nullptr; e = e->next)
            if (e->family == family && e->style == rest)
                return e;
    }

    QLFreeTypeFontEntry* oldest = nullptr;
    for (auto* e = fonts; e != nullptr; e = e->next)
        oldest = e;
    if (oldest != nullptr && oldest->family == family)
        return oldest;
    return nullptr;
}

bool QLFreeTypeCacheManager::isRegistered (const juce::String& family, const juce::String& style) const
{
    const juce::ScopedLock sl (lock);
    return findFace (family.toRawUTF8(), style.toRawUTF8()) != nullptr;
}

int QLFreeTypeCacheManager::getNumEntries() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (auto* e = fonts; e != nullptr; e = e->next)
        ++n;
    return n;
}

QLFreeTypeFace* QLFreeTypeCacheManager::createFace (const char* family, const char* style, int size)
{
    const juce::ScopedLock sl (lock);
    auto* entry = findFace (family, style);
    if (entry == nullptr)
    {
        jassertfalse;   // the font was never registered
        return nullptr;
    }
    // The bold flag follows the style asked for, not the entry found, and needs exactly "Bold":
    // "Bold Italic" gives false. The new face takes a counted reference to this manager.
    return new QLFreeTypeFace (this, entry, size, std::strcmp (style, "Bold") == 0);
}

FT_Error QLFreeTypeCacheManager::requestFace (FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    auto* entry = static_cast<QLFreeTypeFontEntry*> (faceId);
    if (entry == nullptr)
        return -1;

    FT_Open_Args args {};
    // A path wins over data. Entries made by addEntries have an empty path, so they open from
    // memory.
    if (entry->path.isNotEmpty())
    {
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char*> (entry->path.toRawUTF8());
    }
    else if (entry->data != nullptr)
    {
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = static_cast<const FT_Byte*> (entry->data);
        args.memory_size = entry->size;
    }
    else
    {
        return FT_Err_Invalid_Argument;   // 6: neither a file nor data
    }

    if (const auto error = FT_Open_Face (library, &args, entry->faceIndex, face))
        return error;

    // The charmap left active here is the one getGlyphIndex searches. A font without a Unicode map
    // falls back to its first map.
    if (FT_Select_Charmap (*face, FT_ENCODING_UNICODE) != 0 && (*face)->num_charmaps > 0)
        FT_Set_Charmap (*face, (*face)->charmaps[0]);

    // A face asked for under a style its file does not have ("Bold Italic" served by
    // "Italic", say) is slanted to the right.
    const auto ownStyle = QLUTF8Text::toString ((*face)->style_name != nullptr ? (*face)->style_name : "");
    if (ownStyle != entry->faceStyle)
    {
        FT_Matrix oblique { 0x10000, 0x2000, 0, 0x10000 };
        FT_Set_Transform (*face, &oblique, nullptr);
    }
    return 0;
}
