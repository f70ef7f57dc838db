/*
 * Lays out, paints and hit-tests one metadata row, with getHeightForWidth() at the centre: it
 * picks the text to show, wraps it and records where each "|" part lies. paintButton() and
 * clicked() work from that record, using the pointer height last stored by mouseMove(). Heading
 * and plain-value heights are cached, with 0 meaning not measured, and resized() clears both
 * because wrapping depends on the width. A row painted before its owner has asked for a height
 * measures itself first. For a URL field the constructor can add a link button, whose clicks come
 * back through buttonClicked().
 */
#include "widgets/buttons/QLMetadataButton.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/launcher/QLLauncher.h"

QLMetadataButton::QLMetadataButton (const juce::String& fieldName, const juce::String& valueText)
    : juce::Button (fieldName), font (13.0f, juce::Font::bold), field (fieldName)
{
    setButtonText (valueText);
    setWantsKeyboardFocus (false);
    // Set before any layout so that painting already treats the value as divided; parts stays
    // empty until getHeightForWidth() fills it.
    multiPart = valueText.containsChar ('|');

    auto app = QLApplication::getInstance();
    // The heading falls back to the name as passed when there is no application object or the
    // localised name is empty.
    displayName = app != nullptr ? app->localise (fieldName) : fieldName;

    if (displayName.isEmpty())
        displayName = fieldName;

    if (fieldName == juce::translate ("URL") && valueText.isNotEmpty())
    {
        auto shape = QLCustomization::getInstance()->getPath ("back");

        if (! shape.isEmpty())
        {
            // The "back" arrow turned round, so that it points out of the panel.
            shape.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
            // Turning about the origin leaves the shape in negative coordinates; this fit brings
            // it back into a 20 x 20 square, the size resized() gives the button.
            shape.applyTransform (shape.getTransformToScaleToFit ({ 0.0f, 0.0f, 20.0f, 20.0f }, true, juce::Justification::centred));

            juce::DrawablePath normal, over;
            normal.setPath (shape);
            normal.setFill (juce::Colour (0xff50504d));
            over.setPath (shape);
            over.setFill (juce::Colour (0xffffa500));

            linkButton = std::make_unique<juce::DrawableButton> ("urlbutton", juce::DrawableButton::ImageFitted);
            // setImages() copies the drawables, so the local paths may go out of scope here.
            linkButton->setImages (&normal, &over, &normal);
            addAndMakeVisible (*linkButton);
            linkButton->addListener (this);
        }
    }
}

QLMetadataButton::~QLMetadataButton()
{
    if (linkButton != nullptr)
        linkButton->removeListener (this);
}

juce::String QLMetadataButton::linkAddress (const juce::String& value)
{
    return value.startsWithIgnoreCase ("www") ? "http://" + value : value;
}

// Uses the full button text, because displayedText may have been cut short and end in "...".
void QLMetadataButton::openLink()
{
    // The value comes from files and shared libraries: it goes to the launcher, never to a shell.
    QLLauncher::current().openURL (linkAddress (getButtonText()));
}

void QLMetadataButton::buttonClicked (juce::Button* button)
{
    if (button == linkButton.get())
        openLink();
}

int QLMetadataButton::getHeadingHeight (int width)
{
    if (! isVisible())
        return 0;

    // Once measured, the same height is returned whatever width is passed, until resized() zeroes
    // it.
    if (headingHeight == 0)
    {
        heading.clear();
        // The baseline sits one ascent down, so the first line starts near the row's top edge; the
        // text keeps 5 pixels free on either side.
        heading.addJustifiedText (font, displayName, 5.0f, font.getAscent(), (float) (width - 10), juce::Justification::left);
        headingHeight = (int) heading.getBoundingBox (0, -1, true).getHeight();
    }

    return headingHeight;
}

juce::TextLayout QLMetadataButton::layoutText (const juce::String& text, int width) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (text, font, juce::LookAndFeel::getDefaultLookAndFeel().findColour (valueColourId));

    juce::TextLayout layout;
    layout.createLayout (attributed, (float) juce::jmax (1, width - 10));
    return layout;
}

namespace
{
juce::Rectangle<float> metadataButtonLinesBounds (const juce::TextLayout& layout)
{
    juce::Rectangle<float> area;

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto lineBounds = layout.getLine (i).getLineBounds();
        area = i == 0 ? lineBounds : area.getUnion (lineBounds);
    }

    return area;
}
}

int QLMetadataButton::getHeightForWidth (int width)
{
    if (! isVisible())
        return 0;

    // The parts are rebuilt on every call for a visible row, unlike the cached height of a plain
    // value.
    parts.clear();
    auto text = getButtonText();

    if (text.isEmpty())
        text = " ";

    const auto headingPart = getHeadingHeight (width);

    if (linkButton != nullptr)
    {
        // Keeps the value text clear of the 20-pixel link button; the heading was measured above
        // with the full width.
        width -= 20;

        if (text.length() > 40)
        {
            const auto slash = text.indexOfChar (10, '/');
            text = text.substring (0, slash >= 0 ? slash : 40) + "...";
        }
    }

    displayedText = text;

    // Decided from the shortened text, so a "|" lost in the cut no longer divides the value.
    if (text.containsChar ('|'))
    {
        multiPart = true;
        juce::StringArray pieces;
        pieces.addTokens (text, "|", {});

        // Part bounds are in the row's own coordinates, so they can be compared with mouseY
        // directly. With the 13-pixel font and two parts 13 pixels high, they span 13 to 26 and 26
        // to 39.
        auto y = (float) (int) font.getHeight();

        for (auto& piece : pieces)
        {
            Part part;
            part.text = piece.trim();
            part.layout = layoutText (part.text, width);
            const auto lines = metadataButtonLinesBounds (part.layout);
            part.bounds = { 0.0f, y, lines.getWidth(), lines.getHeight() };
            y += lines.getHeight();
            parts.push_back (std::move (part));
        }

        // Text holding a "|" gives at least two pieces, even if blank, so back() is valid.
        const auto& last = parts.back();
        return headingPart + (int) (last.bounds.getY() + last.bounds.getHeight());
    }

    multiPart = false;

    if (totalHeight == 0)
    {
        valueLayout = layoutText (text, width);
        totalHeight = headingPart + (int) metadataButtonLinesBounds (valueLayout).getHeight();
    }

    return totalHeight;
}

// A plain value is returned whole at index 0, not in its shortened form; an index out of range
// gives an empty string.
juce::String QLMetadataButton::getValuePartText (int index) const
{
    if (! multiPart)
        return index == 0 ? getButtonText() : juce::String();

    return juce::isPositiveAndBelow (index, (int) parts.size()) ? parts[(size_t) index].text : juce::String();
}

// A plain value has no recorded bounds, so even index 0 gives an empty rectangle.
juce::Rectangle<float> QLMetadataButton::getValuePartBounds (int index) const
{
    return multiPart && juce::isPositiveAndBelow (index, (int) parts.size()) ? parts[(size_t) index].bounds
                                                                             : juce::Rectangle<float>();
}

void QLMetadataButton::resized()
{
    headingHeight = 0;
    totalHeight = 0;

    if (linkButton != nullptr)
        linkButton->setBounds (getWidth() - 20, getHeight() - 20, 20, 20);
}

void QLMetadataButton::mouseMove (const juce::MouseEvent& event)
{
    juce::Button::mouseMove (event);
    mouseY = event.y;

    if (multiPart)
        repaint();
}

void QLMetadataButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::Button::mouseDrag (event);

    if (! event.mods.isLeftButtonDown() || ! event.mouseWasDraggedSinceMouseDown())
        return;

    // While the panel follows the user's field order its rows are not the user's to move.
    auto app = QLApplication::getInstance();

    // An unset preference counts as true, so rows can be dragged only once it is stored as false.
    if (app == nullptr || (bool) app->v5Prefs.getProperty ("mdpanelfollowfieldorder", true))
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging ("MetadataButton", this);
}

void QLMetadataButton::clicked (const juce::ModifierKeys& modifiers)
{
    // A right click leaves clickedText as the last left click set it.
    if (modifiers.isPopupMenu())
    {
        rightClickedSignal (this);
        return;
    }

    clickedText = getButtonText();

    // Neighbouring parts share an edge and both ends count as inside, so on the edge the upper
    // part wins. Before any mouse move mouseY is -1, which matches no part, and the whole value
    // stays chosen.
    if (multiPart)
        for (auto& part : parts)
            if (mouseY >= part.bounds.getY() && mouseY <= part.bounds.getBottom())
            {
                clickedText = part.text;
                break;
            }

    clickedSignal (this);
}

void QLMetadataButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const auto w = getWidth(), h = getHeight();
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();

    {
        juce::Graphics::ScopedSaveState state (g);

        if (getClickingTogglesState())
        {
            juce::Path triangle;
            triangle.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);

            // The triangle points right when collapsed; a quarter turn about its centre points it
            // down when open.
            if (! getToggleState())
                triangle.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 0.5f, 0.5f));

            triangle.applyTransform (triangle.getTransformToScaleToFit (4.0f, 4.0f, 7.0f, 7.0f, true));
            g.setColour (juce::Colour (0xff555555));
            g.fillPath (triangle);
            // Shifts the heading past the triangle; the saved state is restored before the value
            // is drawn, so the value is not shifted.
            g.setOrigin (10, 0);
            g.reduceClipRegion (0, 0, w - 10, h);
        }

        if (headingHeight == 0)
            getHeadingHeight (w);

        g.setColour (laf.findColour (headingColourId));
        heading.draw (g);
    }

    // Must come before the layout calls below: a collapsed lyrics row's override returns the
    // heading height without filling displayedText.
    if (getClickingTogglesState() && getToggleState())
        return;

    // The value area ends 5 pixels above the row's bottom. With an ascent of 10 and a height of
    // 50, top is 13 and available is 32, which ends at 45.
    const auto top = (int) font.getAscent() + 3;
    const auto available = juce::jmax (0, 5 + juce::jmax (0, h - 10) - top);
    const auto textWidth = juce::jmax (0, w - 10);
    const auto valueColour = laf.findColour (valueColourId);

    if (! multiPart)
    {
        if (displayedText.isEmpty())
            getHeightForWidth (w);
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::topLeft);
        attributed.append (displayedText.isEmpty() ? juce::String (" ") : displayedText, font,
                           valueColour.withMultipliedAlpha (isMouseOver ? 1.0f : 0.8f));
        juce::TextLayout layout;
        layout.createLayout (attributed, (float) juce::jmax (1, textWidth - (linkButton != nullptr ? 20 : 0)));
        layout.draw (g, juce::Rectangle<int> (5, top, textWidth, available).toFloat());
        return;
    }

    if (parts.empty())
        getHeightForWidth (w);

    for (auto& part : parts)
    {
        // Uses the same inclusive test as clicked(), so the part drawn at full strength is the one
        // a click would choose, except on a shared edge, where both light up.
        const auto hot = isMouseOver && mouseY >= part.bounds.getY() && mouseY <= part.bounds.getBottom();
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::topLeft);
        attributed.append (part.text, font, hot ? valueColour : valueColour.withMultipliedAlpha (0.8f));
        juce::TextLayout layout;
        layout.createLayout (attributed, (float) juce::jmax (1, textWidth));
        const auto y = (int) part.bounds.getY();
        layout.draw (g, juce::Rectangle<int> (5, y, textWidth, juce::jmax (0, available + top - y)).toFloat());
    }
}
