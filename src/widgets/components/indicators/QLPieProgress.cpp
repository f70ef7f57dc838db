/*
 * Stores a limited progress value and paints it in layers: disc, then pie, then ring. The disc and
 * pie are clipped to the disc's shape, and the ring is drawn after that clip is lifted.
 */
#include "widgets/components/indicators/QLPieProgress.h"

QLPieProgress::QLPieProgress()
{
    setColour (outlineColourId, juce::Colour (0xff00008b));
    setColour (pieColourId, juce::Colour (0xffadd8e6));
    setColour (backgroundColourId, juce::Colour (0xffd3d3d3));
}

void QLPieProgress::setProgress (double value)
{
    progress = juce::jlimit (0.0, 1.0, value);
    repaint();
}

void QLPieProgress::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::PathStrokeType stroke1 (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType stroke2 (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path disc;
    disc.addEllipse (bounds);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (disc);
        g.setColour (findColour (backgroundColourId));
        g.fillPath (disc);

        // Angles run clockwise from the top, so 0.25 gives a quarter turn, ending at 3 o'clock. At
        // 0 the pie is skipped altogether.
        const float angle = (float) (progress * juce::MathConstants<double>::twoPi);
        if (angle != 0.0f)
        {
            juce::Path pie;
            const float radius = bounds.getWidth() / 2.0f;
            pie.addPieSegment (bounds.getCentreX() - radius, bounds.getCentreY() - radius, radius * 2.0f, radius * 2.0f,
                               0.0f, angle, 0.0f);
            pie.closeSubPath();
            g.setColour (findColour (pieColourId));
            g.fillPath (pie);
            // A full pie gets no outline, which would leave a line from the centre to the top. The
            // exact comparison works because setProgress() limits larger values to exactly 1.0.
            if (progress != 1.0)
            {
                g.setColour (findColour (outlineColourId));
                g.strokePath (pie, stroke1);
            }
        }
    }
    g.setColour (findColour (outlineColourId));
    // Drawn outside the clipped block, or the outer half of the two-pixel stroke would be cut
    // away.
    g.strokePath (disc, stroke2);
}
