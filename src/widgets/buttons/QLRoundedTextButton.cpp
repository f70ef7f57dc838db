/*
 * Measures its caption once at construction and reuses the glyphs for both the ideal width and
 * painting, so later changes to the component's name do not alter what is drawn. The "x" is a
 * child button shown and hidden by mouse movement, and its clicks go through closeClicked(), where
 * the owner's callbacks decide the outcome.
 */
#include "widgets/buttons/QLRoundedTextButton.h"

#include "widgets/pills/QLPillPainter.h"

QLRoundedTextButton::QLRoundedTextButton (const juce::String& caption, const juce::var& data)
    : text (caption), userData (data)
{
    setName (caption);

    const juce::Font font (13.0f, juce::Font::bold);
    glyphs.addLineOfText (font, caption, 0.0f, font.getAscent());
    const auto box = glyphs.getBoundingBox (0, -1, true);
    textWidth = box.getWidth();
    textHeight = box.getHeight();

    closeButton = std::make_unique<juce::TextButton> ("x");
    closeButton->addListener (this);
    // Added without being made visible: mouseEnter() shows it.
    addChildComponent (*closeButton);

    setColour (backgroundColourId, juce::Colour (QLPillColours::fill));
    setColour (outlineColourId, juce::Colour (QLPillColours::outline));
    setColour (textColourId, juce::Colour (QLPillColours::text));
    setWantsKeyboardFocus (false);
}

QLRoundedTextButton::~QLRoundedTextButton()
{
    closeButton->removeListener (this);
}

void QLRoundedTextButton::closeClicked()
{
    // An unset callback counts as not handled, so the pill goes on to `removed`.
    if (removeRequested && removeRequested())
        return;

    // The owner usually deletes the pill from inside this call: nothing may touch members after it.
    if (removed)
        removed (this);
}

void QLRoundedTextButton::buttonClicked (juce::Button*)
{
    closeClicked();
}

void QLRoundedTextButton::paint (juce::Graphics& g)
{
    paintPillShape (g, getLocalBounds(), findColour (backgroundColourId), findColour (outlineColourId));

    g.setColour (findColour (textColourId));
    // Centres the caption, less 2 pixels: a pill 100 wide with a 40-pixel caption starts it at x =
    // 29.
    glyphs.draw (g, juce::AffineTransform::translation (((float) getWidth() - 2.0f - textWidth) / 2.0f,
                                                        ((float) getHeight() - 2.0f - textHeight) / 2.0f));
}

void QLRoundedTextButton::resized()
{
    // The "x" is 20 wide and ends 5 pixels short of the right edge.
    closeButton->setBounds (getWidth() - 25, 2, 20, getHeight() - 4);
}

void QLRoundedTextButton::mouseEnter (const juce::MouseEvent&)
{
    closeButton->setVisible (true);
}

void QLRoundedTextButton::mouseExit (const juce::MouseEvent& event)
{
    // Moving onto the "x" itself is an exit from the pill; keep it shown while inside.
    if (! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        closeButton->setVisible (false);
}
