#pragma once

#include "QLJuce.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

class QLFreeTypeFace;

/** One registered face; its address is the face id the FreeType cache knows it by. The font
    data is not copied: it must outlive the cache manager. */
struct QLFreeTypeFontEntry
{
    juce::String path;        // a font file; empty for faces registered from memory
    juce::String style;       // the style the face is registered (and found) under
    juce::String family;      // the family the face is registered (and found) under
    juce::String faceStyle;   // the style the font file itself states (a stand-in may differ)
    int faceIndex = 0;
    int numGlyphs = 0;
    const void* data = nullptr;
    int size = 0;
    QLFreeTypeFontEntry* next = nullptr;
};

/** The FreeType library, its cache manager with image, character-map and small-bitmap caches,
    and the list of registered faces (newest first). One per process, held by QLFreeType and by
    every face made from it; registration and face creation take its lock, drawing does not (it
    runs on the message thread). */
class QLFreeTypeCacheManager : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLFreeTypeCacheManager>;

    QLFreeTypeCacheManager();
    ~QLFreeTypeCacheManager() override;

    /** Registers every face of a font file held in memory under the names the file states.
        False when the data is null or no font; true otherwise, also when the faces were known
        (the first known face ends the registration). */
    bool addFontFile (const void* data, int size);

    /** Registers face 0 of the data under the given family and style: a stand-in for a face the
        program names but the system does not ship. */
    bool addFontFile (const void* data, int size, const juce::String& family, const juce::String& style);

    /** A new face of the registered family and style at the size (pixels at 72 dpi), owned by
        the caller; null (an assertion) when no face is found. */
    QLFreeTypeFace* createFace (const char* family, const char* style, int size);

    /** Exact names; then "Bold X" as "X"; then the oldest entry if it is of the family. */
    QLFreeTypeFontEntry* findFace (const char* family, const char* style) const;

    bool isRegistered (const juce::String& family, const juce::String& style) const;
    int getNumEntries() const;

    FT_Library getLibrary() const noexcept       { return library; }
    FTC_Manager getManager() const noexcept      { return manager; }
    FTC_CMapCache getCMapCache() const noexcept  { return cmapCache; }
    FTC_SBitCache getSBitCache() const noexcept  { return sbitCache; }
    FTC_ImageCache getImageCache() const noexcept  { return imageCache; }
    FT_UInt getXResolution() const noexcept      { return xResolution; }
    FT_UInt getYResolution() const noexcept      { return yResolution; }

    /** The cache's face requester: opens the entry's face from its file or memory. */
    static FT_Error requestFace (FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* face);

private:
    bool addEntries (const void* data, int size, const juce::String& family, const juce::String& style);

    juce::CriticalSection lock;
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_ImageCache imageCache = nullptr;
    FTC_CMapCache cmapCache = nullptr;
    FTC_SBitCache sbitCache = nullptr;
    FT_UInt xResolution = 72, yResolution = 72;
    QLFreeTypeFontEntry* fonts = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLFreeTypeCacheManager)
};
