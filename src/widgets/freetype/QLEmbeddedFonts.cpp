/*
 * Maps each embedded face to its bytes and size in the program image, and hands them to the shared
 * QLFreeType instance on request. Registration looks the data up first, then reports through its
 * result whether the face was accepted. Nothing here remembers earlier registrations, so a caller
 * wanting just one keeps the result itself, as bebasNeueFont does with a static.
 */
#include "widgets/freetype/QLEmbeddedFonts.h"

#include "widgets/freetype/QLFreeType.h"

// The arrays have no bound here, so sizeof cannot measure them and each needs its companion size.
// The explicit extern matters because a namespace-scope const otherwise has internal linkage.
extern const unsigned char qlFontRalewayBold[];
extern const unsigned int qlFontRalewayBoldSize;
extern const unsigned char qlFontDroidSansMono[];
extern const unsigned int qlFontDroidSansMonoSize;
extern const unsigned char qlFontOswaldDemiBold[];
extern const unsigned int qlFontOswaldDemiBoldSize;
extern const unsigned char qlFontOswaldRegular[];
extern const unsigned int qlFontOswaldRegularSize;
extern const unsigned char qlFontRobotoRegular[];
extern const unsigned int qlFontRobotoRegularSize;
extern const unsigned char qlFontBarlowSemiBold[];
extern const unsigned int qlFontBarlowSemiBoldSize;
extern const unsigned char qlFontVolterGoldfish[];
extern const unsigned int qlFontVolterGoldfishSize;
extern const unsigned char qlFontBebasNeue[];
extern const unsigned int qlFontBebasNeueSize;
extern const unsigned char qlFontDINBold[];
extern const unsigned int qlFontDINBoldSize;
extern const unsigned char qlFontDINBlack[];
extern const unsigned int qlFontDINBlackSize;

QLEmbeddedFonts::Data QLEmbeddedFonts::get (Face face) noexcept
{
    // With no default label, a compiler that warns about switches can point out a new enumerator
    // lacking its case.
    switch (face)
    {
        case ralewayBold:     return { qlFontRalewayBold, (int) qlFontRalewayBoldSize };
        case droidSansMono:   return { qlFontDroidSansMono, (int) qlFontDroidSansMonoSize };
        case oswaldDemiBold:  return { qlFontOswaldDemiBold, (int) qlFontOswaldDemiBoldSize };
        case oswaldRegular:   return { qlFontOswaldRegular, (int) qlFontOswaldRegularSize };
        case robotoRegular:   return { qlFontRobotoRegular, (int) qlFontRobotoRegularSize };
        case barlowSemiBold:  return { qlFontBarlowSemiBold, (int) qlFontBarlowSemiBoldSize };
        case volterGoldfish:  return { qlFontVolterGoldfish, (int) qlFontVolterGoldfishSize };
        case bebasNeue:       return { qlFontBebasNeue, (int) qlFontBebasNeueSize };
        case dinBold:         return { qlFontDINBold, (int) qlFontDINBoldSize };
        case dinBlack:        return { qlFontDINBlack, (int) qlFontDINBlackSize };
        // The count is not a face; it leaves the switch and yields a default Data, as would an
        // out-of-range value.
        case numFaces:        break;
    }
    return {};
}

bool QLEmbeddedFonts::registerFace (Face face)
{
    const auto data = get (face);
    if (QLFreeType::getInstance()->addFontData (data.bytes, data.size))
        return true;

    // The number logged is the enumerator's position, to be looked up in Face. Where assertions
    // are compiled out, the caller still gets false and can fall back to another font.
    juce::Logger::writeToLog ("Font registration failed for embedded face " + juce::String ((int) face) + " ("
                              + juce::String (__FILE__) + ":" + juce::String (__LINE__) + ")");
    jassertfalse;
    return false;
}
