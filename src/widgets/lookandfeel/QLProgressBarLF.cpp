/*
 * Paints the progress bar in one of two ways, chosen by the progress value, and hands the text
 * button's background to the base class's helper. The constructor's colours are defaults, looked
 * up through the bar at each paint. Both ways clip to a rounded shape before laying down the
 * foreground.
 */
#include "widgets/lookandfeel/QLProgressBarLF.h"

#include "widgets/lookandfeel/QLLookAndFeel.h"

QLProgressBarLF::QLProgressBarLF()
{
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff272727));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffaec72f));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeeeeee));
}

void QLProgressBarLF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool isMouseOver, bool isButtonDown)
{
    if (button.getWidth() - 1 <= 0 || button.getHeight() - 1 <= 0)
        return;
    drawConnectedButtonBackground (g, button, backgroundColour, isMouseOver, isButtonDown, (float) button.getHeight() - 1.0f);
}

void QLProgressBarLF::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                       const juce::String&)
{
    // Asked of the bar rather than of this object, so a colour set on the bar itself wins over the
    // constructor's.
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const float w = (float) width, h = (float) height;

    // A corner of 0.7 x the height is more than JUCE allows, which limits it to half the
    // smaller side: the shapes come out as pills.
    if (progress >= 0.0 && progress <= 1.0)
    {
        juce::Path track;
        track.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 0.7f * h);
        g.setColour (background);
        g.fillPath (track);
        g.setColour (background.darker (1.0f));
        g.strokePath (track, juce::PathStrokeType (1.0f));

        // The track's stroke covers the outermost pixel, so the fill is kept one pixel in and
        // leaves that edge visible.
        juce::Path inner;
        inner.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 0.7f * (h - 2.0f));
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (inner);
        g.setColour (foreground);
        // Whole pixels, rounded down: on a width of 201, 0.5 fills 100 pixels and 0.004 fills
        // none.
        g.fillRect (0, 0, (int) (w * (float) progress), height);
        return;
    }

    // Reached by a negative value, one above 1, or NaN, which fails both comparisons.
    juce::Path pill;
    pill.addRoundedRectangle (0.0f, 0.0f, w, h, 0.7f * h);
    g.setColour (background);
    g.fillPath (pill);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (pill);
    QLLookAndFeel::fillBusyStripes (g, width, height, foreground, false);
}
