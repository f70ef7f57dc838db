/*
 * Draws one shortcut and starts its drag. The constructor registers the embedded font and measures
 * the name with it, which gives the button the width its row is laid out by; paintButton then
 * draws with the same face. When the face cannot be had, the button gets no size here and is
 * painted without its name, so hasFace() is checked before the font is used.
 */
#include "sampler/panels/rack/QLEffectShortcut.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

QLEffectShortcut::QLEffectShortcut (const juce::String& name) : juce::Button (name), label (name)
{
    setTriggeredOnMouseDown (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTooltip ("Scroll to an effect. [OPT/ALT CLICK] - Toggle on/off");

    auto freeType = QLFreeType::getInstance();
    registry = freeType.get();
    const auto tiny = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
    // The font data has to be registered before the next line asks for the face by family and
    // style.
    freeType->getCacheManager().addFontFile (tiny.bytes, tiny.size);
    font = new FTFont (QLProgramFonts::tinyFamily, QLProgramFonts::tinyStyle, 9);

    if (font->hasFace())
    {
        int left = 0, right = 0, bottom = 0, top = 0;
        font->getTextBounds (label, left, right, bottom, top);
        // Bounds that are out of order are ignored. A name 30 pixels wide gives a button of 55:
        // the text starts at 13, ends at 43 and leaves 12 for the pointed end.
        if (left <= right && bottom <= top)
            setSize (right + 25, top);
    }
}

QLEffectShortcut::~QLEffectShortcut()
{
    // Lets the face go while the registry is still held.
    font = nullptr;
}

void QLEffectShortcut::mouseDrag (const juce::MouseEvent& e)
{
    // The button's own drag handling (its pressed look following the pointer) is left out.
    if (e.getDistanceFromDragStart() <= dragThreshold)
        return;
    // Without a drag container among the parents nothing happens. Given an empty image, JUCE drags
    // a snapshot of the shortcut.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (dragDescription, this, juce::ScaledImage(), false, nullptr, nullptr);
}

void QLEffectShortcut::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();

    // Cuts 5 pixels off the top and the bottom, so the visible tag is 10 pixels lower than the
    // button.
    g.reduceClipRegion (0, 5, w, h - 10);
    g.setGradientFill (juce::ColourGradient (juce::Colour (on ? onTopColour : offTopColour), 0.0f, 0.0f,
                                             juce::Colour (on ? onBottomColour : offBottomColour), 0.0f, (float) (h - 10), false));

    const float m = (float) (h / 2);
    // The tag has a notch 5 pixels deep on the left and a point of the same depth on the right,
    // both at half height.
    juce::Path outline;
    outline.startNewSubPath (5.0f, m);
    outline.lineTo (0.0f, 0.0f);
    outline.lineTo ((float) w - 5.0f, 0.0f);
    outline.lineTo ((float) w, m);
    outline.lineTo ((float) w - 5.0f, (float) h);
    outline.lineTo (0.0f, (float) h);
    outline.closeSubPath();
    // Shrinks the tag to keep 1 pixel free on each side, so the stroke is not clipped. At 2 pixels
    // or less there would be no size left to scale to.
    if (w > 2 && h > 2)
        outline.applyTransform (outline.getTransformToScaleToFit (1.0f, 1.0f, (float) (w - 2), (float) (h - 2), true));

    g.fillPath (outline);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (font != nullptr && font->hasFace())
        font->drawText (g, 13, 11, w, label, juce::Colour (on ? onTextColour : offTextColour));
}
