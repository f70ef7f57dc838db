#pragma once

#include "QLJuce.h"

/** The interface faces compiled into the program, one copy of each for the whole program.

    The faces are the real ones where a free source exists: Raleway, Oswald and Barlow from the
    npm registry's @fontsource packages and Droid Sans Mono from its typeface package
    (scripts/npm-fonts.txt, fetched by scripts/setup.sh), DIN from Debian's Open DIN
    (fonts-opendin, one weight serving both Bold and Black), Roboto and Bebas Neue from Debian.
    "Volter (Goldfish)" has no free source and stays a stand-in renamed from Noto Mono. scripts/make-interface-fonts.py turns them into
    TrueType files at configure time and writes the program's family and style into their name
    tables, so the font registry finds them under the names the program asks for. Barlow keeps
    the legacy names "Barlow SemiBold" / "Regular" with the typographic names "Barlow" /
    "SemiBold", which is what FreeType reports. The bytes live for the whole run (the registry keeps pointers into them). */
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
    dinBold,             // "DIN" "Bold" (Open DIN)
    dinBlack,            // "DIN" "Black" (Open DIN)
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
