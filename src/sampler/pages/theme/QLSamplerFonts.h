#pragma once

#include "QLJuce.h"

class QLFreeType;

/** The sampler's interface fonts, carried in the program (the compiled-in faces of
    QLEmbeddedFonts): a reference-counted singleton made on first use under a lock; the
    application object keeps one reference for the whole run, so the faces exist before the
    first sampler page is shown.

    At construction the Raleway Bold, Oswald DemiBold, Roboto Regular and Barlow SemiBold files
    are registered, in that order, with the font registry under the names FreeType reports for
    them (Barlow's typographic names), then the two faces the effect panels draw with, "Oswald
    Regular" and "Volter (Goldfish)", so that no panel text draws empty whichever widget comes
    first. A file FreeType cannot open is logged as an assertion and leaves that face empty. */
class QLSamplerFonts : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLSamplerFonts>;

    static Ptr getInstance();
    ~QLSamplerFonts() override;

    /** Registers one font file held in memory (kept alive by the caller) under the names it
        states; false, logged as an assertion naming the caller's line, when FreeType cannot open
        it. */
    static bool registerFontFile (const void* data, int size, int line);

    /** The component's look-and-feel's face for "raleway" (the sampler's look gives Raleway
        Bold) at the height used. A look that knows no face of that name, as a panel's look is
        before the panel joins the page, gives the sampler's Raleway Bold, never a font over a
        face without a name. */
    static juce::Font lookRaleway (juce::Component& component, float askedHeight, float usedHeight);

private:
    // First: the registry (and what is registered with it) lives as long as the fonts.
    juce::ReferenceCountedObjectPtr<QLFreeType> freeType;

public:
    juce::Font ralewayBold;           // FreeType-rendered "Raleway" "Bold" 12
    juce::Font ralewayBoldTypeface;   // a juce typeface made from the Raleway Bold file
    juce::Font monoTypeface;          // a juce typeface made from the Droid Sans Mono file
    juce::Font oswaldDemiBold;        // FreeType-rendered "Oswald" "DemiBold" 15
    juce::Font robotoRegular;         // FreeType-rendered "Roboto" "Regular" 12
    juce::Font barlowSemiBold;        // FreeType-rendered "Barlow" "SemiBold" 12
    juce::Font defaultFont;

private:
    QLSamplerFonts();

    JUCE_DECLARE_NON_COPYABLE (QLSamplerFonts)
};
