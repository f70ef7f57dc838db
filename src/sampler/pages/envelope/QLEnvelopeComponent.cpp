/*
 * Edits a breakpoint shape whose points are child components, each holding its place both as
 * fractions of the editor and as pixel bounds. Dragging moves the bounds; childBoundsChanged then
 * constrains them, takes the fractions from them and sorts the points, while loading, inverting
 * and resizing go the other way, from fractions to bounds. The placingPoints and
 * insideBoundsChange flags keep the two directions from feeding each other. The array must stay
 * sorted by x, because the table, the drawn path and the segment lookup all walk it from left to
 * right. Mouse edits reach onChange through the async updater, menu commands and loading call it
 * directly.
 */
#include "sampler/pages/envelope/QLEnvelopeComponent.h"

#include "foundation/formats/QLJuceXml.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Tied to the factor 1000.0 and the step of 1.0 in createCurveTable; these have to change
// together.
constexpr int envelopeCurveTableSize = 1000;

juce::Point<float> envelopePointCentre (const QLEnvelopePoints& p)
{
    return { (float) p.getX() + (float) p.getWidth() / 2.0f, (float) p.getY() + (float) p.getHeight() / 2.0f };
}

// The percentage counts down from the top edge, so 30 gives 0.7; values beyond the edges are
// limited to 0..1.
double envelopeLevel (double percent)
{
    return juce::jlimit (0.0, 1.0, (100.0 - percent) / 100.0);
}
}

//==============================================================================
EnvelopePositionLine::EnvelopePositionLine()
{
    // setLinePosition and resized reuse this width and supply the height.
    setSize (2, 0);
    // Clicks on the line fall through to the editor beneath it.
    setInterceptsMouseClicks (false, false);
}

void EnvelopePositionLine::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff717aa5));
}

//==============================================================================
QLEnvelopeComponent::QLEnvelopeComponent (const juce::String& componentName)
{
    setName (componentName);
    setColour (envelopeCurveColourId, juce::Colour (0xff0cedfe));
    setColour (envelopeBackgroundColourId, juce::Colour (0xff212223));
    setColour (envelopeGridColourId, juce::Colour::fromRGB (65, 99, 135));
    // Half of the default 12-pixel point: a point can hang half outside, so its centre reaches an
    // edge but does not pass it.
    constrainer.setMinimumOnscreenAmounts (6, 6, 6, 6);
}

QLEnvelopeComponent::~QLEnvelopeComponent()
{
    // An update still pending would otherwise arrive for a destroyed object. The points go next,
    // while the parent they detach from is still whole.
    cancelPendingUpdate();
    points.clear();
}

QLEnvelopePoints* QLEnvelopeComponent::addPoint (float x, float y, float curve, bool checkNear)
{
    // Exactly 0.5 snaps to the top edge, anything greater to the bottom.
    if (twoState)
        y = y <= 0.5f ? 0.0f : 1.0f;

    if (checkNear)
    {
        // Compared with each point's top-left corner, not its centre.
        const int px = pixelAt (getWidth(), x), py = pixelAt (getHeight(), y);
        for (auto* p : points)
            if (std::abs (px - p->getX()) <= pointSize && std::abs (py - p->getY()) <= pointSize)
                return nullptr;
    }

    jassert (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f);

    auto* point = new QLEnvelopePoints (*this, x, y);
    {
        // Size and constrainer changes made here count as placement, so the point keeps the
        // fractions it was given.
        const juce::ScopedValueSetter<bool> placing (placingPoints, true);
        point->setSize (pointSize, pointSize);
        point->placeFromFractions();
        addAndMakeVisible (point);
        point->setCurve (curve);
        point->setTwoState (twoState);
        constrainer.checkComponentBounds (point);
    }

    // After any point of the same x.
    const auto at = std::upper_bound (points.begin(), points.end(), x,
                                      [] (float value, const QLEnvelopePoints* p) { return value < p->x; });
    // The array owns the point from here on. The binary search above relies on the points already
    // being sorted.
    points.insert ((int) (at - points.begin()), point);
    point->placeFromFractions();
    repaint();
    return point;
}

void QLEnvelopeComponent::removePoint (QLEnvelopePoints* point)
{
    // A pointer that this editor does not hold is ignored, which includes one to a point already
    // deleted.
    if (point == nullptr || ! points.contains (point))
        return;
    removeChildComponent (point);
    points.removeObject (point, true);
    repaint();
}

void QLEnvelopeComponent::reset()
{
    for (auto* p : points)
        removeChildComponent (p);
    points.clear();
    repaint();
    notifyNow();
}

// The bend must change sign because its effect depends on the segment's direction. A segment from
// y 0.8 to 0.2 with curve 0.5 has its control level at 65 percent; inverted, it runs from 0.2 to
// 0.8 with curve -0.5 and control level 35, the exact mirror. The x values stay, so no sort is
// needed.
void QLEnvelopeComponent::invert()
{
    for (auto* p : points)
    {
        p->y = 1.0f - p->y;
        p->curve = -p->curve;
        p->placeFromFractions();
    }
    repaint();
    notifyNow();
}

void QLEnvelopeComponent::setState (const juce::ValueTree& state, bool notify)
{
    jassert (state.hasType ("envelopes"));

    for (auto* p : points)
        removeChildComponent (p);
    points.clear();

    // The nearness check is off so that closely spaced stored points all survive. Children may
    // come in any order, since addPoint inserts by x. The tree's "twostate" is not read: the
    // editor's own mode decides whether y snaps.
    for (const auto& child : state)
        if (child.hasType ("envpoint"))
            addPoint ((float) child.getProperty ("x", 0.0), (float) child.getProperty ("y", 0.0),
                      (float) child.getProperty ("ts", 0.0), false);
    repaint();

    if (notify)
        notifyNow();
}

juce::ValueTree QLEnvelopeComponent::createStateTree() const
{
    juce::ValueTree state ("envelopes", { { "version", 1 }, { "twostate", twoState } });
    // An empty editor is stored as one point at the default level, so loading that state yields
    // one point, not none.
    if (points.isEmpty())
        state.appendChild (juce::ValueTree ("envpoint", { { "x", 0.0 }, { "y", defaultLevel }, { "ts", 0.0 } }), nullptr);
    for (auto* p : points)
        state.appendChild (p->createStateTree(), nullptr);
    return state;
}

juce::ValueTree QLEnvelopeComponent::parseStateText (const juce::String& text)
{
    // A cheap test that spares the XML parser unrelated clipboard text; the type of the parsed
    // tree still decides.
    if (! text.contains ("envelopes"))
        return {};
    if (auto xml = parseJuceXml (text))
    {
        auto state = juce::ValueTree::fromXml (*xml);
        if (state.hasType ("envelopes"))
            return state;
    }
    return {};
}

int QLEnvelopeComponent::pixelAt (int extent, float fraction) noexcept
{
    // Stored states may hold any number: keep the conversion to int defined.
    const float pixel = (float) extent * fraction;
    // NaN and infinity become 0. Finite values are capped at ten million either way, which fits an
    // int with room for later additions.
    if (! std::isfinite (pixel))
        return 0;
    return (int) juce::jlimit (-1.0e7f, 1.0e7f, pixel);
}

juce::var QLEnvelopeComponent::createCurveTable()
{
    juce::Array<juce::var> table;
    table.ensureStorageAllocated (envelopeCurveTableSize);

    if (points.isEmpty())
    {
        for (int i = 0; i < envelopeCurveTableSize; ++i)
            table.add (1.0 - (double) defaultLevel);
    }
    else
    {
        // Times in thousandths of the width, levels in percent of the height (from the top).
        double s, level;
        int first;
        // A first point at the left edge opens the curve itself. Otherwise the curve starts from
        // the default level at time 0 and the first point ends the first segment.
        if (points[0]->x <= 0.0f)
        {
            s = 1000.0 * points[0]->x;
            level = 100.0 * points[0]->y;
            first = 1;
        }
        else
        {
            table.add (1.0 - (double) defaultLevel);
            s = 0.0;
            level = 100.0 * defaultLevel;
            first = 0;
        }

        // Each thousandth is sampled once: a segment that begins between two thousandths starts
        // at the next one, so the index stays the time and the table never grows past 1000.
        double nextSample = -std::numeric_limits<double>::infinity();
        for (int i = first; i < points.size() && table.size() < envelopeCurveTableSize; ++i)
        {
            const auto* p = points[i];
            const double g = 1000.0 * p->x, h = 100.0 * p->y;
            // The sign makes a bend act the same way on rising and falling segments: curve 1 puts
            // the control level at the lower end on screen, -1 at the higher one. Between 80 and
            // 20 percent, in either direction, curve 1 gives 80, -1 gives 20, and 0 gives 50, a
            // straight line.
            const double u = level < h ? -1.0 : 1.0;
            const double c = p->twoState ? 0.0 : (double) p->curve;
            const double t = juce::jlimit (0.0, 1.0, (c * u + 1.0) / 2.0);
            const double v = h + t * (level - h);

            // If one segment ends at 250.5, its last sample is 250 and nextSample becomes 251. The
            // next segment truncates its start to 250, but the maximum moves it to 251, so 250 is
            // not sampled twice.
            for (double w = juce::jmax (std::trunc (s), nextSample); w < g; w += 1.0)
            {
                nextSample = w + 1.0;
                // Avoids dividing by g - s, which is zero when two points share an x.
                if (s == g)
                {
                    table.add (envelopeLevel (h));
                }
                else
                {
                    const double a = (w - s) / (g - s);
                    // A quadratic Bezier in the level alone: a runs from 0 to 1 with time, so the
                    // value goes from level to h and is pulled towards v in between.
                    const double b = (1.0 - a) * (1.0 - a) * level + 2.0 * a * (1.0 - a) * v + a * a * h;
                    jassert (std::isfinite (b));
                    table.add (envelopeLevel (b));
                }
                if (table.size() >= envelopeCurveTableSize)
                    break;
            }
            s = g;
            level = h;
        }

        // The last point's level holds to the end of the table.
        while (table.size() < envelopeCurveTableSize)
            table.add (envelopeLevel (level));
    }

    // getCurveTable returns this table until the next call here; edits alone do not refresh it.
    curveTable = juce::var (table);
    return juce::var (table);
}

void QLEnvelopeComponent::setShowGrid (bool shouldShow)
{
    showGrid = shouldShow;
    repaint();
}

void QLEnvelopeComponent::createPositionLine()
{
    if (positionLine != nullptr)
        return;
    positionLine = std::make_unique<EnvelopePositionLine>();
    addAndMakeVisible (*positionLine);
    positionLine->toFront (false);
}

void QLEnvelopeComponent::setLinePosition (float fraction)
{
    if (positionLine == nullptr || fraction == linePosition)
        return;
    // Remembered as a fraction so that resized can work out the pixel column again for a new
    // width.
    linePosition = fraction;
    positionLine->setBounds (pixelAt (getWidth(), fraction), 0, positionLine->getWidth(), getHeight());
}

//==============================================================================
juce::PopupMenu QLEnvelopeComponent::createMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (invertItem, TRANS ("Invert Current Envelope"));
    menu.addSeparator();
    menu.addItem (resetItem, TRANS ("Reset Current Envelope"));
    menu.addSeparator();
    menu.addItem (copyItem, TRANS ("Copy Current Envelope"));
    menu.addItem (pasteItem, TRANS ("Paste Current Envelope"), juce::SystemClipboard::getTextFromClipboard().contains ("envelopes"));
    menu.addItem (addDefaultPointItem, TRANS ("Add a Default Point"));
    return menu;
}

void QLEnvelopeComponent::menuItemChosen (int result, float clickX)
{
    switch (result)
    {
        case invertItem:
            invert();
            break;
        case resetItem:
            reset();
            break;
        case copyItem:
            juce::SystemClipboard::copyTextToClipboard (createStateTree().toXmlString());
            break;
        case pasteItem:
        {
            // Read again because the clipboard can change while the menu is open.
            const auto text = juce::SystemClipboard::getTextFromClipboard();
            if (! text.contains ("envelopes"))
                break;
            const auto state = parseStateText (text);
            if (state.isValid())
                setState (state, true);
            break;
        }
        case addDefaultPointItem:
            // A click at pixel 50 of 200 gives x = 0.25. The point is refused when another is
            // near, yet the notification is sent either way.
            addPoint (getWidth() > 0 ? clickX / (float) getWidth() : 0.0f, defaultLevel, 0.0f, true);
            notifyNow();
            break;
        default:
            break;
    }
}

//==============================================================================
QLEnvelopePoints* QLEnvelopeComponent::segmentEndAt (float pressX) const
{
    // A segment belongs to the point at its right end, which holds its bend. Left edges are
    // compared, not centres; a press beyond the last point gets that point, and an empty editor
    // gives null.
    for (auto* p : points)
        if ((float) p->getX() > pressX)
            return p;
    return points.getLast();
}

void QLEnvelopeComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        // The menu answers later, by which time the editor may have been deleted.
        juce::Component::SafePointer<QLEnvelopeComponent> safe (this);
        const float clickX = e.position.x;
        createMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, clickX] (int result)
        {
            if (safe != nullptr)
                safe->menuItemChosen (result, clickX);
        });
        return;
    }

    // Set before the modifier checks because a Shift-drag measures its first step from here.
    lastMouseX = e.position.x;
    if (e.mods.isAltDown())
    {
        // The drag adds its whole distance to this starting bend, so limiting the result along the
        // way loses no movement.
        if (! twoState)
            if (auto* segment = segmentEndAt (e.position.x))
                curveAtDragStart = segment->twoState ? 0.0f : segment->curve;
        return;
    }
    if (e.mods.isShiftDown() || e.mods.isCommandDown())
        return;

    const float y = twoState ? (e.position.y < (float) getHeight() / 2.0f ? 0.0f : 1.0f)
                             : (getHeight() > 0 ? e.position.y / (float) getHeight() : 0.0f);
    // A press on free space adds a point and starts dragging it at once. If the point is refused,
    // this is null and the drag moves nothing.
    draggedPoint = addPoint (getWidth() > 0 ? e.position.x / (float) getWidth() : 0.0f, y, 0.0f, true);
}

void QLEnvelopeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    if (e.mods.isAltDown())
    {
        if (! twoState)
            if (auto* segment = segmentEndAt (e.mouseDownPosition.x))
                segment->setCurve (juce::jlimit (-1.0f, 1.0f, curveAtDragStart + (e.position.y - e.mouseDownPosition.y) / 100.0f));
        return;
    }

    if (e.mods.isShiftDown())
    {
        if (getWidth() <= 0)
            return;
        const float d = (e.position.x - lastMouseX) / (float) getWidth();
        // Points exactly on the left or right edge are anchors and stay put, as does any point
        // that this step would carry to an edge or past it. In a 400-pixel editor a 4-pixel step
        // shifts the others by 0.01.
        for (auto* p : points)
            if (p->x != 0.0f && p->x != 1.0f && p->x + d > 0.0f && p->x + d < 1.0f)
                p->x += d;
        placeAllPoints();
        lastMouseX = e.position.x;
        return;
    }

    if (e.mods.isCommandDown())
    {
        // Deletes at most one point per drag event. The range always runs from the press position,
        // so later events catch the remaining points. removePoint does not notify; the change is
        // reported on mouse up.
        const float from = juce::jmin (e.mouseDownPosition.x, e.position.x), to = juce::jmax (e.mouseDownPosition.x, e.position.x);
        for (int i = points.size(); --i >= 0;)
        {
            const float left = (float) points[i]->getX();
            if (left > from && left < to)
            {
                removePoint (points[i]);
                break;
            }
        }
        return;
    }

    if (auto* point = draggedPoint.getComponent())
    {
        const int half = pointSize / 2;
        const int y = twoState ? (e.position.y < (float) getHeight() / 2.0f ? 0 : getHeight()) : (int) e.position.y;
        // Centres the point on the mouse. The move runs childBoundsChanged before it returns,
        // which may sort and delete points, so the pointer is fetched again below.
        point->setTopLeftPosition ((int) e.position.x - half, y - half);
        if (auto* moved = draggedPoint.getComponent())
            moved->takeFractionsFromBounds();
        postChange();
    }
}

void QLEnvelopeComponent::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = nullptr;
    // Posted after every gesture, which also covers the Shift and Command drags that post nothing
    // themselves.
    postChange();
}

void QLEnvelopeComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || getWidth() <= 0 || getHeight() <= 0)
        return;
    // Normally the first press has already added a point here and this one is refused. With Shift,
    // Command or Alt held mouseDown adds none, so a point can come from here.
    if (addPoint (e.position.x / (float) getWidth(), e.position.y / (float) getHeight(), 0.0f, true) != nullptr)
        postChange();
}

void QLEnvelopeComponent::childBoundsChanged (juce::Component* child)
{
    // Placements must not overwrite fractions, and the corrections made below re-enter this method
    // through the same callback.
    if (placingPoints || insideBoundsChange)
        return;
    // The position line is a child too, and a new point reports changes before it is in the array;
    // both are ignored.
    auto* point = dynamic_cast<QLEnvelopePoints*> (child);
    if (point == nullptr || ! points.contains (point))
        return;

    const juce::ScopedValueSetter<bool> inside (insideBoundsChange, true);
    constrainer.checkComponentBounds (point);

    // With Shift held a moved point cannot pass its neighbours.
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        const int index = points.indexOf (point);
        if (index >= 2 && point->getX() <= points[index - 1]->getX())
            point->setTopLeftPosition (points[index - 1]->getX(), point->getY());
        else if (index < points.size() - 1 && point->getX() > points[index + 1]->getX())
            point->setTopLeftPosition (points[index + 1]->getX(), point->getY());
    }

    // Taken only after the bounds have been corrected, so the sort and the edge tests below work
    // on the final position.
    point->takeFractionsFromBounds();
    sortPoints();

    // A point dropped onto an edge where another already sits replaces it.
    const int index = points.indexOf (point);
    if (point->x == 0.0f && index != 0 && points.getFirst()->x == 0.0f)
        removePoint (points.getFirst());
    else if (point->x == 1.0f && index != points.size() - 1 && points.getLast()->x == 1.0f)
        removePoint (points.getLast());

    repaint();
}

void QLEnvelopeComponent::sortPoints()
{
    // Stable, so points sharing an x keep their order; swapping them would turn a vertical jump
    // upside down.
    std::stable_sort (points.begin(), points.end(),
                      [] (const QLEnvelopePoints* a, const QLEnvelopePoints* b) { return a->x < b->x; });
}

void QLEnvelopeComponent::placeAllPoints()
{
    for (auto* p : points)
        p->placeFromFractions();
    repaint();
}

//==============================================================================
juce::Path QLEnvelopeComponent::createCurvePath() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path path;
    if (points.isEmpty())
    {
        path.startNewSubPath (0.0f, h * defaultLevel);
        path.lineTo (w, h * defaultLevel);
        return path;
    }

    // Decided by the point's left edge in pixels, so a point whose centre lies within half its
    // size of the left edge also starts the path.
    const bool startsAtFirst = points.getFirst()->getX() <= 0;
    auto previous = startsAtFirst ? envelopePointCentre (*points.getFirst()) : juce::Point<float> (0.0f, h * defaultLevel);
    path.startNewSubPath (previous);

    for (int i = startsAtFirst ? 1 : 0; i < points.size(); ++i)
    {
        const auto* p = points[i];
        const auto c = envelopePointCentre (*p);
        if (twoState)
        {
            // Holds the previous height up to this point and then jumps; the horizontal line is
            // left out when the heights are equal.
            if (previous.y != c.y)
                path.lineTo (c.x, previous.y);
            path.lineTo (c);
        }
        else
        {
            // The same weighting as in createCurveTable, but in pixels. A weight of 0.5 puts the
            // control point midway, which draws a straight line.
            const float direction = previous.y < c.y ? -1.0f : 1.0f;
            const float weight = juce::jlimit (0.0f, 1.0f, (p->curve * direction + 1.0f) / 2.0f);
            path.quadraticTo (previous.x + weight * (c.x - previous.x), c.y + weight * (previous.y - c.y), c.x, c.y);
        }
        previous = c;
    }
    path.lineTo (w, previous.y);
    return path;
}

void QLEnvelopeComponent::drawGrid (juce::Graphics& g) const
{
    // Each line covers one whole pixel column or row.
    const int w = getWidth(), h = getHeight();
    const auto grid = findColour (envelopeGridColourId);
    g.setColour (grid);
    g.drawRect (0, 0, w, h, 1);
    g.drawVerticalLine (w / 2, 0.0f, (float) h);
    g.drawHorizontalLine (h / 2, 0.0f, (float) w);

    g.setColour (grid.darker (0.8f));
    for (float f : { 0.25f, 0.75f })
    {
        g.drawVerticalLine ((int) ((float) w * f), 0.0f, (float) h);
        g.drawHorizontalLine ((int) ((float) h * f), 0.0f, (float) w);
    }
}

void QLEnvelopeComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (envelopeBackgroundColourId));
    if (showGrid)
        drawGrid (g);
    g.setColour (findColour (envelopeCurveColourId));
    g.strokePath (createCurvePath(), juce::PathStrokeType (2.0f));
}

void QLEnvelopeComponent::resized()
{
    {
        // Without the flag, the constrainer's pushes in a shrunken editor would be stored as new
        // fractions, and the shape would not return when it grows again.
        const juce::ScopedValueSetter<bool> placing (placingPoints, true);
        for (auto* p : points)
            constrainer.checkComponentBounds (p);
    }
    if (positionLine != nullptr)
        positionLine->setBounds (pixelAt (getWidth(), linePosition), 0, positionLine->getWidth(), getHeight());
    // Each point then places itself again from its fractions (parentSizeChanged).
}

void QLEnvelopeComponent::handleAsyncUpdate()
{
    if (onChange)
        onChange();
}

void QLEnvelopeComponent::notifyNow()
{
    if (onChange)
        onChange();
    else
        jassertfalse; // an editor's owner assigns onChange before the first edit
}

//==============================================================================
QLTwoStateEnvelopeComponent::QLTwoStateEnvelopeComponent (const juce::String& componentName)
    : QLEnvelopeComponent (componentName)
{
    // Set before any point exists, because addPoint gives each new point the mode and size in
    // force at that moment. The 9 pixels are half of 18, so centres can again sit right on the
    // edges.
    twoState = true;
    pointSize = 18;
    constrainer.setMinimumOnscreenAmounts (9, 9, 9, 9);
}
