/*
 * Shows one tag as a row and reports clicks through the single clicked callback, whether the tag
 * itself or one of its sub-tags is chosen. setItem measures the name once; painting, the place of
 * the count and the clickable range all rely on that width. The sub-tag button is visible only
 * when the tag has items, and its menu ids map back to positions in that array.
 */
#include "tags/browser/FacetListComponent.h"

#include "app/branding/QLCustomization.h"

FacetListComponent::FacetListComponent (const juce::var& tagToShow)
{
    addChildComponent (subTagButton);
    subTagButton.addListener (this);
    setItem (tagToShow);
    setInterceptsMouseClicks (true, true);
    textColour = QLCustomization::getInstance()->getCustomColour ("ResultsTextColour", juce::Colours::black);
    setRepaintsOnMouseActivity (true);
}

// May be called again to reuse the row for another tag, so the old glyphs are cleared first. A tag
// without a name gives an empty text, and one without an items array hides the button.
void FacetListComponent::setItem (const juce::var& tagToShow)
{
    tag = tagToShow;

    const juce::Font font (15.0f, juce::Font::bold);
    nameGlyphs.clear();
    nameGlyphs.addJustifiedText (font, tag.getProperty ("tag_name", {}).toString(), 0.0f, font.getAscent(), 2000.0f,
                                 juce::Justification::topLeft);
    nameBounds = nameGlyphs.getBoundingBox (0, -1, true);

    const auto items = tag.getProperty ("items", {});
    subTagButton.setVisible (items.isArray() && items.size() > 0);
    repaint();
}

// A width of exactly 300 still gets the short form. The two trailing spaces keep the right-aligned
// text off its edge.
juce::String FacetListComponent::countText (int count, int width)
{
    if (count <= 0)
        return {};

    juce::String text (" (" + juce::String (count));
    if (width > 300)
        text << " " << TRANS ("records");
    return text + ")  ";
}

void FacetListComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int count = tag.getProperty ("recordcount", 0);

    // Passing true includes the child button, so the row stays bright while the pointer is over
    // it.
    g.setColour (textColour.withMultipliedAlpha (isMouseOverOrDragging (true) ? 1.0f : 0.6f));
    nameGlyphs.draw (g, juce::AffineTransform::translation (5.0f, 3.0f));

    const auto counted = countText (count, w);
    if (counted.isNotEmpty())
    {
        const int textWidth = (int) getTextWidth();
        g.setColour (textColour.withAlpha (0.5f));
        g.setFont (juce::Font ((float) (h - 8)));
        // The count ends at 350 or at the button's strip, whichever comes first. With a row 400
        // wide and a name of 100, it is drawn from 120 to 350; a long name leaves it no width.
        g.drawText (counted, textWidth + 20, 0, juce::jmax (0, juce::jmin (w - 25, 350) - (textWidth + 20)), h,
                    juce::Justification::centredRight, true);
    }
}

void FacetListComponent::resized()
{
    subTagButton.setBounds (getWidth() - 25, 3, 22, getHeight() - 3);
}

// Short names get a generous target: on a row 400 wide, x = 249 reports and 250 does not. A name
// 300 wide extends this to below 305, the 5 being the offset at which paint draws it.
bool FacetListComponent::reportsClickAt (int x) const
{
    return x < juce::jmin (getWidth() - 25, 250) || (float) x < getTextWidth() + 5.0f;
}

void FacetListComponent::mouseDown (const juce::MouseEvent& event)
{
    // Hands over a clone, so the receiver cannot change the row's own tag.
    if (! tag.isVoid() && clicked && reportsClickAt (event.x))
        clicked (tag.clone());
}

juce::PopupMenu FacetListComponent::subTagMenu (const juce::var& tag)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tag["tag_name"].toString());

    const auto items = tag["items"];
    for (int i = 0; i < items.size(); ++i)
    {
        const auto& sub = items[i];
        menu.addItem (i + 1, sub["tag_name"].toString() + " (" + sub.getProperty ("recordcount", "0").toString() + " "
                                 + TRANS ("records") + ")",
                      true, false);
    }
    return menu;
}

void FacetListComponent::buttonClicked (juce::Button* button)
{
    juce::var result;

    if (button == &subTagButton)
    {
        const auto items = tag["items"];
        if (items.isArray() && items.size() > 0)
        {
            // The menu returns 0 when dismissed, which is why ids start at 1; id 3 picks items[2].
            // items was fetched before the menu opened, so the ids still fit it if the row gets
            // another tag meanwhile.
            const int chosen = subTagMenu (tag).showMenu (juce::PopupMenu::Options().withTargetComponent (&subTagButton));
            if (chosen > 0)
                result = items[chosen - 1];
        }
    }

    if (! result.isVoid() && clicked)
        clicked (result);
}
