/*
 * Paints JUCE's standard controls in one fixed style. The constructor fills a colour table that
 * much of the drawing reads back through findColour; where the lookup goes through the control, a
 * colour set on that control wins over the table. Button, toggle and menu-bar painting take their
 * shading from base class helpers, and the arithmetic for toggles, alert icons and tab captions
 * sits in static functions that draw nothing. Tab sizing and tab painting must agree:
 * getTabButtonBestWidth has to leave the room tabCaptionFont asks for, or captions shrink. No
 * drawing state is kept between calls; the busy stripes take their position from the clock.
 */
#include "widgets/lookandfeel/QLLookAndFeel.h"

#include <cmath>

// Runs after the base constructors, so an id that is not set here keeps the colour JUCE's V2 look
// gave it.
QLLookAndFeel::QLLookAndFeel()
{
    // In this order: the two copies read the colours as they are at that point.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5f686d));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff22226d));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffb8c1c8));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff333544));
    // The combo box outline is not set in this table, so the value copied is the inherited one. A
    // later change of that outline does not carry over to list boxes.
    setColour (juce::ListBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffb8c1c8));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffc5c9ca));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff000000));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffc50b25));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff797d7e));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff9b3b3b));
    setColour (juce::Slider::trackColourId, juce::Colour (0x7f000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff2d2d2d));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffc50b25));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff797d7e));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffe7e7e7));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff80a0b9));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff000000));
    // Takes the button grey set at the top of the table; placed above that line it would pick up
    // the inherited button colour instead.
    setColour (juce::TextEditor::focusedOutlineColourId, findColour (juce::TextButton::buttonColourId));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff5f686d).brighter (0.8f));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xff000000));
    setColour (juce::Toolbar::backgroundColourId, juce::Colour (0xff6f6f6f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colour (0xffd3d3d3));
}

//==============================================================================
void QLLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                   bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // A quarter of the bar's thickness stays free on each side of the thumb. A vertical bar 12
    // pixels wide gets an indent of 3, so the thumb is 6 wide with a corner radius of 3, which
    // makes its ends half circles.
    const float indent = (float) (isVertical ? width : height) * 0.25f;

    juce::Path thumb;
    // With no thumb to show the path stays empty, and the fill and stroke below draw nothing.
    if (thumbSize > 0)
    {
        if (isVertical)
            thumb.addRoundedRectangle ((float) x + indent, (float) thumbStart + indent,
                                       (float) width - 2 * indent, (float) thumbSize - 2 * indent,
                                       ((float) width - 2 * indent) * 0.5f);
        else
            thumb.addRoundedRectangle ((float) thumbStart + indent, (float) y + indent,
                                       (float) thumbSize - 2 * indent, (float) height - 2 * indent,
                                       ((float) height - 2 * indent) * 0.5f);
    }

    auto colour = scrollBar.findColour (juce::ScrollBar::thumbColourId, true);
    const bool active = isMouseOver || isMouseDown;
    // The alpha is capped at fully opaque, so doubling it shows only on a translucent thumb
    // colour. For the table's opaque black, hover and drag are seen through the stronger outline
    // contrast below.
    if (active)
        colour = colour.withMultipliedAlpha (2.0f);

    g.setColour (colour);
    g.fillPath (thumb);
    g.setColour (colour.contrasting (active ? 0.2f : 0.1f));
    g.strokePath (thumb, juce::PathStrokeType (1.0f));
}

void QLLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool isMouseOver, bool isButtonDown)
{
    // The full height is the gradient's end, while the outline the helper builds is one pixel
    // shorter.
    drawConnectedButtonBackground (g, button, backgroundColour, isMouseOver, isButtonDown, (float) button.getHeight());
}

void QLLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // The indents keep text off the rounded corners. For a button of 80 by 24, yIndent is min (4,
    // 7) = 4 and cornerSize is 12, so a free side gets 2 + 12 / 2 = 8 pixels and a side joined to
    // a neighbour 2 + 12 / 4 = 5, unless the font height is smaller. With both sides free the text
    // has 80 - 16 = 64 pixels.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.8f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    juce::GlyphArrangement glyphs;
    // The caption may wrap to two lines and be squeezed to 70 % of its width before it is cut
    // short. Laying it out once lets the shadow and the text share the same glyph positions.
    glyphs.addFittedText (font, button.getButtonText(), (float) leftIndent, (float) yIndent,
                          (float) textWidth, (float) (button.getHeight() - 2 * yIndent),
                          juce::Justification::centred, 2, 0.7f);

    const bool enabled = button.isEnabled();
    // The shadow goes first, one pixel right and down, so that the caption lands on top of it.
    g.setColour (juce::Colours::black.withMultipliedAlpha (enabled ? 0.8f : 0.2f));
    glyphs.draw (g, juce::AffineTransform::translation (1.0f, 1.0f));

    // The "on" text colour serves both toggle states, so a caption does not change colour when its
    // button is switched on.
    g.setColour (button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    glyphs.draw (g);
}

// Pure arithmetic on the size. A button of 120 by 24 gets a box of 20 at (4, 2), text from x = 25
// that is 93 wide and 16 high, ending 2 pixels before the right edge, and a font height of 14.4.
QLLookAndFeel::ToggleLayout QLLookAndFeel::toggleLayout (int width, int height)
{
    ToggleLayout layout;
    // The text area is 8 pixels less than the button's height, so 9 is the first height that
    // leaves it a row. Callers must test drawn, since the rectangles are empty otherwise.
    if (height < 9)
        return layout;

    layout.drawn = true;
    const int boxSize = juce::jmin (height - 4, 20);
    layout.box = { 4, (height - boxSize) / 2, boxSize, boxSize };
    // A button narrower than the box and its margins gets a text width of 0, not a negative one.
    layout.text = { boxSize + 5, 4, juce::jmax (0, width - boxSize - 7), height - 8 };
    layout.fontHeight = juce::jmin ((float) height * 0.6f, 15.0f);
    return layout;
}

void QLLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    const auto layout = toggleLayout (button.getWidth(), button.getHeight());
    if (! layout.drawn)
        return;

    const int boxSize = layout.box.getWidth();
    const int y = layout.box.getY();
    const bool ticked = button.getToggleState();
    const bool enabled = button.isEnabled();

    // The box is coloured as a text button, so it is TextButton::buttonColourId that changes it on
    // a single toggle.
    auto colour = button.findColour (juce::TextButton::buttonColourId);
    // The orange is opaque and so covers the button colour completely: a ticked box has the same
    // pale orange whatever colour the button was given.
    if (ticked)
        colour = colour.overlaidWith (juce::Colours::orange.withSaturation (0.2f));
    // The focus argument is fixed at true, which gives the box the stronger saturation whether or
    // not the button has the keyboard. The alpha for a disabled button is applied before the
    // shading.
    colour = shadeButtonColour (colour.withMultipliedAlpha (enabled ? 1.0f : 0.5f), true, isMouseOver, isButtonDown);

    juce::Path outline;
    outline.addRoundedRectangle (4.0f, (float) y, (float) boxSize - 1.0f, (float) boxSize - 1.0f, 4.0f);
    drawButtonShape (g, outline, colour, (float) boxSize - 1.0f, (float) boxSize);

    if (ticked)
    {
        // The tick is drawn on a small grid and scaled by boxSize / 12. For a box of 20 the factor
        // is 1.67, so its lowest point (3, 6) lands at x = 12, y + 12 and its tip (6, 0) at x =
        // 17, y + 2, both inside the box.
        juce::Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);
        g.setColour (enabled ? juce::Colours::black : juce::Colours::grey);
        g.strokePath (tick, juce::PathStrokeType (2.0f),
                      juce::AffineTransform::scale ((float) boxSize / 12.0f).translated (7.0f, (float) y + 2.0f));
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (layout.fontHeight);
    // setOpacity changes the colour that is current, so it has to follow setColour, which would
    // put the alpha back.
    if (! enabled)
        g.setOpacity (0.5f);
    g.drawFittedText (button.getButtonText(), layout.text, juce::Justification::centredLeft, 10);
}

//==============================================================================
juce::Rectangle<int> QLLookAndFeel::alertIconArea (int windowHeight, int textAreaHeight, bool crowded)
{
    // A window 150 high gives min (170, 130) = 130. If it is crowded and its text area is 40 high,
    // the square shrinks to 40 + 50 = 90.
    int c = juce::jmin (windowHeight + 20, 130);
    if (crowded)
        c = juce::jmin (c, textAreaHeight + 50);
    // The division gives a negative offset, cut towards zero: a square of 130 starts at -13 and
    // one of 125 at -12. The window's edge therefore clips the icon's top left part.
    const int d = c / -10;
    return { d, d, c, c };
}

// Paints from back to front: background, icon, text, then the frame. The text comes after the icon
// because the two can overlap, and the frame comes last so that the icon cannot cover it.
void QLLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                  juce::TextLayout& textLayout)
{
    const auto bg = alert.findColour (juce::AlertWindow::backgroundColourId);
    g.fillAll (bg);

    // Extra components or a third button make the box crowded, which ties the icon to the height
    // of the text.
    const auto icon = alertIconArea (alert.getHeight(), textArea.getHeight(),
                                     alert.containsAnyExtraComponents() || alert.getNumButtons() > 2);
    const float c = (float) icon.getWidth(), d = (float) icon.getX();

    int textIndent = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path shape;
        juce::Colour fill;
        juce::String glyph;
        juce::Rectangle<float> glyphArea (d, d, c, c);

        // Each icon colour is a light tint laid over the window's background, so the icons follow
        // a change of that background. The last branch takes whatever is neither a warning nor an
        // information box, which includes questions.
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (d + c * 0.5f, d, d + c, d + c, d, d + c);
            shape = shape.createPathWithRoundedCorners (5.0f);
            fill = bg.overlaidWith (juce::Colour (0x33ff0000));
            glyph = "!";
            // The exclamation mark is centred in an area an eighth taller than the icon. For an
            // icon of 130 that adds 16 pixels and lowers the mark by 8, towards the wide part of
            // the triangle.
            glyphArea.setHeight (c + (float) (icon.getWidth() / 8));
        }
        else if (type == juce::MessageBoxIconType::InfoIcon)
        {
            shape.addEllipse (d, d, c, c);
            fill = bg.overlaidWith (juce::Colour (0x280000ff));
            glyph = "i";
        }
        else
        {
            shape.addEllipse (d, d, c, c);
            fill = bg.overlaidWith (juce::Colours::gold.darker (0.4f).withAlpha (0.25f));
            glyph = "?";
        }

        g.setColour (fill);
        g.fillPath (shape);
        // The glyph in the background colour reads as cut out of the icon.
        g.setColour (bg);
        g.setFont (juce::Font (c * 0.9f, juce::Font::bold));
        g.drawText (glyph, glyphArea, juce::Justification::centred, false);
        // Moves the text to the right by a fixed amount, independent of the icon's size. Its width
        // shrinks by the same 80 below, so the right edge stays where it was.
        textIndent = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + textIndent, textArea.getY(),
                                              textArea.getWidth() - textIndent, textArea.getHeight()).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

int QLLookAndFeel::getAlertBoxWindowFlags()
{
    // No title bar flag is given; the visible edge of the box is the outline that drawAlertBox
    // paints.
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

std::unique_ptr<juce::FocusOutline> QLLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    // JUCE shows the ring in a window of its own, placed by getOutlineBounds in screen coordinates
    // and painted by drawOutline at that window's size. The FocusOutline returned below owns this
    // object.
    struct Ring final : juce::FocusOutline::OutlineWindowProperties
    {
        juce::Rectangle<int> getOutlineBounds (juce::Component& focused) override
        {
            return focused.getScreenBounds().expanded (focusRingWidth);
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            g.setColour (juce::Colour (focusRingColour));
            // The line is 2 pixels thick and centred 1 pixel inside the window, so it fills the
            // outer 2 of the 3 pixels added on each side. A control of 40 by 20 gets a window of
            // 46 by 26, with a 1-pixel gap between ring and control.
            g.drawRoundedRectangle (juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f), 4.0f, 2.0f);
        }
    };
    return std::make_unique<juce::FocusOutline> (std::make_unique<Ring>());
}

//==============================================================================
void QLLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Popups take the combo box colours, so that a drop-down list matches its box.
    // PopupMenu::backgroundColourId is what the menu bar below starts from.
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font QLLookAndFeel::getPopupMenuFont()
{
    return juce::Font (15.0f);
}

void QLLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent& menuBar)
{
    const auto base = shadeButtonColour (menuBar.findColour (juce::PopupMenu::backgroundColourId), false, false, false);

    // A disabled bar stays flat, without gradient or border lines.
    if (! menuBar.isEnabled())
    {
        g.fillAll (base);
        return;
    }

    const float stroke = 0.4f;
    // The area reaches 4 pixels past the bar on both sides, which puts the left and right border
    // lines out of sight. What remains visible is the line along the top and the bottom.
    const juce::Rectangle<float> area (-4.0f, 0.0f, (float) width + 8.0f, (float) height);
    if (area.getWidth() <= stroke * 1.1f || area.getHeight() <= stroke * 1.1f)
        return;

    juce::ColourGradient gradient (base, 0.0f, area.getY(), base.overlaidWith (juce::Colour (0x070000ff)), 0.0f, area.getBottom(), false);
    // Two stops only a hundredth apart make a sharp step at half height, from a whitened upper
    // half to a faintly blue lower one, which reads as glass.
    gradient.addColour (0.5, base.overlaidWith (juce::Colour (0x33ffffff)));
    gradient.addColour (0.51, base.overlaidWith (juce::Colour (0x110000ff)));
    g.setGradientFill (gradient);
    g.fillRect (area);

    g.setColour (juce::Colour (0x80000000));
    g.drawRect (area, stroke);
}

//==============================================================================
void QLLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // One pixel is kept free all round, so the 1-pixel outline centred on this edge is not
    // clipped.
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);

    // A disabled box shows no arrow; its background and outline are already drawn.
    if (! box.isEnabled())
        return;

    juce::Path arrow;
    // The triangle points down and scales with the button area. For an area of 20 by 20 at the
    // origin, the tip is at (10, 12) and the upper corners are at (14, 8) and (6, 8).
    arrow.addTriangle ((float) buttonX + (float) buttonW * 0.5f, (float) buttonY + (float) buttonH * 0.6f,
                       (float) buttonX + (float) buttonW * 0.7f, (float) buttonY + (float) buttonH * 0.4f,
                       (float) buttonX + (float) buttonW * 0.3f, (float) buttonY + (float) buttonH * 0.4f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font QLLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Grows with the box up to a height of 25 pixels, where 0.6 of it reaches the limit of 15.
    return juce::Font (juce::jmin ((float) box.getHeight() * 0.6f, 15.0f));
}

void QLLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const float t = (float) juce::jmin (w, h) * 0.075f;
    const float fw = (float) w, fh = (float) h;
    // Four passes, at 0, 0.3, 0.6 and 0.9, draw diagonals that get shorter towards the bottom
    // right corner. Each is a light line with a dark one shifted by its thickness, which looks
    // like a groove. The ends lie a pixel outside the component, so the lines run right up to its
    // edges.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, t);
        g.setColour (juce::Colours::darkgrey);
        g.drawLine (fw * i + t, fh + 1.0f, fw + 1.0f, fh * i + t, t);
    }
}

//==============================================================================
void QLLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // Reaches only the fallback grey of a tab at the back. A colour specified on the bar or in
    // this look is used as it is, without dimming.
    const float alpha = ! button.isEnabled() ? 0.3f : ((isMouseOver || isMouseDown) ? 1.0f : 0.8f);
    const bool front = button.getToggleState();

    auto colour = front ? juce::Colour (0xff1576fa) : juce::Colour (0xff6f6f6f).withMultipliedAlpha (alpha);
    const int id = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;
    // The bar's own colour comes first, then one specified in this look, then the fallback above.
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>(); bar != nullptr && bar->isColourSpecified (id))
        colour = bar->findColour (id);
    else if (isColourSpecified (id))
        colour = findColour (id);

    const auto area = button.getTextArea().toFloat();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const bool vertical = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    // From here on, length runs along the caption and depth across it, whichever side the tabs are
    // on. A left-hand tab with a text area of 30 by 80 has length 80 and depth 30.
    const float length = vertical ? area.getHeight() : area.getWidth();
    const float depth = vertical ? area.getWidth() : area.getHeight();

    // Trimmed as in getTabButtonBestWidth, so that the width measured there is that of the text
    // drawn here.
    const auto caption = button.getButtonText().trim();
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    auto font = tabCaptionFont (caption, length, depth);
    // The underline is the mark of keyboard focus on a tab. It is set after the font has been
    // fitted and does not change the caption's width.
    font.setUnderline (button.hasKeyboardFocus (false));
    text.append (caption, font, colour);

    juce::TextLayout layout;
    // The font was chosen to fit in less than this length, so the caption stays on one line.
    layout.createLayout (text, length);

    juce::AffineTransform transform;
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // Turned a quarter to the left and moved to the area's bottom left corner, so the
            // caption reads upwards. The right-hand case turns the other way from the top right
            // corner and reads downwards.
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            transform = juce::AffineTransform::translation (area.getX(), area.getY());
            break;
        default:
            jassertfalse;   // an orientation this drawing does not know: the text is drawn untransformed
            break;
    }

    g.addTransform (transform);
    // Drawn from the origin, because the transform already carries the position. Centring in the
    // length less the end margin puts the caption of an 80-pixel tab around 37.5, not 40.
    layout.draw (g, juce::Rectangle<float> (0.0f, 0.0f, tabCaptionRoom (length), depth));
}

juce::Font QLLookAndFeel::tabCaptionFont (const juce::String& caption, float length, float depth)
{
    juce::Font font (depth * 0.5f);
    // Two pixels of air, for the glyphs' anti-aliased edges.
    const float room = juce::jmax (1.0f, tabCaptionRoom (length) - 2.0f);
    // Take a length of 80 and a depth of 30: the font starts at 15 and the room is 73. A caption
    // 100 wide shrinks by 0.73 to a height of about 11. One 146 wide would need 0.5, so it stops
    // at 0.7, is then about 102 wide, and is narrowed to about 0.71 of that.
    const float width = font.getStringWidthFloat (caption);
    if (width <= room)
        return font;

    // Smaller first, while it stays readable; past that the glyphs are drawn narrower.
    font.setHeight (depth * 0.5f * juce::jmax (0.7f, room / width));
    const float smaller = font.getStringWidthFloat (caption);
    // The factor 0.99 leaves a little slack, so rounding cannot push the caption back over the
    // room.
    if (smaller > room)
        font.setHorizontalScale (room / smaller * 0.99f);
    return font;
}

int QLLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // The text area is the button less the overlap on either side; the caption needs its room
    // plus the end margin and a few pixels of air.
    const juce::Font font ((float) tabDepth * 0.5f);
    // The overlap is -1, so subtracting it twice adds 2 pixels. A caption 60 wide at depth 30
    // gives 60 + 5 + 12 + 2 = 79.
    int width = (int) std::ceil (font.getStringWidthFloat (button.getButtonText().trim())) + 5 + 12
              - getTabButtonOverlap (tabDepth) * 2;

    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    // Short captions still get a tab twice as long as it is deep.
    return juce::jmax (tabDepth * 2, width);
}

void QLLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar& bar, juce::Graphics& g)
{
    const juce::Colour top (0xfff9f8f9);
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, top.darker (0.2f), (float) bar.getHeight()));
    g.fillAll();
    g.setColour (juce::Colour (0xffaaaaaa));
    // Half a pixel up from the bottom edge centres the line on the last row, so it stays one sharp
    // pixel.
    g.drawLine (0.0f, (float) bar.getHeight() - 0.5f, (float) bar.getWidth(), (float) bar.getHeight() - 0.5f, 1.0f);
}

//==============================================================================
void QLLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width, int height)
{
    // The box takes three quarters of the height and is centred in it. A header 24 high gets a box
    // of 18 with an indent of 3, and its text starts at x = 26.
    const int size = (3 * height) / 4;
    const int indent = (height - size) / 2;
    drawTreeviewPlusMinusBox (g, juce::Rectangle<int> (indent, indent, size, size).toFloat(), juce::Colours::white, isOpen, false);

    const int textX = size + 2 * indent + 2;
    g.setColour (juce::Colour (0xffb8c1c8));
    g.setFont (juce::Font ((float) height * 0.7f, juce::Font::bold));
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void QLLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height, juce::PropertyComponent&)
{
    g.setColour (juce::Colour (0x66ffffff));
    // The last row of pixels is left unpainted, so what lies behind shows as a divider between
    // properties.
    g.fillRect (0, 0, width, height - 1);
}

void QLLookAndFeel::paintToolbarBackground (juce::Graphics& g, int w, int h, juce::Toolbar& toolbar)
{
    const auto background = toolbar.findColour (juce::Toolbar::backgroundColourId);
    const bool vertical = toolbar.isVertical();
    // The gradient runs across the bar's thickness: left to right on a vertical toolbar, top to
    // bottom on a horizontal one.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f, background.darker (0.5f),
                                             vertical ? (float) w - 1.0f : 0.0f, vertical ? 0.0f : (float) h - 1.0f, false));
    g.fillAll();
}

//==============================================================================
void QLLookAndFeel::fillBusyStripes (juce::Graphics& g, int width, int height, juce::Colour foreground, bool startBeforeEdge)
{
    const int stripeWidth = height * 2;
    // A height of 0 would make the remainder below divide by zero, and the image needs a real
    // size.
    if (stripeWidth <= 0 || width <= 0)
        return;
    // For a height of 20 the period is 40 pixels, so the position runs from 0 to 39 and starts
    // again after 600 ms. Restarting does not show, because the stripes repeat at that same
    // distance.
    const int position = (int) (juce::Time::getMillisecondCounter() / 15) % stripeWidth;

    juce::Path stripes;
    const float fh = (float) height, half = (float) stripeWidth * 0.5f;
    // Each stripe is half a period wide and leans by its own height, which makes 45 degrees. The
    // loop runs past the right edge because the lower end of a stripe lies further left than its
    // upper end.
    for (float x = (float) -(position + (startBeforeEdge ? stripeWidth : 0)); x < (float) (width + stripeWidth); x += (float) stripeWidth)
        stripes.addQuadrilateral (x, 0.0f, x + half, 0.0f, x, fh, x - half, fh);

    // The lozenge is painted once at full size and used as the fill, so its shine stands still
    // while the stripes move across it. The inner block ends the image's Graphics before the image
    // is used.
    juce::Image lozenge (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics lg (lozenge);
        drawGlassLozenge (lg, 1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, foreground, 0.5f, 0.0f, true, true, true, true);
    }

    g.setTiledImageFill (lozenge, 0, 0, 0.85f);
    g.fillPath (stripes);
}

void QLLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                     const juce::String& textToShow)
{
    // A fraction from 0 up to but not including 1 draws a lozenge of that share: a bar 202 wide at
    // 0.25 fills 200 * 0.25 = 50 pixels. Any other value, such as the negative one JUCE uses for
    // unknown progress, shows the stripes.
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    g.fillAll (background);

    // 1.0 counts as busy here: a finished job that has not closed its bar keeps moving.
    if (progress >= 0.0 && progress < 1.0)
        drawGlassLozenge (g, 1.0f, 1.0f, (float) juce::jlimit (0.0, (double) (width - 2), (width - 2) * progress), (float) (height - 2),
                          foreground, 0.5f, 0.0f, true, true, true, true);
    else
        fillBusyStripes (g, width, height, foreground, true);

    if (textToShow.isNotEmpty())
    {
        // The text can lie across the filled and the empty part, so its colour is chosen to stand
        // out from both.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
