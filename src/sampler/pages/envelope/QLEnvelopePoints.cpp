/*
 * A breakpoint keeps its place twice, as fractions of the editor's size and as pixel bounds. A
 * drag moves the bounds first and reads the fractions back from them; a resize of the editor or a
 * snap to an edge goes the other way, from fractions to bounds. The editor hears of changes
 * through postChange and deletes points through removePoint.
 */
#include "sampler/pages/envelope/QLEnvelopePoints.h"

#include "sampler/pages/envelope/QLEnvelopeComponent.h"

QLEnvelopePoints::QLEnvelopePoints (QLEnvelopeComponent& owner, float px, float py)
    : x (px), y (py), editor (owner)
{
}

QLEnvelopePoints::~QLEnvelopePoints() = default;

void QLEnvelopePoints::setCurve (float newCurve)
{
    if (newCurve == curve)
        return;
    curve = newCurve;
    editor.repaint();
}

void QLEnvelopePoints::setTwoState (bool shouldBeTwoState)
{
    twoState = shouldBeTwoState;
    if (twoState)
    {
        // The height in between is overwritten, so clearing the flag later does not bring it back.
        y = y <= 0.5f ? 0.0f : 1.0f;
        placeFromFractions();
    }
}

void QLEnvelopePoints::placeFromFractions()
{
    // Marks the move as coming from the fractions while the bounds are set, then restores the
    // flag's earlier value.
    const juce::ScopedValueSetter<bool> placing (editor.placingPoints, true);
    const int half = getWidth() / 2;
    // In an editor 200 wide, x = 0.25 and a side of 10 give a left edge of 50 - 5 = 45; reading
    // back gives (45 + 5) / 200 = 0.25.
    setTopLeftPosition (QLEnvelopeComponent::pixelAt (editor.getWidth(), x) - half,
                        QLEnvelopeComponent::pixelAt (editor.getHeight(), y) - half);
}

void QLEnvelopePoints::takeFractionsFromBounds()
{
    const int half = getWidth() / 2;
    // An editor without size keeps the old fraction instead of dividing by zero.
    if (editor.getWidth() > 0)
        x = (float) (getX() + half) / (float) editor.getWidth();
    if (editor.getHeight() > 0)
        y = (float) (getY() + half) / (float) editor.getHeight();
}

juce::ValueTree QLEnvelopePoints::createStateTree() const
{
    return juce::ValueTree ("envpoint", { { "x", x }, { "y", y }, { "ts", curve } });
}

void QLEnvelopePoints::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff9fa3a4));
    g.fillEllipse (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4), (float) juce::jmax (0, getHeight() - 4));
}

void QLEnvelopePoints::mouseDown (const juce::MouseEvent& e)
{
    deleteOnRelease = false;
    if (e.mods.isPopupMenu())
        return;
    if (e.mods.isCommandDown())
    {
        deleteOnRelease = true;
        return;
    }
    dragger.startDraggingComponent (this, e);
}

void QLEnvelopePoints::mouseDrag (const juce::MouseEvent& e)
{
    if (deleteOnRelease || e.mods.isPopupMenu())
        return;

    const float oldX = x, oldY = y;
    // The move lands in the editor's childBoundsChanged, which keeps the points in order.
    dragger.dragComponent (this, e, &editor.getConstrainer());
    takeFractionsFromBounds();
    if (twoState)
    {
        y = y <= 0.5f ? 0.0f : 1.0f;
        placeFromFractions();
    }
    // A two-state point dragged from the top edge to y = 0.3 snaps back to 0, so unless x moved
    // too, nothing is posted.
    if (x != oldX || y != oldY)
        editor.postChange();
}

void QLEnvelopePoints::mouseUp (const juce::MouseEvent&)
{
    // Taken before removePoint, because the member reference is gone once this point is deleted.
    auto& owner = editor;
    owner.draggedPoint = nullptr;
    if (deleteOnRelease)
    {
        owner.removePoint (this);   // deletes this point
        owner.postChange();
        return;
    }
    owner.postChange();
}

void QLEnvelopePoints::mouseDoubleClick (const juce::MouseEvent&)
{
    auto& owner = editor;
    owner.postChange();
    owner.removePoint (this);   // deletes this point
}

void QLEnvelopePoints::parentSizeChanged()
{
    placeFromFractions();
}
