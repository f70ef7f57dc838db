/*
 * Draws one tag pill and turns pointer events on it into two signals. The constructor lays out the
 * name once, and the measured width then drives both the preferred width and the centring in
 * paint. The pill neither moves nor removes itself: hovered and removeRequested tell the connected
 * slots, which act on it.
 */
#include "tags/browser/FacetFilterComponent.h"

FacetFilterComponent::FacetFilterComponent (const juce::var& tagToShow, bool removable)
    : tag (tagToShow)
{
    nameGlyphs.addLineOfText (font, tag.getProperty ("tag_name", {}).toString(), 0.0f, font.getAscent());
    nameBounds = nameGlyphs.getBoundingBox (0, -1, true);

    if (removable)
    {
        removeButton = std::make_unique<juce::TextButton> ("x");
        addChildComponent (*removeButton);
        removeButton->addListener (this);
    }
}

// The extra 60 leaves room on both sides of the centred name. A name 40.5 wide gives 100, so the
// text ends near 69 and the button, 25 in from the right edge, starts at 75.
int FacetFilterComponent::getPreferredWidth() const
{
    return (int) (nameBounds.getWidth() + 60.0f);
}

void FacetFilterComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path frame;
    frame.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 8.0f);
    g.setColour (juce::Colour (0xffdee7f9));
    g.fillPath (frame);
    g.setColour (juce::Colour (0xffa3bcee));
    g.strokePath (frame, juce::PathStrokeType (1.0f));

    g.setColour (juce::Colour (0xff000000));
    nameGlyphs.draw (g, juce::AffineTransform::translation ((w - 2.0f - nameBounds.getWidth()) / 2.0f,
                                                            (h - 2.0f - nameBounds.getHeight()) / 2.0f));
}

void FacetFilterComponent::resized()
{
    if (removeButton != nullptr)
        removeButton->setBounds (getWidth() - 25, 2, 20, getHeight() - 4);
}

void FacetFilterComponent::mouseEnter (const juce::MouseEvent&)
{
    if (removeButton != nullptr)
        removeButton->setVisible (true);
    hovered (this, tag.getProperty ("tag_type", {}).toString(), true);
}

void FacetFilterComponent::mouseExit (const juce::MouseEvent& event)
{
    // Moving onto the button also counts as leaving the pill, so the button is hidden only when
    // the pointer is outside the pill's bounds.
    if (removeButton != nullptr && ! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        removeButton->setVisible (false);
    hovered (this, {}, false);
}

void FacetFilterComponent::buttonClicked (juce::Button* button)
{
    if (button == removeButton.get())
        removeRequested (this);
}
