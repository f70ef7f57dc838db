#pragma once

#include "QLJuce.h"

#include "widgets/freetype/QLFreeTypeCacheManager.h"

class QLFreeTypeFace;

/** The program's registry of fonts held in memory, one per process, handed out as counted
    references (the application object takes the first one during start-up, on the message
    thread; creation takes no lock). It holds the FreeType cache manager that registers faces
    and makes them.

    Fonts are registered from font-file contents that the caller keeps alive for the whole run
    (embedded program data); registering a face that is already known does nothing. Faces are
    found by family and style name. */
class QLFreeType : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLFreeType>;

    static Ptr getInstance();
    ~QLFreeType() override;

    /** Registers the faces of a font file held in memory; the bytes must outlive the registry.
        False when the data is not a font. */
    bool addFontData (const void* data, int size);

    /** Registers the first face of a font file held in memory under the given family and style
        instead of the names the file states: a stand-in for a face the program names but the
        system does not ship. Registering a family and style that is already known does nothing. */
    bool addFontData (const void* data, int size, const juce::String& family, const juce::String& style);

    /** True when a face would be found for the family and style (see createFace). */
    bool hasFace (const juce::String& family, const juce::String& style) const;

    /** A new face (owned by the caller) of the family and style at the pixel size: exact names
        first, then a "Bold X" style falls back to "X", then the oldest face of all if it is of
        the family; null (an assertion) when none is found. */
    QLFreeTypeFace* createFace (const juce::String& family, const juce::String& style, int size);

    QLFreeTypeCacheManager& getCacheManager() noexcept  { return *cacheManager; }

    /** The record button's label: the text in the built-in pixel face at size 9, white, from
        (0, 10) and at most 40 pixels wide, after setting the context's colour to black. Nothing
        is drawn when the face is not registered. */
    static void drawTinyText (juce::Graphics& g, const juce::String& text);

private:
    QLFreeType();

    QLFreeTypeCacheManager::Ptr cacheManager;

    JUCE_DECLARE_NON_COPYABLE (QLFreeType)
};
