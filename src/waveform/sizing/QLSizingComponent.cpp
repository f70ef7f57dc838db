/*
 * Keeps a range as two fractions and as the pixel positions of two handles and a bar, and converts
 * between them in both directions. Resizing turns the points into positions; dragging a handle or
 * the bar turns positions back into points, so stored values settle on whole pixels. Points are
 * written to the sizing tree, whose change callback runs during the write and reports to the
 * owner. The handle width feeds the minimum gap and is itself recalculated from the range after a
 * handle layout.
 */
#include "waveform/sizing/QLSizingComponent.h"

#include "waveform/sizing/QLSizingComponentHandle.h"
#include "waveform/sizing/QLSizingScrollingComponent.h"

namespace
{
const juce::Identifier sizingInPoint ("inpoint");
const juce::Identifier sizingOutPoint ("outpoint");
const juce::Identifier sizingResized ("resized");
}

QLSizingComponent::QLSizingComponent()
{
    tree.setProperty (sizingInPoint, 0.0f, nullptr);
    tree.setProperty (sizingOutPoint, 1.0f, nullptr);

    setColour (handleColourId, juce::Colour (0xff848484));
    setColour (barColourId, juce::Colour (0xffa4a4a4));

    bar = std::make_unique<QLSizingScrollingComponent> ([this] (int) { barMoved(); });
    leftHandle = std::make_unique<QLSizingComponentHandle> ([this] (juce::Component* h) { layoutFromHandle (h); });
    rightHandle = std::make_unique<QLSizingComponentHandle> ([this] (juce::Component* h) { layoutFromHandle (h); });
    leftHandle->setSize (handleWidth, 20);
    rightHandle->setSize (handleWidth, 20);
    addAndMakeVisible (*bar);
    addAndMakeVisible (*leftHandle);
    addAndMakeVisible (*rightHandle);

    // Listening starts after the defaults are written, so construction runs no change callback.
    tree.addListener (this);
    setInterceptsMouseClicks (false, true);
}

QLSizingComponent::~QLSizingComponent()
{
    tree.removeListener (this);
    bar.reset();
    leftHandle.reset();
    rightHandle.reset();
}

juce::Component& QLSizingComponent::getLeftHandle() const noexcept   { return *leftHandle; }
juce::Component& QLSizingComponent::getRightHandle() const noexcept  { return *rightHandle; }
juce::Component& QLSizingComponent::getBar() const noexcept          { return *bar; }

// The stored point can lie outside 0..1 after setInPoint, so the clamp is applied on reading.
float QLSizingComponent::getInPoint() const   { return juce::jlimit (0.0f, 1.0f, inPoint); }
float QLSizingComponent::getOutPoint() const  { return juce::jlimit (0.0f, 1.0f, outPoint); }

float QLSizingComponent::getMinimumGap() const
{
    // With handles 20 wide in a width of 500 this is 30 / 500 x 1.5 = 0.09. A width of 0 gives no
    // gap instead of a division by zero.
    return getWidth() > 0 ? (float) (handleWidth + 10) / (float) getWidth() * 1.5f : 0.0f;
}

void QLSizingComponent::storeInPoint (float value)
{
    // An unchanged value is skipped unless the property has been removed from the tree, in which
    // case it is written again.
    if (value == inPoint && tree.hasProperty (sizingInPoint))
        return;
    inPoint = value;
    tree.setProperty (sizingInPoint, value, nullptr);
}

void QLSizingComponent::storeOutPoint (float value)
{
    if (value == outPoint && tree.hasProperty (sizingOutPoint))
        return;
    outPoint = value;
    tree.setProperty (sizingOutPoint, value, nullptr);
}

void QLSizingComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Owners may write the tree themselves; the points follow it.
    if (tree.hasProperty (sizingInPoint))
        inPoint = (float) tree[sizingInPoint];
    if (tree.hasProperty (sizingOutPoint))
        outPoint = (float) tree[sizingOutPoint];

    // resized sends this message without storing a property. The layout calls may store points and
    // so re-enter this callback, but under the point names, which ends the recursion.
    if (property == sizingResized)
    {
        layoutFromHandle (leftHandle.get());
        layoutFromHandle (rightHandle.get());
    }
    if (onSpanChanged)
        onSpanChanged (outPoint - inPoint);
    if (onInPointChanged)
        onInPointChanged (inPoint);
}

// The handle is moved first and the point read back from it, so the fraction is cut to a whole
// pixel: 0.333 of 100 becomes 0.33. Without a size nothing is stored.
void QLSizingComponent::setInPoint (float fraction)
{
    jassert (fraction >= 0.0f && fraction <= 1.0f);
    JUCE_ASSERT_MESSAGE_THREAD
    leftHandle->setTopLeftPosition ((int) ((float) getWidth() * fraction), 0);
    layoutFromHandle (leftHandle.get());
}

// The out point is the right handle's right edge, hence the handle width taken off: 0.5 of 200
// with a handle 20 wide puts its left edge at 80.
void QLSizingComponent::setOutPoint (float fraction)
{
    jassert (fraction >= 0.0f && fraction <= 1.0f);
    JUCE_ASSERT_MESSAGE_THREAD
    rightHandle->setTopLeftPosition ((int) ((float) getWidth() * fraction) - rightHandle->getWidth(), 0);
    layoutFromHandle (rightHandle.get());
}

void QLSizingComponent::applyRange (float in, float out)
{
    // Storing comes before the layout, so a range given while the component has no size is kept
    // for the first resize.
    storeInPoint (juce::jlimit (0.0f, 1.0f, in));
    storeOutPoint (juce::jlimit (0.0f, 1.0f, out));
    resized();
}

void QLSizingComponent::setRange (float in, float out)
{
    applyRange (in, out);
    barMoved();
}

void QLSizingComponent::setRange (float in, float out, float centre)
{
    storeInPoint (juce::jlimit (0.0f, 1.0f, in));
    storeOutPoint (juce::jlimit (0.0f, 1.0f, out));
    const int w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;
    // Laid out from the points as given: the drag gap is the user's limit, not the caller's.
    leftHandle->setBounds ((int) (inPoint * (float) w), 0, leftHandle->getWidth(), h);
    rightHandle->setBounds ((int) (outPoint * (float) w - (float) rightHandle->getWidth()), 0, rightHandle->getWidth(), h);
    placeBar();
    const int barWidth = bar->getWidth();
    const int left = (int) (centre * (float) w) - barWidth / 2;
    // In a width of 400, the range 0.25 to 0.5 makes a bar 100 wide; centre 0.5 puts it at 150,
    // while the handles stay at the range's ends. The inner jmax keeps the upper limit from
    // falling below 0.
    bar->setTopLeftPosition (juce::jlimit (0, juce::jmax (0, w - barWidth), left), bar->getY());
}

void QLSizingComponent::resetRange()
{
    if (rangeProvider)
    {
        const auto range = rangeProvider();
        applyRange (range.first, range.second);
    }
}

void QLSizingComponent::setHandleWidth (int pixels)
{
    handleWidth = pixels;
    const int w = getWidth(), h = getHeight();
    // Both handles are placed from the points again, so a new width grows or shrinks them inwards
    // and the bar, which spans their outer edges, needs no change.
    leftHandle->setBounds ((int) ((float) w * inPoint), 0, pixels, h);
    rightHandle->setBounds ((int) ((float) w * outPoint) - pixels, 0, pixels, h);
}

void QLSizingComponent::placeBar()
{
    const int left = leftHandle->getX(), right = rightHandle->getRight();
    bar->setBounds (juce::jmin (left, right), 0, juce::jmax (right - left, 0), getHeight());
}

void QLSizingComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Leaving early at zero size keeps the points intact, since no position could represent them.
    if (w == 0 || h == 0)
        return;
    leftHandle->setBounds ((int) (inPoint * (float) w), 0, leftHandle->getWidth(), h);
    rightHandle->setBounds ((int) (outPoint * (float) w - (float) rightHandle->getWidth()), 0, rightHandle->getWidth(), h);
    placeBar();
    tree.sendPropertyChangeMessage (sizingResized);
}

void QLSizingComponent::layoutFromHandle (juce::Component* handle)
{
    const int w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;
    const float width = (float) w;
    const float gap = getMinimumGap();

    if (handle == leftHandle.get())
    {
        // The raw position is stored before the gap is checked, so listeners may hear it ahead of
        // the corrected one. In a width of 1000 with handles 20 wide the gap is 0.045: with out at
        // 0.5, a drag to 0.48 ends as 0.455.
        storeInPoint ((float) leftHandle->getX() / width);
        if (inPoint > outPoint - gap)
        {
            storeInPoint (juce::jlimit (0.0f, 1.0f, outPoint - gap));
            leftHandle->setTopLeftPosition ((int) (width * inPoint), leftHandle->getY());
        }
    }
    else if (handle == rightHandle.get())
    {
        storeOutPoint ((float) rightHandle->getRight() / width);
        if (inPoint > outPoint - gap)
        {
            storeOutPoint (juce::jlimit (0.0f, 1.0f, gap + inPoint));
            rightHandle->setTopLeftPosition ((int) (width * outPoint) - rightHandle->getWidth(), rightHandle->getY());
        }
    }
    placeBar();

    // Above this width the upper limit, 0.3 of the width, is at least 30 and so stays above the
    // lower limit of 25. A range of 0.25 to 0.75 in 1000 pixels has span 500, which gives 150 and
    // a handle width of 75; short ranges stop at 12.
    if (w > 100)
    {
        const int span = (int) ((outPoint - inPoint) * width);
        setHandleWidth ((int) (0.5f * (float) juce::jlimit (25, (int) (0.3f * width), (int) (0.3f * (float) span))));
    }
}

void QLSizingComponent::barMoved()
{
    const int w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;
    const float width = (float) w;

    // The bar is pushed back inside with its width unchanged, so dragging against an edge stops
    // the range instead of shortening it.
    if (bar->getX() < 0)
        bar->setTopLeftPosition (0, bar->getY());
    else if (bar->getRight() > w)
        bar->setTopLeftPosition (w - bar->getWidth(), bar->getY());

    storeInPoint ((float) bar->getX() / width);
    jassert (inPoint >= 0.0f);
    leftHandle->setBounds ((int) (width * inPoint), 0, handleWidth, h);
    // The two points are stored one after the other, and each change reports the span. Moving 0.2
    // to 0.5 on to 0.3 to 0.6 reports about 0.2 first and then 0.3.
    storeOutPoint ((float) (bar->getX() + bar->getWidth()) / width);
    rightHandle->setBounds ((int) (width * outPoint) - handleWidth, 0, handleWidth, h);

    // This reports the in point even when it was already stored and the tree therefore sent no
    // change.
    if (onInPointChanged)
        onInPointChanged ((float) bar->getX() / width);
}
