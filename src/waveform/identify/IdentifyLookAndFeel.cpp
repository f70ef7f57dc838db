/*
 * Draws toggle buttons as a two-part switch whose words are ready-made paths. The constructor
 * registers the word face and then builds both outlines once, so painting only fills paths and
 * does no text layout. drawToggleButton takes the lit side from the button's toggle state and the
 * brightness from the mouse highlight.
 */
#include "waveform/identify/IdentifyLookAndFeel.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
    // The outline includes its offset: the text starts at x 7 with its baseline at y 11, and
    // drawToggleButton adds its own shift to that.
    juce::Path identifyWordOutline (const juce::String& word)
    {
        const auto font = FTFont::makeFont (IdentifyLookAndFeel::wordFamily, IdentifyLookAndFeel::wordStyle, 9.0f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, word, 7.0f, 11.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline;
    }
}

// The face is filed under the same family and style that identifyWordOutline asks for, so both
// must keep using these two constants.
bool IdentifyLookAndFeel::registerWordFace()
{
    // The compiled-in stand-in of the pixel face, the same bytes its other users register.
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
    return QLFreeType::getInstance()->addFontData (data.bytes, data.size, wordFamily, wordStyle);
}

IdentifyLookAndFeel::IdentifyLookAndFeel()
{
    if (! registerWordFace())
    {
        jassertfalse;
        juce::Logger::writeToLog ("The switch face \"Volter (Goldfish)\" could not be registered ("
                                  + juce::String (__FILE__) + ":" + juce::String (__LINE__) + ")");
    }
    // The outlines are built by font name, so this has to come after the registration. A failed
    // registration is only logged, and construction goes on.
    decOutline = identifyWordOutline ("DEC");
    incOutline = identifyWordOutline ("INC");
}

IdentifyLookAndFeel::~IdentifyLookAndFeel() = default;

juce::Colour IdentifyLookAndFeel::activeColour (bool mouseOver)
{
    const juce::Colour active (0xff577076);
    return mouseOver ? active.brighter (0.3f) : active;
}

void IdentifyLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();

    juce::Path left;
    left.addRoundedRectangle (1.0f, 1.0f, (w - 2.0f) / 2.0f, h - 2.0f, 8.0f, 8.0f, true, false, true, false);
    // Only the left half's outer corners are round. Half a turn about the button's centre gives
    // the right half: at width 70 the left spans 1 to 35 and the right 35 to 69.
    auto right = left;
    right.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, w / 2.0f, h / 2.0f));

    // Off is "increase" (the left half lit), on is "decrease" (the right half lit).
    const bool decrease = button.getToggleState();
    const auto lit = activeColour (shouldDrawButtonAsHighlighted);
    g.setColour (decrease ? inactiveColour() : lit);
    g.fillPath (left);
    g.setColour (decrease ? lit : inactiveColour());
    g.fillPath (right);

    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 2.0f, h - 2.0f, 8.0f, 1.0f);

    const juce::Colour activeWord (0xff151515), inactiveWord (0xffc7c7c7);
    g.setColour (decrease ? inactiveWord : activeWord);
    // The shifts are fixed and do not follow the button's width; 35 is where the right half begins
    // in a button 70 wide.
    g.fillPath (incOutline, juce::AffineTransform::translation (4.0f, 1.0f));
    g.setColour (decrease ? activeWord : inactiveWord);
    g.fillPath (decOutline, juce::AffineTransform::translation (35.0f, 1.0f));
}
