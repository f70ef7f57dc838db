#pragma once

#include "QLJuce.h"
#include "sampler/pages/envelope/QLEnvelopePoints.h"

#include <functional>
#include <memory>

/** The marker of a position inside an envelope editor: a 2-pixel line over the full height. */
class EnvelopePositionLine : public juce::Component
{
public:
    EnvelopePositionLine();
    void paint (juce::Graphics&) override;
};

/**
    The sampler's breakpoint editor: the layer panels place one for each shape the user draws
    (amplitude and pitch envelopes, the free envelopes, the LFO shapes, the timed envelopes, the
    stretch curve). Points are added, moved, bent and deleted with the mouse, and copied and
    pasted as XML text through the system clipboard. It yields a state tree (type "envelopes",
    one "envpoint" per point) that the owner stores, and a table of 1000 levels (1 - y, one per
    thousandth of the width) that the owner hands to the engine.

    Mouse edits notify the owner asynchronously, so a burst of edits within one message-loop
    turn gives one `onChange`; reset, invert, "Add a Default Point" and setState with notify call
    it at once. An editor without an `onChange` yet logs an assertion instead of calling it.
    The owner sets the default level right after construction. Message thread only.
*/
class QLEnvelopeComponent : public juce::Component,
                            public juce::AsyncUpdater
{
public:
    enum ColourIds
    {
        envelopeCurveColourId      = 0x310000,
        envelopeBackgroundColourId = 0x310001,
        envelopeGridColourId       = 0x310002
    };

    /** The results of the editor's popup menu. */
    enum MenuIds { resetItem = 1, invertItem = 2, copyItem = 3, pasteItem = 4, addDefaultPointItem = 5 };

    explicit QLEnvelopeComponent (const juce::String& componentName);
    ~QLEnvelopeComponent() override;

    std::function<void()> onChange;

    /** Adds a point at the fractions (snapped to an edge in a two-state editor). With checkNear
        the point is refused, and none returned, when an existing point's top-left corner lies
        within a point size of (int (width * x), int (height * y)). Fractions outside 0..1 are
        logged and accepted. */
    QLEnvelopePoints* addPoint (float x, float y, float curve, bool checkNear);
    /** Deletes the point and repaints; no notification. */
    void removePoint (QLEnvelopePoints* point);
    /** Removes every point (the position line stays) and notifies at once. */
    void reset();
    /** Mirrors the shape vertically (y becomes 1 - y, bends change sign) and notifies at once. */
    void invert();

    /** Replaces the points by the tree's "envpoint" children (x, y, ts; missing ones read 0). A
        tree of another type than "envelopes" is logged and still read. */
    virtual void setState (const juce::ValueTree& state, bool notify);
    juce::ValueTree createStateTree() const;
    /** The state tree in XML text (the clipboard's, or as an owner stored it), or an invalid
        tree when the text is not an XML document of type "envelopes". */
    static juce::ValueTree parseStateText (const juce::String& text);
    /** int (extent * fraction), for a fraction that may be far outside 0..1 or not a number. */
    static int pixelAt (int extent, float fraction) noexcept;
    /** 1000 levels from 0 to 1, one per thousandth of the width; also kept as the last table. */
    juce::var createCurveTable();
    const juce::var& getCurveTable() const noexcept  { return curveTable; }

    void setDefaultLevel (float level)  { defaultLevel = level; }
    float getDefaultLevel() const noexcept  { return defaultLevel; }
    void setShowGrid (bool shouldShow);

    void createPositionLine();
    void setLinePosition (float fraction);
    EnvelopePositionLine* getPositionLine() const noexcept  { return positionLine.get(); }

    int getNumPoints() const noexcept  { return points.size(); }
    QLEnvelopePoints* getPoint (int index) const noexcept  { return points[index]; }
    int getPointSize() const noexcept  { return pointSize; }
    bool isTwoState() const noexcept  { return twoState; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept  { return constrainer; }

    /** The popup menu shown on a right-click (Paste only enabled when the clipboard text mentions
        "envelopes"), and what choosing its item at clickX (in pixels) does. */
    juce::PopupMenu createMenu() const;
    void menuItemChosen (int result, float clickX);

    /** Posts the asynchronous notification of a mouse edit. */
    void postChange()  { triggerAsyncUpdate(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void handleAsyncUpdate() override;

protected:
    /** Calls onChange now; without one, logs an assertion (an owner assigns it before the first edit). */
    void notifyNow();

    juce::ComponentBoundsConstrainer constrainer;
    juce::OwnedArray<QLEnvelopePoints> points;
    juce::var curveTable;
    float defaultLevel = 0.0f;
    float curveAtDragStart = 0.0f;
    float lastMouseX = 0.0f;
    juce::Component::SafePointer<QLEnvelopePoints> draggedPoint;
    bool showGrid = false;
    std::unique_ptr<EnvelopePositionLine> positionLine;
    float linePosition = 0.0f;
    int pointSize = 12;
    bool twoState = false;

private:
    friend class QLEnvelopePoints;

    QLEnvelopePoints* segmentEndAt (float pressX) const;
    void sortPoints();
    void placeAllPoints();
    juce::Path createCurvePath() const;
    void drawGrid (juce::Graphics&) const;

    /** While set, bounds changes of points are placements, not moves: their fractions stay. */
    bool placingPoints = false;
    bool insideBoundsChange = false;

    JUCE_DECLARE_NON_COPYABLE (QLEnvelopeComponent)
};

/** The editor of on/off shapes: 18-pixel points that sit on the top or bottom edge only, joined
    by steps; no bending. */
class QLTwoStateEnvelopeComponent : public QLEnvelopeComponent
{
public:
    explicit QLTwoStateEnvelopeComponent (const juce::String& componentName);
};
