/*
 * Paints a curve through the spliner's points and turns mouse gestures into edits of those points.
 * The spliner owns the data in normalised coordinates; this component keeps only the hovered and
 * dragged indices and the looks. mouseMove finds the hovered point, mouseDown turns it into the
 * dragged one, and mouseDrag moves it, so a drag depends on the hover found before it. Without a
 * spliner, the mouse does nothing and only the background is painted.
 */
#include "CurveDrawer.h"

#include <cmath>

CurveDrawer::CurveDrawer (QLCurveSpliner::Ptr s)
    : spliner (std::move (s))
{
}

void CurveDrawer::showGrid()                             { drawGrid = true; repaint(); }
void CurveDrawer::hidePoints()                           { drawPoints = false; repaint(); }
void CurveDrawer::setBackgroundColour (juce::Colour c)   { backgroundColour = c; repaint(); }
void CurveDrawer::setGridColour (juce::Colour c)         { gridColour = c; repaint(); }
void CurveDrawer::setCurveColour (juce::Colour c)        { curveColour = c; repaint(); }

// Flips y so that up is positive: in a 200 by 100 view, (50, 25) becomes (0.25, 0.75). The minimum
// size of 1 avoids a division by zero before layout.
juce::Point<float> CurveDrawer::normalised (juce::Point<float> position) const
{
    const float w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    return { position.x / w, ((float) getHeight() - position.y) / h };
}

void CurveDrawer::mouseMove (const juce::MouseEvent& e)
{
    if (spliner == nullptr)
        return;

    const auto p = normalised (e.position);
    const auto [index, distance] = spliner->findNearestPoint (p.x, p.y);
    if (index < 0)
        return;

    // The distance is normalised and is scaled by the width alone. At 200 pixels wide a point is
    // hit up to 10 / 200 = 0.05 away, which is twice the radius it is drawn with.
    const int hovered = (float) pointSize >= (float) getWidth() * distance ? index : -1;
    if (hovered != hoveredIndex)
    {
        hoveredIndex = hovered;
        repaint();
    }
    if (hoveredIndex >= 0)
        repaint();
}

void CurveDrawer::mouseDown (const juce::MouseEvent&)
{
    if (spliner == nullptr)
        return;

    mouseIsDown = true;
    if (hoveredIndex >= 0)
        draggedIndex = hoveredIndex;
}

void CurveDrawer::mouseDrag (const juce::MouseEvent& e)
{
    if (spliner == nullptr || draggedIndex < 0)
        return;

    const auto p = normalised (e.position);
    // The index is taken back from movePoint on every step, so the drag continues with whichever
    // index it reports; a negative one would end the drag.
    draggedIndex = hoveredIndex = spliner->movePoint (draggedIndex, p.x, p.y);
    repaint();
    curveChanged();
}

void CurveDrawer::mouseUp (const juce::MouseEvent&)
{
    if (spliner == nullptr)
        return;

    const bool dragged = draggedIndex >= 0;
    // Cleared before the signal fires, so listeners already see the drag as finished. Pressing a
    // point without moving it also sends the signal.
    draggedIndex = -1;
    mouseIsDown = false;
    repaint();
    if (dragged)
        curveChanged();
}

void CurveDrawer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (spliner == nullptr)
        return;

    if (hoveredIndex < 0)
    {
        const auto p = normalised (e.mouseDownPosition);
        hoveredIndex = spliner->addPoint (p.x, p.y, false);
    }
    else
    {
        spliner->removePoint (hoveredIndex);
        // After a removal the old index could refer to a different point, so both are dropped
        // until the next mouse move.
        hoveredIndex = draggedIndex = -1;
    }

    repaint();
    curveChanged();
}

void CurveDrawer::resized()
{
    scale = getHeight() > 0 ? (float) getWidth() / (float) getHeight() : 1.0f;
}

void CurveDrawer::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    if (spliner == nullptr)
        return;

    const float width = (float) getWidth(), height = (float) getHeight();
    const float s = scale > 0.0f ? scale : 1.0f;

    if (drawGrid && gridStep != 0.0f)
    {
        g.setColour (gridColour);
        const float stepY = (float) (int) (height * gridStep / s);
        const float stepX = (float) (int) (width * gridStep / s);

        // Positions are truncated to whole pixels at each step: an 84 by 84 view has a step of
        // 10.5, which gives lines at 10, 20, 30 and so on. If the step truncates to 0, y would
        // never advance and the loop would not end, hence the check.
        if (stepY > 0.0f)
            for (float y = stepY; y < height / s; y = (float) (int) (height * gridStep / s + y))
                g.drawLine (0.0f, y + 0.5f / s, width, y + 0.5f / s, 0.5f);

        if (stepX > 0.0f)
            for (float x = stepX; x < width / s; x = (float) (int) (width * gridStep / s + x))
                g.drawLine (x + 0.5f / s, 0.0f, x + 0.5f / s, height, 0.5f);
    }

    // These are copies, so scaling them to pixels below leaves the spliner's points alone.
    auto xs = spliner->getXs(), ys = spliner->getYs();
    if (xs.isEmpty())
        return;

    for (auto& x : xs) x *= width;
    for (auto& y : ys) y *= height;

    // A cubic spline can overshoot its points; this holds the line half a pixel inside the top or
    // bottom edge.
    auto level = [height] (float v) { return v < 0.0f ? 0.5f : (v > height ? height - 0.5f : v); };

    if (drawCurve)
    {
        juce::Path path;
        path.startNewSubPath (xs.getFirst() / s, (height - ys.getFirst()) / s);

        const int firstX = (int) std::ceil (xs.getFirst()), lastX = (int) std::ceil (xs.getLast());
        for (int i = 0; i < firstX; ++i)
            path.lineTo ((float) i / s, (height - level (ys.getFirst())) / s);

        // A spline needs at least two points. With a single one, the level runs before and after
        // it form a flat line.
        if (xs.size() > 1)
        {
            const CubicSpline curve (xs, ys);
            for (int w = firstX; w < lastX; ++w)
                path.lineTo ((float) w / s, (height - level (curve.evaluate ((float) w))) / s);
        }

        for (int i = lastX; i <= (int) width - 1; ++i)
            path.lineTo ((float) i / s, (height - level (ys.getLast())) / s);

        g.setColour (draggedIndex >= 0 ? juce::Colour (0xffffa500) : curveColour);
        g.strokePath (path, juce::PathStrokeType (strokeThickness));
    }

    if (drawPoints)
    {
        for (int i = 0; i < xs.size(); ++i)
        {
            auto colour = juce::Colour (0xffff0000);
            if (i == hoveredIndex)
                colour = mouseIsDown ? juce::Colour (0xff008000) : juce::Colour (0xffffa500);
            g.setColour (colour);
            const float d = (float) pointSize;
            g.fillEllipse (xs[i] / s - d / 2.0f, (height - ys[i]) / s - d / 2.0f, d, d);
        }
    }
}
