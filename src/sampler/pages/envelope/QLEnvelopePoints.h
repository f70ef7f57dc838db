#pragma once

#include "QLJuce.h"

class QLEnvelopeComponent;

/**
    One breakpoint of an envelope editor: a square child of the editor, pointSize wide, whose
    centre stands at (x, y) as fractions of the editor's size (y from the top; the value is
    1 - y). `curve` bends the segment that ends here (-1 .. 1, 0 straight; positive bends it
    below the straight line in value terms); a two-state point has no bend and sits on the top
    or bottom edge. The editor owns its points. Message thread only.
*/
class QLEnvelopePoints : public juce::Component
{
public:
    QLEnvelopePoints (QLEnvelopeComponent& owner, float x, float y);
    ~QLEnvelopePoints() override;

    float x = 0.0f, y = 0.0f, curve = 0.0f;
    bool twoState = false;

    /** Stores the bend and repaints the editor when it differs. */
    void setCurve (float newCurve);
    /** Stores the flag; a two-state point snaps to the top (y <= 0.5) or bottom edge. */
    void setTwoState (bool shouldBeTwoState);

    /** Puts the point's centre at its fractions: top-left (int (w * x) - side / 2, int (h * y) - side / 2). */
    void placeFromFractions();
    /** Reads the fractions back from the bounds: x = (left + side / 2) / editor width, same for y. */
    void takeFractionsFromBounds();

    /** The "envpoint" child of the state tree. */
    juce::ValueTree createStateTree() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentSizeChanged() override;

private:
    QLEnvelopeComponent& editor;
    juce::ComponentDragger dragger;
    bool deleteOnRelease = false;

    JUCE_DECLARE_NON_COPYABLE (QLEnvelopePoints)
};
