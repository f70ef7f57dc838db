#pragma once

#include "QLJuce.h"

/**
    The LED-bar level meter of the sampler's panels and pages. The owner hands it a linear level
    (1.0 full scale) every 30 ms or so; the meter adds its own display fall-off and peak hold.
    LEDs are 3 pixels apart (2 lit, 1 gap) on a log10 (1 + 9x) scale; the lit bar and its darkened
    copy are drawn once per size and orientation, and each repaint covers the unlit part with the
    darkened copy. A level above 1 draws as 1, a negative or NaN level as 0. Message thread only.
*/
class QLVUMeterComponent : public juce::Component
{
public:
    enum Mode
    {
        standard = 0,            // blue through yellow to red, lit from the start
        monochrome = 1,          // all LEDs (0, 170, 255)
        monochromeReversed = 2,  // a reduction meter: lit from the end back, nothing at 1 (rest)
        standardCentred = 3      // red at both ends, blue in the middle, lit from the centre out
    };

    QLVUMeterComponent();
    ~QLVUMeterComponent() override;

    /** A new mode sets level and held peak to 1 (mode 2) or 0, clears the fall-off and repaints;
        the same mode does nothing. Set it before the fall-off. */
    void setMode (int newMode);
    /** Repaints when the level changed (a NaN always counts as changed) or while holding or
        falling. */
    void setLevel (float newLevel);
    /** Display fall-off rate per second; 0 or less: none. */
    void setFalloff (float ratePerSecond);
    /** Peak hold in seconds; 0 or less: none. */
    void setHold (float seconds);
    /** Bottom to top instead of left to right; the LED pictures are made again. */
    void setVertical (bool shouldBeVertical);
    /** Level, falling level and time stamps back to 0, repainted. */
    void clear();

    int getMode() const noexcept          { return mode; }
    float getLevel() const noexcept       { return level; }
    float getFallRate() const noexcept    { return fallRate; }
    float getHoldTime() const noexcept    { return holdTime; }
    float getHeldValue() const noexcept   { return heldValue; }
    bool isHolding() const noexcept       { return holding; }
    bool isFalling() const noexcept       { return falling; }
    bool isVertical() const noexcept      { return vertical; }
    /** How often a setter asked for a repaint, and how often the LED pictures were made. */
    int getNumRepaints() const noexcept   { return repaints; }
    int getNumImageBuilds() const noexcept  { return imageBuilds; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void requestRepaint();
    void buildImages (int longSide, int shortSide, int n, int length);
    void cover (juce::Graphics& g, int x, int width, int shortSide) const;

    int mode = 0;
    float level = 0.0f;
    float holdTime = 0.0f;
    bool holding = false;
    juce::int64 lastHoldTime = 0;
    float heldValue = 0.0f;
    float fallRate = 0.0f;
    bool falling = false;
    float fallLevel = 0.0f;
    juce::int64 lastFallTime = 0;
    juce::Image background, overlay;
    bool vertical = false;
    int repaints = 0, imageBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (QLVUMeterComponent)
};
