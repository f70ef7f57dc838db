#pragma once

#include "QLJuce.h"

/** The interface faces compiled into the program, one copy of each for the whole program.

    Debian ships none of the sampler's faces but Roboto (fonts-roboto-unhinted), so the others are
    stand-ins made at build time (scripts/make-standin-fonts.py) from Debian's free DejaVu and
    Noto faces: their name tables carry the program's family and style, so the font registry
    finds them under the names the program asks for. Barlow keeps the legacy names
    "Barlow SemiBold" / "Regular" with the typographic names "Barlow" / "SemiBold", which is what
    FreeType reports. The bytes live for the whole run (the registry keeps pointers into them). */
namespace QLEmbeddedFonts
{
enum Face
{
    ralewayBold = 0,     // "Raleway" "Bold"
    droidSansMono,       // "Droid Sans Mono" "Regular"
    oswaldDemiBold,      // "Oswald" "DemiBold"
    oswaldRegular,       // "Oswald Regular" "Regular"
    robotoRegular,       // "Roboto" "Regular"
    barlowSemiBold,      // "Barlow" "SemiBold" (typographic names)
    volterGoldfish,      // "Volter (Goldfish)" "Regular"
    bebasNeue,           // "Bebas Neue" "Regular" (Debian's own face)
    dinBold,             // "DIN" "Bold" (CFF outlines)
    dinBlack,            // "DIN" "Black" (CFF outlines)
    numFaces
};

struct Data
{
    const void* bytes = nullptr;
    int size = 0;
};

/** The font file of the face. */
Data get (Face face) noexcept;

/** Registers the face's file with the font registry under the names it states; false (and an
    assertion naming the face) when FreeType cannot open it. */
bool registerFace (Face face);
}
