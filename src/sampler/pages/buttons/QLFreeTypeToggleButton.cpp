/*
 * Draws a toggle button whose caption is turned into a vector path once, in the constructor.
 * Painting then only picks colours by toggle state and fills that path, so no text layout happens
 * there. Hovering and pressing do not change the look.
 */
#include "sampler/pages/buttons/QLFreeTypeToggleButton.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

QLFreeTypeToggleButton::QLFreeTypeToggleButton (const juce::String& name) : juce::Button (name)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);

    const auto registry = QLFreeType::getInstance();   // held while the outline is made
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
    QLSamplerFonts::registerFontFile (data.bytes, data.size, __LINE__);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (FTFont::makeFont ("Volter (Goldfish)", "Regular", 9.0f), "EDITOR", 0.0f, 0.0f);
    glyphs.createPath (textPath);
    // Text laid out on baseline 0 lies mostly at negative y. Moving its bounds to the origin lets
    // paintButton place the path by its top left corner.
    const auto bounds = textPath.getBounds();
    textPath.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    textWidth = (int) textPath.getBounds().getWidth();
}

void QLFreeTypeToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const auto base = findColour (on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId);
    const auto bottom = juce::Colour::fromFloatRGBA (base.getFloatRed() / 1.25f, base.getFloatGreen() / 1.25f,
                                                     base.getFloatBlue() / 1.25f, base.getFloatAlpha());
    g.setGradientFill (juce::ColourGradient (base, 0.0f, 0.0f, bottom, 0.0f, (float) getHeight(), false));
    g.fillAll();
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (findColour (on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId));
    // The offset is rounded to whole pixels so the small pixel face is not blurred: a width of 60
    // and a text of 30 start at x = 15.
    g.fillPath (textPath, juce::AffineTransform::translation ((float) juce::roundToInt ((getWidth() - textWidth) / 2.0f), 3.0f));
}
