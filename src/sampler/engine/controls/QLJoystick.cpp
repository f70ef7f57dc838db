/*
 * Turns mouse, key and program input into an X and a Y value and draws them as a thumb over a
 * grid. The two Values hold the position; the thumb is derived from them through the pixel scales,
 * so the scales must be current before it is placed. A left-button drag leaves the stick where it
 * is let go and moves the rest point there, while a drag with another button springs back to the
 * rest point. User moves are reported through tellListeners(), whereas a change arriving through a
 * Value just redraws.
 */
#include "sampler/engine/controls/QLJoystick.h"

#include <cmath>

QLJoystick::QLJoystick()
    : juce::Component ("Joystick")
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    // Assigned before the listeners are added, so these first values cause no valueChanged().
    xValue = 0.0;
    yValue = 0.0;
    updateScale();
    centreRest();
    xValue.addListener (this);
    yValue.addListener (this);
}

QLJoystick::~QLJoystick()
{
    xValue.removeListener (this);
    yValue.removeListener (this);
}

void QLJoystick::updateScale()
{
    // Pixels per unit of value: 200 pixels over a range of 0 to 1 gives 200. An empty range gives
    // 0 instead of a division by zero.
    xScale = xMax > xMin ? (float) (getWidth() / (xMax - xMin)) : 0.0f;
    yScale = yMax > yMin ? (float) (getHeight() / (yMax - yMin)) : 0.0f;
}

// Moves the values along with the rest point. setRange() ends here even if the ranges are
// unchanged, so calling it puts the stick back in the middle.
void QLJoystick::centreRest()
{
    // Positions are offsets over each range's length (every owner's ranges start at 0).
    restX = (xMax - xMin) / 2.0;
    restY = (yMax - yMin) / 2.0;
    xValue = restX;
    yValue = restY;
}

void QLJoystick::setRange (double newXMin, double newXMax, double newYMin, double newYMax, double newInterval)
{
    bool changed = false;
    if (newXMin != xMin || newXMax != xMax)
    {
        xMin = newXMin;
        xMax = newXMax;
        changed = true;
    }
    if (newYMin != yMin || newYMax != yMax)
    {
        yMin = newYMin;
        yMax = newYMax;
        changed = true;
    }
    interval = newInterval;

    // Decimals of the interval: 7 less the trailing zero digits of |interval| x 10^7.
    auto scaled = (juce::int64) std::llround (std::abs (interval) * 1.0e7);
    // An interval of 0.25 gives 2500000, five zeros and so 2 places; 10 would give eight zeros,
    // but the limit of 7 keeps the result at 0. An interval of 0 skips the loop and yields 7
    // places.
    int trailing = 0;
    while (scaled != 0 && scaled % 10 == 0 && trailing < 7)
    {
        scaled /= 10;
        ++trailing;
    }
    decimalPlaces = 7 - trailing;

    if (changed)
        setValues (getX(), getY(), false);
    // setValues() placed the thumb with the old scales, so it is placed again once the scales and
    // the centre are up to date.
    updateScale();
    centreRest();
    updateThumbPosition();
}

double QLJoystick::constrain (double v, double minimum, double maximum) const
{
    // Tested first, so an empty or reversed range yields its minimum.
    if (v <= minimum || minimum >= maximum)
        return minimum;
    if (v >= maximum)
        return maximum;
    // Steps are counted from the minimum and halves round up: with minimum 0 and interval 0.25,
    // 0.4 becomes 0.5.
    if (interval > 0.0)
        return minimum + interval * std::floor ((v - minimum) / interval + 0.5);
    return v;
}

void QLJoystick::setValues (double x, double y, bool notify)
{
    // Comparing after the constraint means that pushing against an end of the range changes
    // nothing and notifies nobody. Repainting is left to valueChanged(), which a changed Value
    // triggers.
    const double newX = constrain (x, xMin, xMax);
    const double newY = constrain (y, yMin, yMax);
    bool changed = false;
    if (newX != getX())
    {
        xValue = newX;
        changed = true;
    }
    if (newY != getY())
    {
        yValue = newY;
        changed = true;
    }
    if (changed && notify)
        tellListeners();
    updateThumbPosition();
}

void QLJoystick::tellListeners()
{
    listeners.call ([this] (Listener& l) { l.joystickValueChanged (*this); });
    joystickMoved (getX(), getY());
}

void QLJoystick::valueChanged (juce::Value&)
{
    updateThumbPosition();
    repaint();
}

void QLJoystick::resized()
{
    updateScale();
    updateThumbPosition();
}

void QLJoystick::updateThumbPosition()
{
    const double x = getX();
    const double y = getY();
    // With a height of 200 and a Y of 0.25 the thumb is at pixel 50, or at 150 when inverted.
    // Mirroring as 1 - y presumes a Y range of 0 to 1.
    int tx = (int) std::floor (x * xScale);
    int ty = (int) std::floor (yScale * (invertY ? 1.0 - y : y));
    // At either end of a range the thumb stays one pixel inside the frame.
    if (x <= xMin) tx = juce::jmax (tx, 1);
    if (x >= xMax) tx = juce::jmin (tx, getWidth() - 1);
    if (y <= yMin || y >= yMax) ty = juce::jlimit (1, juce::jmax (1, getHeight() - 1), ty);
    thumb = { tx, ty };
}

void QLJoystick::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    velocityPress = false;
    menuOpen = false;

    if (e.mods.isPopupMenu() && menuEnabled)
    {
        // Stays set until the next press, so that the drag and release belonging to the menu click
        // are ignored.
        menuOpen = true;
        juce::PopupMenu menu;
        menu.addItem (1, "velocity-sensitive mode", true, velocitySensitive);
        // The menu answers later, when the joystick may already be deleted; the safe pointer is
        // then null.
        juce::Component::SafePointer<QLJoystick> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
        {
            if (safe != nullptr && result == 1)
                safe->velocitySensitive = ! safe->velocitySensitive;
        });
        return;
    }

    pressOrigin = e.getPosition();
    if (velocitySensitive)
        velocityPress = true;
    joystickPressed();
    // Handles the press as a drag of zero length, so the stick jumps to the pointer at once, after
    // joystickPressed() has run.
    mouseDrag (e);
}

void QLJoystick::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || menuOpen)
        return;

    const auto p = pressOrigin + e.getOffsetFromDragStart();
    double x = getX(), y = getY();
    // Shift holds X and Ctrl holds Y, which limits a drag to one axis. With a width of 200 and a
    // range of 0 to 1, pixel 50 gives 0.25 and anything beyond the right edge gives 1.
    if (! e.mods.isShiftDown())
        x = p.x < 0 ? 0.0 : (p.x < getWidth() ? p.x / (double) xScale : xMax - xMin);
    if (! e.mods.isCtrlDown())
    {
        const double screenY = p.y < 0 ? 0.0 : (p.y > getHeight() ? yMax - yMin : p.y / (double) yScale);
        y = invertY ? 1.0 - screenY : screenY;
    }

    sticky = e.mods.isLeftButtonDown();
    if (sticky)
    {
        // The rest point keeps Y in screen direction: an inverted stick a quarter of the way down
        // has y 0.75 and restY 0.25. mouseUp() mirrors it back.
        restX = x;
        restY = invertY ? 1.0 - y : y;
    }

    xValue = x;
    yValue = y;
    updateThumbPosition();
    repaint();
    tellListeners();
}

void QLJoystick::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled() || menuOpen)
        return;

    if (! sticky)
    {
        xValue = restX;
        yValue = invertY ? 1.0 - restY : restY;
        updateThumbPosition();
        repaint();
    }
    // Sent after the spring back, so listeners read the final position before joystickReleased()
    // runs.
    tellListeners();
    joystickReleased();
    velocityPress = false;
}

bool QLJoystick::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Up lowers Y by one interval and down raises it. The key counts as handled even when the
    // stick is already at the end of its range.
    if (code == juce::KeyPress::upKey)    { setValues (getX(), getY() - interval, true); return true; }
    if (code == juce::KeyPress::downKey)  { setValues (getX(), getY() + interval, true); return true; }
    if (code == juce::KeyPress::leftKey)  { setValues (getX() - interval, getY(), true); return true; }
    if (code == juce::KeyPress::rightKey) { setValues (getX() + interval, getY(), true); return true; }
    return false;
}

void QLJoystick::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The component is declared opaque, so its whole area has to be filled here.
    g.fillAll (background);

    const juce::Colour frame (0xff416387);
    g.setColour (frame);
    juce::Path outline;
    // The half-pixel inset puts the one-pixel stroke exactly on the outermost pixels.
    outline.addRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
    g.drawLine (w / 2.0f, 0.0f, w / 2.0f, h, 1.0f);
    g.drawLine (0.0f, h / 2.0f, w, h / 2.0f, 1.0f);

    g.setColour (frame.darker (0.8f));
    for (float f : { 0.25f, 0.75f })
    {
        g.drawLine (w * f, 0.0f, w * f, h, 1.0f);
        g.drawLine (0.0f, h * f, w, h * f, 1.0f);
    }

    // restY is already in screen direction, so it is scaled without the mirroring that the thumb
    // needs.
    const float restPixelX = (float) (restX * xScale), restPixelY = (float) (restY * yScale);
    g.setColour (juce::Colour (0xffffffe0));
    g.drawEllipse (restPixelX - 4.5f, restPixelY - 4.5f, 9.0f, 9.0f, 1.0f);

    g.setColour (getThumbColour());
    const float tx = (float) thumb.x, ty = (float) thumb.y;
    g.fillEllipse (tx - 2.5f, ty - 2.5f, 5.0f, 5.0f);
    g.drawEllipse (tx - 4.5f, ty - 4.5f, 9.0f, 9.0f, 1.0f);
}
