/*
 * Draws an LED bar by putting down the fully lit picture and covering its unlit stretches with a
 * darkened copy. Setters store values and ask for a repaint; fall-off and peak hold advance inside
 * paint, so painting changes the meter's state. The owner therefore has to keep calling setLevel,
 * even with an unchanged level, for the fall and the held peak to move on. Paint leaves the
 * holding and falling flags behind to tell setLevel whether such a repaint is still needed.
 */
#include "sampler/panels/base/QLVUMeterComponent.h"

#include <cmath>

namespace
{
/** The display scale: 0 at 0, 1 at full scale, about 0.74 at half. */
double meterScale (double x) noexcept
{
    return std::log10 (9.0 * x + 1.0);
}

int roundAway (double v) noexcept
{
    return (int) std::round (v);
}

struct LedColour
{
    float r, g, b;
};

// t is 0 at the first LED and just under 1 at the last. The default scale goes from (0, 0.5, 1)
// through about (1, 1, 0) at 0.75 towards (1, 0, 0); mode 3 is symmetric about its (0, 0.5, 1) at
// t = 0.5.
LedColour ledColour (int mode, float t) noexcept
{
    switch (mode)
    {
        case 1: case 2: case 4:
            return { 0.0f, 0.6666667f, 1.0f };
        case 3:
            if (t < 0.25f)   return { 1.0f, 4.0f * t, 0.0f };
            if (t > 0.75f)   return { 1.0f, 1.0f - 4.0f * (t - 0.75f), 0.0f };
            if (t > 0.5f)    return { 4.0f * (t - 0.5f), 2.0f * (t - 0.5f) + 0.5f, 1.0f - 4.0f * (t - 0.5f) };
            return { 1.0f - 4.0f * (t - 0.25f), 1.0f - (2.0f * t - 0.5f), 4.0f * (t - 0.25f) };
        default:
            if (t < 0.75f)   return { t / 0.75f, 0.66f * t + 0.5f, 1.0f - t / 0.75f };
            return { 1.0f, 1.0f - 4.0f * (t - 0.75f), 0.0f };
    }
}

juce::uint8 channel (float v) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, (int) v);
}
}

QLVUMeterComponent::QLVUMeterComponent()
{
    setInterceptsMouseClicks (false, false);
}

QLVUMeterComponent::~QLVUMeterComponent() = default;

void QLVUMeterComponent::requestRepaint()
{
    ++repaints;
    repaint();
}

void QLVUMeterComponent::setMode (int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    // The reversed meter rests at 1; a start at 0 would light its whole bar until the next level
    // arrives.
    level = heldValue = (mode == monochromeReversed ? 1.0f : 0.0f);
    fallRate = 0.0f;
    fallLevel = 0.0f;
    lastHoldTime = 0;
    requestRepaint();
}

void QLVUMeterComponent::setLevel (float newLevel)
{
    const bool changed = newLevel != level || std::isnan (newLevel);
    // An equal level must still repaint while a peak is held or the bar is falling, or the display
    // would freeze part-way.
    if (! changed && ! holding && ! falling)
        return;
    level = newLevel;
    requestRepaint();
}

void QLVUMeterComponent::setFalloff (float rate)
{
    if (rate == fallRate)
        return;
    fallRate = rate;
    requestRepaint();
}

void QLVUMeterComponent::setHold (float seconds)
{
    if (seconds == holdTime)
        return;
    holdTime = seconds;
    requestRepaint();
}

void QLVUMeterComponent::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    background = {};
    requestRepaint();
}

void QLVUMeterComponent::clear()
{
    level = 0.0f;
    fallLevel = 0.0f;
    // With fallLevel at 0 the huge elapsed time that a zero stamp gives is harmless, as it is
    // multiplied by 0. The held value stays, but the zero hold stamp makes it count as expired
    // once the clock exceeds the hold time.
    lastFallTime = 0;
    lastHoldTime = 0;
    requestRepaint();
}

void QLVUMeterComponent::resized()
{
    background = {};
}

void QLVUMeterComponent::buildImages (int longSide, int shortSide, int n, int length)
{
    ++imageBuilds;
    background = juce::Image (juce::Image::ARGB, longSide, shortSide, true);
    {
        juce::Graphics g (background);
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, n, shortSide);

        // Each LED has a lit column x0 and a shaded one beside it; column p stays black as the
        // gap. With n = 98, p runs from 3 to 96 and gives 32 LEDs, starting at columns 1, 4 and so
        // on up to 94.
        for (int p = 3; p <= n - 1; p += 3)
        {
            const int x0 = p - 2;
            const auto t = (float) ((double) (p - 3) / (double) length);
            const auto c = ledColour (mode, t);
            const auto lit = juce::Colour (channel (255.0f * c.r + 0.2f), channel (255.0f * c.g), channel (255.0f * c.b));
            const auto shade = juce::Colour (channel (0.7f * 255.0f * c.r), channel (0.7f * 255.0f * c.g),
                                             channel (0.7f * 255.0f * c.b));
            g.setColour (lit);
            g.drawLine ((float) x0 + 0.5f, 1.0f, (float) x0 + 0.5f, (float) shortSide - 1.0f, 1.0f);
            g.setColour (shade);
            g.drawLine ((float) x0 + 1.5f, (float) shortSide - 1.0f, (float) x0 + 1.5f, 1.0f, 1.0f);
        }

        juce::ColourGradient gloss (juce::Colours::white.withAlpha (0.25f), 1.0f, 1.0f,
                                    juce::Colours::black.withAlpha (0.25f), 1.0f, (float) shortSide - 1.0f, false);
        gloss.addColour (0.5, juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.0f));
        g.setGradientFill (gloss);
        g.fillRect (1, 1, length, shortSide - 2);
    }

    // Starting from the finished bar makes the overlay opaque there, so cover replaces lit pixels
    // with darker ones of the same LED.
    overlay = juce::Image (juce::Image::ARGB, longSide, shortSide, true);
    juce::Graphics g (overlay);
    g.drawImageAt (background, 0, 0);
    juce::ColourGradient shadow (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.7f), 1.0f, 1.0f,
                                 juce::Colour::fromFloatRGBA (0.05f, 0.05f, 0.05f, 0.75f), 1.0f, (float) shortSide - 1.0f, false);
    shadow.addColour (0.4, juce::Colour::fromFloatRGBA (0.05f, 0.05f, 0.05f, 0.7f));
    shadow.addColour (0.401, juce::Colour::fromFloatRGBA (0.05f, 0.05f, 0.05f, 0.9f));
    g.setGradientFill (shadow);
    g.fillAll();
}

void QLVUMeterComponent::cover (juce::Graphics& g, int x, int width, int shortSide) const
{
    if (width <= 0)
        return;
    g.drawImage (overlay, x, 1, width, shortSide - 2, x, 1, width, shortSide - 2);
}

void QLVUMeterComponent::paint (juce::Graphics& g)
{
    if (getHeight() < 2)
        return;

    const int W = vertical ? getHeight() : getWidth();
    const int H = vertical ? getWidth() : getHeight();
    // n leaves one border column, whole LEDs of 3 columns and another border column; L is the LED
    // part, a multiple of 3. W = 100 gives n = 98 and L = 96, while W below 5 leaves no room for
    // an LED.
    const int n = W - ((W + 1) % 3);
    const int L = n - 2;
    if (L <= 0 || H < 2)
        return;

    if (background.isNull())
        buildImages (W, H, n, L);

    // The drawing below assumes a horizontal bar. The quarter turn sends (x, y) to (y, height -
    // x), which puts the bar's start at the bottom.
    if (vertical)
        g.addTransform (juce::AffineTransform::rotation (-1.5707964f).translated (0.0f, (float) getHeight()));
    g.drawImageAt (background, 0, 0);

    // Microseconds of a steady clock: a wall clock set back would hold the fall still.
    const auto now = (juce::int64) (juce::Time::getMillisecondCounterHiRes() * 1000.0);
    float v = juce::jmin (level, 1.0f);
    if (! (v >= 0.0f))
        v = 0.0f;   // negative or NaN

    float x = v;
    if (fallRate > 0.0f && mode != monochromeReversed)
    {
        // The loss is proportional to the level: at rate 2.5 and 30 ms between paints, 1.0 drops
        // to 0.925. A long pause can push the result below 0, and the comparison with v then lifts
        // it back to the real level.
        fallLevel = fallLevel - (float) ((double) (now - lastFallTime) / 1000000.0) * fallLevel * fallRate;
        if (v > fallLevel)
            fallLevel = v;
        lastFallTime = now;
        // A proportional fall never quite reaches 0, so this threshold ends the extra repaints.
        falling = fallLevel > 1e-8f;
        x = fallLevel;
    }
    else
    {
        fallLevel = 0.0f;
        lastFallTime = 0;
        falling = false;
    }

    const double S = (double) (L + 1);
    const auto takePeak = [this, now, x]
    {
        heldValue = x;
        lastHoldTime = now;
        holding = true;
    };

    if (holdTime > 0.0f)
    {
        // An expired hold drops the peak to the displayed level before the branches below compare
        // the two, so a new peak is taken only if the level exceeds it, or undercuts it in the
        // reversed mode.
        if (now - (juce::int64) (holdTime * 1000.0f * 1000.0f) > lastHoldTime)
        {
            heldValue = x;
            lastHoldTime = now;
            holding = false;
        }

        if (mode == monochromeReversed)
        {
            if (x < heldValue)
                takePeak();
            // The peak is the lowest level here. With L = 96, x = 0.5 and a held 0.25, A is 50 and
            // hx 47, so columns 1 to 47 are covered; the second cover takes 51 to 72, leaving the
            // peak LED at 49 and 50 and the bar from 73 on.
            const int A = roundAway (meterScale (heldValue) * S);
            const int hx = juce::jmax (A - (A % 3) - 1, 0);
            cover (g, 1, hx, H);
            const int C = roundAway ((1.0 - meterScale (x)) * S);
            const int bw = juce::jmin (juce::jmax (L - (C - C % 3) - hx - 3, 0), L);
            const int bx = juce::jmin (hx + 3, L) + 1;
            cover (g, bx, bw, H);
        }
        else if (mode == standardCentred)
        {
            if (x > heldValue)
                takePeak();
            const int u = roundAway ((1.0 - meterScale (x)) * 0.5 * S);
            cover (g, 1, u, H);
            cover (g, L - u + 1, u, H);
        }
        else
        {
            if (x > heldValue)
                takePeak();
            // Both edges snap to whole LEDs, and the 3 columns taken off bw keep the peak LED lit.
            // With L = 96, x = 0.5 and a held 1.0, hx is 0 and vx 72, so columns 73 to 93 are
            // covered and the last LED stays lit.
            const int A = roundAway ((1.0 - meterScale (heldValue)) * S);
            const int hx = A - (A % 3);
            const int B = roundAway (meterScale (x) * S);
            const int vx = B - (B % 3);
            const int bw = juce::jmin (juce::jmax (L - vx - hx - 3, 0), L);
            cover (g, vx + 1, bw, H);
            cover (g, L - hx + 1, hx, H);
        }
    }
    else
    {
        const double d = meterScale (x);
        if (mode == monochromeReversed)
        {
            cover (g, 1, (int) ((double) L * d), H);
        }
        else if (mode == standardCentred)
        {
            // Half of the unlit part goes to each end: x = 0.5 with L = 96 gives u = 13, covering
            // columns 1 to 13 and 84 to 96.
            const int u = roundAway ((1.0 - d) * 0.5 * S);
            cover (g, 1, u, H);
            cover (g, L - u + 1, u, H);
        }
        else
        {
            // This edge is not snapped to LEDs: x = 0.5 with L = 96 covers 24 columns from column
            // 72.
            cover (g, (int) ((double) L * d + 1.0), (int) ((1.0 - d) * (double) L), H);
        }
    }
}
