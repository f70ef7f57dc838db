/*
 * Keeps a draggable puck, its bound Values and the drawing of the pad in step. A drag writes X and
 * Y, derives radius and angle from them, then moves the puck and tells the listeners. A change of
 * X or Y also arrives through valueChanged, which moves the puck and repaints but calls no
 * listeners. Both ways go through updatePuck, which keeps the position inside the unit circle.
 */
#include "sampler/engine/panner/QLPannerComponent.h"

#include "sampler/engine/panner/QLSurroundPanner.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"

#include <cmath>

QLPannerComponent::QLPannerComponent (boost::shared_ptr<QLSurroundPanner> m) : model (std::move (m))
{
    X = 0.5;
    Y = 0.5;
    radius = 0.0;
    angle = 0.0;
    X.addListener (this);
    Y.addListener (this);
}

QLPannerComponent::~QLPannerComponent()
{
    X.removeListener (this);
    Y.removeListener (this);
}

void QLPannerComponent::setSpeakerSymbol (const juce::Path& symbol)
{
    speakerSymbol = symbol;
    resized();
}

void QLPannerComponent::resized()
{
    pixelsPerUnitX = getWidth() / (xMax - xMin);
    pixelsPerUnitY = getHeight() / (yMax - yMin);
    // Fits the symbol into a 15-pixel box centred on the origin, so paint can rotate it about its
    // own centre before moving it.
    if (! speakerSymbol.isEmpty())
        speakerSymbol.applyTransform (speakerSymbol.getTransformToScaleToFit (-7.5f, -7.5f, 15.0f, 15.0f, true));
    updatePuck();
}

void QLPannerComponent::updatePuck()
{
    double x = X.getValue(), y = Y.getValue();
    const double u = 2.0 * x - 1.0, v = 2.0 * y - 1.0;
    // Tests the distance from the centre: X = Y = 1 gives u = v = 1, length 1.41 and an angle of
    // 45 degrees, so both are pulled back to about 0.854.
    if (std::sqrt (u * u + v * v) > 1.0)
    {
        const double phi = std::atan2 (v, u);
        x = (std::cos (phi) + 1.0) / 2.0;
        y = (std::sin (phi) + 1.0) / 2.0;
        // Setting them notifies asynchronously; the puck already stands on the circle.
        X = x;
        Y = y;
    }

    // The 8-pixel margin keeps the puck's 12-pixel ring inside the pad: at width 216, puck.x runs
    // from 8 to 208, and its two ends then move one pixel inwards to 9 and 207.
    puck.x = juce::roundToInt (x * (getWidth() - 16) + 8);
    puck.y = juce::roundToInt ((getHeight() - 16) * (invertY ? 1.0 - y : y) + 8);
    if (x == xMin) ++puck.x;
    if (x == xMax - xMin) --puck.x;
    if (y == yMin) ++puck.y;
    if (y == yMax - yMin) --puck.y;
}

void QLPannerComponent::valueChanged (juce::Value&)
{
    updatePuck();
    repaint();
}

void QLPannerComponent::callListeners()
{
    // Walking backwards lets a listener remove itself during the callback without another being
    // skipped.
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->pannerMoved (*this);
}

void QLPannerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! (e.mods.isLeftButtonDown() || e.mods.isMiddleButtonDown()))
        return;
    mouseDownPosition = e.getMouseDownPosition();
    mouseDrag (e);
}

void QLPannerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const int px = mouseDownPosition.x + e.getDistanceFromDragStartX();
    const int py = mouseDownPosition.y + e.getDistanceFromDragStartY();
    if (! e.mods.isShiftDown())
        X = px < 0 ? 0.0 : px >= getWidth() ? xMax - xMin : px / pixelsPerUnitX;
    if (! e.mods.isCtrlDown())
    {
        double y = py < 0 ? 0.0 : py > getHeight() ? yMax - yMin : py / pixelsPerUnitY;
        if (invertY)
            y = 1.0 - y;
        Y = y;
    }

    // X and Y may still lie outside the circle here, so radius is limited to 1; pulling them back
    // later keeps the angle.
    const double u = 2.0 * (double) X.getValue() - 1.0, v = 2.0 * (double) Y.getValue() - 1.0;
    radius = juce::jlimit (0.0, 1.0, std::sqrt (u * u + v * v));
    // Measures the angle from the positive v axis instead: v = 1 gives 0, u = 1 gives pi/2, u = -1
    // gives -pi/2. Results above pi wrap, so 5pi/4 becomes -3pi/4.
    double theta = juce::MathConstants<double>::halfPi - std::atan2 (v, u);
    if (theta > juce::MathConstants<double>::pi)
        theta -= juce::MathConstants<double>::twoPi;
    angle = (double) samplerParameterToNormalised ("layer_spantheta", (float) theta);
    // The position goes back onto the circle first, so listeners that read X and Y get the
    // corrected values.
    updatePuck();
    callListeners();
}

void QLPannerComponent::mouseUp (const juce::MouseEvent&)
{
    if (isEnabled())
        callListeners();
}

void QLPannerComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Colour line (65, 99, 135);

    g.setColour (line);
    g.drawRect (getLocalBounds().toFloat().reduced (0.5f), 1.0f);
    g.drawLine (w / 2, 0, w / 2, h, 1.0f);
    g.drawLine (0, h / 2, w, h / 2, 1.0f);

    g.setColour (line.darker (0.8f));
    for (float f : { 0.25f, 0.75f })
    {
        g.drawLine (w * f, 0, w * f, h, 1.0f);
        g.drawLine (0, h * f, w, h * f, 1.0f);
    }

    g.setColour (juce::Colour (0x33ffff00));
    g.drawEllipse (getLocalBounds().toFloat().reduced (2.0f), 2.0f);

    if (model != nullptr && ! speakerSymbol.isEmpty())
    {
        g.setColour (juce::Colour (0xff86c55f));
        // Half the shorter side less half a symbol: 92.5 for a pad 200 pixels square.
        const float c = (float) (juce::jmin (getWidth() / 2, getHeight() / 2)) - 7.5f;
        for (int i = 0; i < model->getNumSpeakers(); ++i)
        {
            float sx = 0.5f, sy = 0.5f;
            model->getSpeakerPosition (i, sx, sy);
            const auto transform = juce::AffineTransform::rotation (juce::degreesToRadians (model->getSpeakerAngle (i) + 90.0f))
                                       .translated ((2.0f * sx - 1.0f) * c + c, c - (2.0f * sy - 1.0f) * c);
            g.fillPath (speakerSymbol, transform);
        }
    }

    g.setColour (juce::Colour (0xffffa500));
    g.fillEllipse ((float) puck.x - 3.0f, (float) puck.y - 3.0f, 6.0f, 6.0f);
    g.drawEllipse ((float) puck.x - 6.0f, (float) puck.y - 6.0f, 12.0f, 12.0f, 1.0f);
}
