/*
 * Paints a captioned toggle whose gradient and text colours are looked up by toggle state on each
 * paint. The caption font is made by the first paint and then kept, so constructing a button does
 * not touch FreeType.
 */
#include "sampler/panels/base/QLSoloButton.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

QLSoloButton::QLSoloButton (const juce::String& name, const juce::String& caption)
    : juce::Button (name), text (caption)
{
    // The button text is set as well, but paintButton draws the stored caption, so a later
    // setButtonText leaves the picture's wording alone.
    setButtonText (caption);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);
}

QLSoloButton::~QLSoloButton() = default;

void QLSoloButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto c = findColour (on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId);
    g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, c.darker (0.25f), 0.0f, h, false));
    g.fillRect (getLocalBounds());
    g.setColour (juce::Colours::black);
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);

    if (captionFont == nullptr)
    {
        // Registered and made under one reference of the registry, so the face is found.
        const auto freeType = QLFreeType::getInstance();
        const auto tiny = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
        freeType->getCacheManager().addFontFile (tiny.bytes, tiny.size);
        captionFont = new FTFont (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9);
    }
    // A font without a face leaves the caption out; the gradient and outline are already drawn. At
    // height 20 the text's y is 10 - 3 = 7.
    if (captionFont->hasFace())
        captionFont->drawText (g, 6, (int) (h * 0.5f - 3.0f), getWidth(),
                               text, findColour (on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId));
}
