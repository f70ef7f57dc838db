/*
 * Draws a button-like panel and turns a press into a pick from a popup menu kept as a member. Both
 * the asynchronous menu result and direct calls end in selectDatabase(), which looks the id up in
 * the menu as it is at that moment and hands the item to the callback. The component is cached as
 * an image, so a change to its look needs a repaint; changing the menu alone does not.
 */
#include "widgets/components/browsing/QLHQDatabaseSelector.h"

#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLInterfaceButton.h"

QLHQDatabaseSelector::QLHQDatabaseSelector()
{
    setBufferedToImage (true);
    setWantsKeyboardFocus (false);
}

void QLHQDatabaseSelector::setDatabaseNames (std::shared_ptr<juce::StringArray> names)
{
    menu.clear();

    if (names == nullptr)
        return;

    // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
    for (int i = 0; i < names->size(); ++i)
        menu.addItem (i + 1, (*names)[i], true, false);
}

void QLHQDatabaseSelector::setMenu (const juce::PopupMenu& newMenu)
{
    menu = newMenu;
}

void QLHQDatabaseSelector::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void QLHQDatabaseSelector::selectDatabase (int itemId)
{
    if (! onDatabaseChosen)
    {
        juce::Logger::writeToLog ("JUCE Assertion failure in QLHQDatabaseSelector.cpp: no onDatabaseChosen");
        return;
    }

    // The top level only: the selector's menu has no sub-menus of databases.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Separators carry id 0, so 0 must never count as a match.
        if (it.getItem().itemID == itemId && itemId != 0)
        {
            // The callback gets a copy, since it may refill the menu and so destroy the item the
            // iterator refers to.
            const juce::PopupMenu::Item chosen (it.getItem());
            onDatabaseChosen (chosen);
            return;
        }
    }
}

void QLHQDatabaseSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // The panel: a shaded button shape.
    const juce::Colour base (0xff566685);
    juce::Path panel;
    panel.addRoundedRectangle (3.5f, 3.5f, (float) juce::jmax (0, w - 6), (float) juce::jmax (0, h - 6), 4.0f);

    g.setGradientFill (juce::ColourGradient (base.brighter (0.2f), 0.0f, 0.0f, base.darker (0.25f), 0.0f, (float) h, false));
    g.fillPath (panel);

    const auto brightness = base.getBrightness();
    g.setColour (juce::Colours::white.withAlpha (0.4f * base.getFloatAlpha() * brightness * brightness));
    // The highlight is moved down a pixel and squeezed so that it shows just inside the dark
    // outline: at h = 32 the outline runs from y 3.5 to 29.5, the highlight from about 4.3 to
    // 29.0.
    g.strokePath (panel, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, ((float) h - 1.6f) / (float) h));
    g.setColour (juce::Colours::black.withAlpha (0.4f * base.getFloatAlpha()));
    g.strokePath (panel, juce::PathStrokeType (1.0f));

    if (icon.isValid())
        g.drawImage (icon, 3, 0, h, h, 0, 0, icon.getWidth(), icon.getHeight());

    g.setColour (juce::Colour (0xffd3d3d3).withAlpha (isEnabled() ? 1.0f : 0.3f));

    juce::Path arrow;
    arrow.addTriangle (0.0f, 0.0f, 10.0f, 0.0f, 5.0f, 5.0f);
    g.fillPath (arrow, arrow.getTransformToScaleToFit ({ (float) (w - h), 8.0f, (float) (h - 16), (float) (h - 16) },
                                                      true, juce::Justification::centred));

    const auto inner = juce::jmax (0, w - 6);
    // Leaves room for the icon and the arrow: at w = 200 and h = 30 the text spans x 33.5 to 167.5
    // and the arrow's box starts at 170.
    g.drawText (text, juce::Rectangle<float> (33.5f, 3.5f, (float) juce::jmax (0, inner - 60), (float) juce::jmax (0, h - 6)),
                juce::Justification::centred, true);
}

void QLHQDatabaseSelector::resized()
{
    const auto shape = QLCustomization::getInstance()->getPath ("dbsource");
    icon = QLInterfaceButton::makeStateImage (shape, getHeight(), getHeight(), juce::Colour (0xffd3d3d3),
                                              juce::Colour (0x00000000), juce::BorderSize<int> (5), juce::Justification::centred);
}

void QLHQDatabaseSelector::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // The menu returns at once and its result comes later, when the component may already be gone;
    // the weak reference is then null.
    juce::WeakReference<QLHQDatabaseSelector> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int result)
    {
        if (self != nullptr && result > 0 && self->onDatabaseChosen)
            self->selectDatabase (result);
    });
}
