#pragma once

#include "QLCurveSpliner.h"

#include <boost/signals2/signal.hpp>

/**
    Draws a spliner's curve over a grid with its points, and edits it: drag a point to move it,
    double-click empty space to add one, double-click a point to delete it (safe points stay).
    Every edit fires curveChanged. Positions are normalised to the unit square, y up.
*/
class CurveDrawer : public juce::Component
{
public:
    explicit CurveDrawer (QLCurveSpliner::Ptr spliner);

    boost::signals2::signal<void()> curveChanged;

    void showGrid();
    void hidePoints();
    void setBackgroundColour (juce::Colour colour);
    void setGridColour (juce::Colour colour);
    void setCurveColour (juce::Colour colour);

    int getHoveredIndex() const noexcept  { return hoveredIndex; }
    int getDraggedIndex() const noexcept  { return draggedIndex; }
    QLCurveSpliner* getSpliner() const noexcept  { return spliner.get(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Point<float> normalised (juce::Point<float> position) const;

    QLCurveSpliner::Ptr spliner;
    int pointSize = 10;
    int hoveredIndex = -1, draggedIndex = -1;
    bool mouseIsDown = false;
    float gridStep = 0.125f;
    float scale = 1.0f;
    float strokeThickness = 3.0f;
    bool drawGrid = true, drawCurve = true, drawPoints = true;
    juce::Colour backgroundColour { 0xffffffff }, gridColour { 0xffd3d3d3 }, curveColour { 0xff0000ff };

    JUCE_DECLARE_NON_COPYABLE (CurveDrawer)
};
