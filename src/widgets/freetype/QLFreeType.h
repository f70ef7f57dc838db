#pragma once

#include "QLJuce.h"

/** The program's registry of fonts held in memory, one per process, handed out as counted
    references (the application object takes the first one during start-up).

    The fonts are registered from font-file contents that the caller keeps alive for the whole
    run (embedded program data); registering a face that is already known does nothing. Faces
    are found by family and style name as the font file states them. The typefaces are made by
    JUCE's own font engine, which stands on FreeType here. */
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

    /** The typeface registered under the family and style: exact names first, then a "Bold X"
        style falls back to "X", then the oldest face of the family; null when the family is
        not registered. */
    juce::Typeface::Ptr findTypeface (const juce::String& family, const juce::String& style) const;

private:
    QLFreeType() = default;

    struct Entry
    {
        juce::String family, style;
        const void* data = nullptr;
        int size = 0;
        juce::Typeface::Ptr typeface;
    };

    juce::CriticalSection lock;
    std::vector<Entry> entries;   // newest last

    JUCE_DECLARE_NON_COPYABLE (QLFreeType)
};
