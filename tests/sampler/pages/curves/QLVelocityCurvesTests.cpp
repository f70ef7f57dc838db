/*
 * Follows a velocity curve from its stored points to what is heard and seen. Value trees of points
 * are rebuilt as the built-in set, turned into 128-entry velocity tables, and edited as sorted
 * points through a spliner whose shape is a natural cubic spline. The drawer then turns mouse
 * events into edits of that same spliner and announces them. Curves run from 0 to 1 on both axes,
 * while tables hold 0 to 127. Much of the checking concerns the edges: points that may not be
 * removed, moves out of range, equal xs, and curves with one point or none.
 */
#include "../../SamplerWidgetTestSupport.h"

#include "sampler/pages/curves/CurveDrawer.h"
#include "sampler/pages/curves/CurveHolder.h"
#include "sampler/pages/curves/QLVelocityCurves.h"

#include <array>
#include <cmath>

namespace
{
// Builds a new tree on each call, so no test sees another's edits. The curves sit in its
// "builtins" child; the lookup by name takes the outer tree.
juce::ValueTree builtIns()
{
    juce::ValueTree curves ("velcurves");
    QLVelocityCurves::rebuildBuiltIns (curves);
    return curves;
}

std::array<juce::uint8, 128> tableFor (const juce::String& name)
{
    std::array<juce::uint8, 128> table {};
    for (int v = 0; v < 128; ++v)
        table[(size_t) v] = (juce::uint8) v;
    // The table starts as the identity, so its contents alone would not show that "Linear" had
    // been filled; the returned true does.
    EXPECT_TRUE (QLVelocityCurves::fillVelocityTable (QLVelocityCurves::findBuiltIn (builtIns(), name), table.data())) << name;
    return table;
}

TEST (VelocityCurves, TheBuiltInSetIsRebuiltInOrder)
{
    juce::ValueTree curves ("velcurves");
    // A nameless curve is already there before the rebuild. It must be replaced: left in place, it
    // would add an empty name to the list below.
    curves.getOrCreateChildWithName ("builtins", nullptr).appendChild (juce::ValueTree ("curve"), nullptr);
    QLVelocityCurves::rebuildBuiltIns (curves);

    const auto set = curves.getChildWithName ("builtins");
    juce::StringArray names;
    for (const auto& curve : set)
        names.add (curve["name"].toString());
    EXPECT_EQ (names, juce::StringArray ({ "Linear", "Compressed", "Super Compressed", "Flatline", "V1", "V2", "Inverted Linear" }));

    const auto compressed = set.getChild (1);
    ASSERT_EQ (compressed.getNumChildren(), 3);
    // The x is stored from a float, and 0.475f widened to double is not the double 0.475, so the
    // expected value takes the same route.
    EXPECT_EQ ((double) compressed.getChild (1)["x"], (double) 0.475f);
    EXPECT_FALSE ((bool) compressed.getChild (1)["safe"]);
    EXPECT_TRUE ((bool) compressed.getChild (2)["safe"]);
    EXPECT_EQ (set.getChild (5).getNumChildren(), 5);
}

TEST (VelocityCurves, TablesOfTheBuiltInCurves)
{
    struct Case { const char* curve; int velocity; int mapped; };
    // The entries agree with reading the curve at (v + 1) / 128 and mapping y to round (128 y) -
    // 1, no lower than 0. Inverted at velocity 0: y = 127/128, so 127 - 1 = 126. At velocity 127:
    // y = 0, which would give -1 and is held at 0.
    const Case cases[] = {
        { "Flatline", 0, 114 }, { "Flatline", 64, 114 }, { "Flatline", 127, 114 },
        { "Compressed", 0, 56 }, { "Compressed", 63, 97 }, { "Compressed", 126, 127 }, { "Compressed", 127, 127 },
        { "Inverted Linear", 0, 126 }, { "Inverted Linear", 1, 125 }, { "Inverted Linear", 127, 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ ((int) tableFor (c.curve)[(size_t) c.velocity], c.mapped) << c.curve << " " << c.velocity;

    const auto linear = tableFor ("Linear");
    for (int v = 0; v < 128; ++v)
        EXPECT_EQ ((int) linear[(size_t) v], v);

    // The other curves stay in range and rise to the top.
    for (auto* name : { "Super Compressed", "V1", "V2" })
    {
        const auto table = tableFor (name);
        // Equal neighbours are allowed, as several velocities can share one output value, but the
        // table may not fall.
        for (int v = 1; v < 128; ++v)
            EXPECT_GE (table[(size_t) v], table[(size_t) v - 1]) << name << " " << v;
        EXPECT_EQ (table[127], 127) << name;
    }
}

TEST (VelocityCurves, AnUnknownCurveLeavesTheTableAndOnePointIsFlat)
{
    std::array<juce::uint8, 128> table {};
    // 9 is a marker: a failed fill must leave the caller's table as it was, and the single-point
    // curve further down must then overwrite all of it.
    table.fill (9);
    EXPECT_FALSE (QLVelocityCurves::fillVelocityTable (QLVelocityCurves::findBuiltIn (builtIns(), "Curve Of Another Version"),
                                                       table.data()));
    for (auto entry : table)
        EXPECT_EQ (entry, 9);

    juce::ValueTree single ("curve");
    juce::ValueTree point ("point");
    point.setProperty ("x", 0.3, nullptr);
    point.setProperty ("y", 0.5, nullptr);
    single.appendChild (point, nullptr);
    EXPECT_TRUE (QLVelocityCurves::fillVelocityTable (single, table.data()));
    for (auto entry : table)
        EXPECT_EQ (entry, 63);   // round (0.5 x 128) - 1
}

//==============================================================================
TEST (CurveSpliner, PointsStaySortedAndMovesKeepToTheBounds)
{
    QLCurveSpliner spliner;
    // The returned index is the point's place after sorting by x, so (0, 0) goes in front of (1,
    // 1) and also returns 0. The last argument marks the point as safe from removal.
    EXPECT_EQ (spliner.addPoint (1.0f, 1.0f, true), 0);
    EXPECT_EQ (spliner.addPoint (0.0f, 0.0f, true), 0);
    EXPECT_EQ (spliner.addPoint (0.5f, 0.2f, false), 1);

    // Equal xs: the second is given x + 1 so that the knots strictly increase.
    QLCurveSpliner twins;
    twins.addPoint (0.5f, 0.1f, false);
    twins.addPoint (0.5f, 0.9f, false);
    EXPECT_EQ (twins.getXs(), juce::Array<float> ({ 0.5f, 1.5f }));

    struct Move { float x, y; bool moved; };
    // A point may move to 0 but not to 1 on either axis. A move with one bad coordinate is refused
    // whole, so the good one is not taken either. The returned index is 0 in both cases, hence the
    // comparison of the position itself.
    const Move moves[] = { { 0.0f, 0.3f, true }, { 0.4f, 0.0f, true }, { 1.0f, 0.3f, false }, { 0.4f, 1.0f, false },
                           { -0.1f, 0.3f, false }, { 0.4f, std::nanf (""), false } };
    for (auto& m : moves)
    {
        QLCurveSpliner s;
        s.addPoint (0.2f, 0.2f, false);
        EXPECT_EQ (s.movePoint (0, m.x, m.y), 0);
        EXPECT_EQ (s[0].x == m.x && s[0].y == m.y, m.moved) << m.x << "," << m.y;
    }
    // There is no point 7; the index comes back unchanged and nothing moves.
    EXPECT_EQ (spliner.movePoint (7, 0.5f, 0.5f), 7);

    // Moved past its neighbour, the point is re-sorted and its index follows it.
    EXPECT_EQ (spliner.movePoint (1, 0.99f, 0.5f), 1);
    // The xs are now 0, 0.95, 0.99 and 1. Moving 0.95 to 0.995 passes 0.99, so the point goes from
    // index 1 to 2. A drag has to carry on with the returned index or it would pick up the
    // neighbour.
    spliner.addPoint (0.95f, 0.9f, false);
    EXPECT_EQ (spliner.movePoint (1, 0.995f, 0.5f), 2);
    EXPECT_FLOAT_EQ (spliner[2].x, 0.995f);

    // With x locked the move is not refused: the 0.3 is dropped and the y of 0.4 is taken.
    spliner.getPoint (0).lockX = true;
    EXPECT_EQ (spliner.movePoint (0, 0.3f, 0.4f), 0);
    EXPECT_FLOAT_EQ (spliner[0].x, 0.0f);
    EXPECT_FLOAT_EQ (spliner[0].y, 0.4f);

    spliner.removePoint (0);    // safe
    EXPECT_EQ (spliner.size(), 4);
    spliner.removePoint (2);
    EXPECT_EQ (spliner.size(), 3);

    EXPECT_EQ (QLCurveSpliner().findNearestPoint (0.5f, 0.5f), std::make_pair (-1, -1.0f));
    // Left are (0, 0.4), (0.99, 0.5) and (1, 1). From (0.9, 0.9) the last is about 0.14 away and
    // the middle one about 0.41.
    EXPECT_EQ (spliner.findNearestPoint (0.9f, 0.9f).first, 2);
}

TEST (CurveSpliner, TheNaturalSpline)
{
    // Collinear points give a straight line.
    const CubicSpline line ({ 0.0f, 0.5f, 1.0f }, { 0.0f, 0.25f, 0.5f });
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR (line.c[i], 0.0f, 1.0e-6f);
        EXPECT_NEAR (line.d[i], 0.0f, 1.0e-6f);
    }
    EXPECT_NEAR (line.evaluate (0.3f), 0.15f, 1.0e-6f);
    // b has one entry per knot although three knots make two segments; the last entry stays 0.
    EXPECT_EQ (line.b.size(), 3);
    EXPECT_EQ (line.b[2], 0.0f);

    // Through its knots, with zero curvature at both ends.
    const juce::Array<float> xs { 0.0f, 0.3f, 0.7f, 1.0f }, ys { 0.1f, 0.6f, 0.4f, 0.9f };
    const CubicSpline curve (xs, ys);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (curve.evaluate (xs[i]), ys[i], 1.0e-6f);
    EXPECT_NEAR (curve.c[0], 0.0f, 1.0e-6f);
    EXPECT_TRUE (CubicSpline ({}, {}).knots.isEmpty());

    // Outside the points the ends hold, for any number of points.
    for (auto& points : { std::make_pair (juce::Array<float> { 0.4f }, juce::Array<float> { 0.7f }),
                          std::make_pair (xs, ys) })
    {
        // Compared exactly, because outside the points the end's y is returned as it is, with no
        // spline arithmetic. The single point covers the case without any segment.
        EXPECT_EQ (splineInterpolate (points.first, points.second, points.first.getFirst() - 0.1f), points.second.getFirst());
        EXPECT_EQ (splineInterpolate (points.first, points.second, points.first.getFirst()), points.second.getFirst());
        EXPECT_EQ (splineInterpolate (points.first, points.second, points.first.getLast() + 0.1f), points.second.getLast());
    }
}

//==============================================================================
struct CurveDrawerFixture : ::testing::Test
{
    CurveDrawerFixture()
    {
        // Three points on the diagonal with safe ends. In the 100 x 100 drawer a point lies at
        // pixel (100 x, 100 (1 - y)), as y grows upwards: the middle one is at (50, 50) and the
        // first at (0, 100).
        spliner->addPoint (0.0f, 0.0f, true);
        spliner->addPoint (0.5f, 0.5f, false);
        spliner->addPoint (1.0f, 1.0f, true);
        drawer.setBounds (0, 0, 100, 100);
        // Connected after the points are added, so the count holds only what the drawer announces.
        drawer.curveChanged.connect ([this] { ++changes; });
    }

    juce::MouseEvent event (float x, float y)  { return qlsamplertest::mouseAt (drawer, { x, y }); }

    // Has to stay above the drawer, which is constructed from it; members are initialised in the
    // order of their declaration.
    QLCurveSpliner::Ptr spliner { new QLCurveSpliner() };
    CurveDrawer drawer { spliner };
    int changes = 0;
};

TEST_F (CurveDrawerFixture, DragMovesTheHoveredPointAndDoubleClicksAddAndDelete)
{
    drawer.mouseMove (event (52.0f, 48.0f));
    EXPECT_EQ (drawer.getHoveredIndex(), 1);
    drawer.mouseMove (event (30.0f, 20.0f));
    EXPECT_EQ (drawer.getHoveredIndex(), -1);

    // The move before the press is needed: the drag takes hold of the point that is hovered.
    drawer.mouseMove (event (50.0f, 50.0f));
    drawer.mouseDown (event (50.0f, 50.0f));
    drawer.mouseDrag (event (80.0f, 25.0f));
    EXPECT_EQ (drawer.getDraggedIndex(), 1);
    EXPECT_NEAR ((*spliner)[1].x, 0.8f, 1.0e-6f);
    // Pixel row 25 of 100 is y = 1 - 0.25 = 0.75.
    EXPECT_NEAR ((*spliner)[1].y, 0.75f, 1.0e-6f);
    drawer.mouseUp (event (80.0f, 25.0f));
    EXPECT_EQ (drawer.getDraggedIndex(), -1);
    EXPECT_EQ (changes, 2);

    // Empty space: a new point, hovered. On it: gone.
    drawer.mouseMove (event (30.0f, 10.0f));
    drawer.mouseDoubleClick (event (30.0f, 10.0f));
    EXPECT_EQ (spliner->size(), 4);
    // The new point is (0.3, 0.9), sorted between x = 0 and the dragged point at 0.8. Being
    // hovered at once, it is removed by a second double click with no mouse move between.
    EXPECT_EQ (drawer.getHoveredIndex(), 1);
    drawer.mouseDoubleClick (event (30.0f, 10.0f));
    EXPECT_EQ (spliner->size(), 3);

    // A safe point stays, and still clears the hover and announces.
    drawer.mouseMove (event (0.0f, 100.0f));
    ASSERT_EQ (drawer.getHoveredIndex(), 0);
    drawer.mouseDoubleClick (event (0.0f, 100.0f));
    EXPECT_EQ (spliner->size(), 3);
    EXPECT_EQ (drawer.getHoveredIndex(), -1);
    // Two from the drag gesture and one from each of the three double clicks, including the one on
    // the safe point that removed nothing.
    EXPECT_EQ (changes, 5);
}

TEST_F (CurveDrawerFixture, TheCurveAndItsMenuItemAreDrawn)
{
    const auto image = qlsamplertest::snapshot (drawer, "curve-drawer");
    // White background, the blue line up the diagonal, red points on it.
    EXPECT_EQ (image.getPixelAt (90, 50).getARGB(), 0xffffffffu);
    // Pixel (25, 75) is the curve at x = y = 0.25, halfway between two points, so the line is not
    // covered by a red dot there.
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 23, 73, 5, 5 }, juce::Colour (0xff0000ff), 40));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 48, 48, 5, 5 }, juce::Colour (0xffff0000), 40));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, { 95, 0, 5, 5 }, juce::Colour (0xffff0000), 40));

    CurveHolder holder (QLVelocityCurves::makeSpliner (QLVelocityCurves::findBuiltIn (builtIns(), "Flatline")), false);
    int w = 0, h = 0;
    holder.getIdealSize (w, h);
    EXPECT_EQ (std::make_pair (w, h), std::make_pair (84, 84));
    holder.setBounds (0, 0, 200, 84);
    // The drawing is a square at the right end, 200 - 84 = 116; the space to its left is for the
    // tick.
    EXPECT_EQ (holder.drawer.getBounds(), juce::Rectangle<int> (116, 0, 84, 84));

    holder.isCurrent = true;
    const auto item = qlsamplertest::snapshot (holder, "curve-holder");
    // The flat curve runs near the top of the drawing, so a pixel at half height shows the
    // background.
    EXPECT_EQ (item.getPixelAt (131, 45).getARGB(), 0xff262323u);     // the drawing's background
    EXPECT_TRUE (qlsamplertest::areaHolds (item, { 30, 30, 24, 24 }, juce::Colour (0xffd3d3d3)));   // the tick
    EXPECT_FALSE (qlsamplertest::areaHolds (item, { 0, 0, 110, 25 }, juce::Colour (0xffd3d3d3)));
}
}
