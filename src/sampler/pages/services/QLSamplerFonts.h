#pragma once

#include "QLJuce.h"

/** The sampler's interface fonts (the families Oswald, Raleway, Barlow and Roboto), registered
    with the program's font registry: a reference-counted singleton made on first use under a
    lock; the application object keeps one reference for the whole run.

    The font files are looked for in the "Fonts" folder of the program's Resources, named
    "<Family>-<Style>.ttf"; a family without its file is drawn in the registry's fall-back for
    it. */
class QLSamplerFonts : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLSamplerFonts>;

    static Ptr getInstance();
    ~QLSamplerFonts() override;

    /** The faces that were found and registered, as "Family Style". */
    const juce::StringArray& getRegisteredFaces() const noexcept  { return registered; }

    /** The folder the font files are read from (tests may point it elsewhere before first use). */
    static void setFontFolder (const juce::File& folder);

private:
    QLSamplerFonts();

    juce::OwnedArray<juce::MemoryBlock> fontData;   // the registry keeps pointers into these
    juce::StringArray registered;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerFonts)
};
