/*
 * Drives a range selector through its setters and through hand-made mouse events on its handles
 * and bar, then reads back points, pixel positions and reported values. Points are fractions of
 * the component's width, so at 400 pixels 0.25 lies at x = 100. A drag moves a child, and the
 * child's new bounds are turned back into points and reported through the callbacks. The last test
 * runs a handle and a bar under a plain parent, without the selector.
 */
#include "QLTestSupport.h"

#include "waveform/sizing/QLSizingComponent.h"
#include "waveform/sizing/QLSizingComponentHandle.h"
#include "waveform/sizing/QLSizingScrollingComponent.h"
#include "../support/QLTestMouse.h"

#include <vector>

namespace
{
struct QLSizingComponentTest : ::testing::Test
{
    // The callbacks are set before setSize, so any report made during layout is recorded as well.
    QLSizingComponentTest()
    {
        sizing.onSpanChanged = [this] (float span) { spans.push_back (span); };
        sizing.onInPointChanged = [this] (float in) { ins.push_back (in); };
        sizing.setSize (400, 20);
    }

    QLSizingComponent sizing;
    std::vector<float> spans, ins;
};

TEST_F (QLSizingComponentTest, DraggingAHandleKeepsTheMinimumGapAndTheHandlesNarrowWithTheRange)
{
    // Laid out over the whole width, the handles are as wide as they get: half of 0.3 x 400.
    EXPECT_EQ (sizing.getHandleWidth(), 60);
    EXPECT_EQ (sizing.getRightHandle().getRight(), 400);
    EXPECT_FLOAT_EQ (sizing.getMinimumGap(), 70.0f / 400.0f * 1.5f);

    // The gap follows 1.5 x (handle width + 10) / width: 1.5 x 70 / 400 = 0.2625 before this call,
    // 1.5 x 30 / 400 = 0.1125 after it.
    sizing.setHandleWidth (20);
    EXPECT_FLOAT_EQ (sizing.getMinimumGap(), 0.1125f);

    // Gripped 10 pixels in, the handle would follow the pointer to x = 380, but the gap stops it
    // at 0.8875 x 400 = 355.
    qlmousetest::dragInParent (sizing.getLeftHandle(), 10.0f, 10.0f, std::vector<float> { 390.0f });
    EXPECT_FLOAT_EQ (sizing.getInPoint(), 1.0f - 0.1125f);
    EXPECT_FLOAT_EQ (sizing.getOutPoint(), 1.0f);
    EXPECT_EQ (sizing.getLeftHandle().getX(), 355);
    ASSERT_FALSE (spans.empty());
    EXPECT_NEAR (spans.back(), 0.1125f, 1.0e-6f);
    EXPECT_FLOAT_EQ (ins.back(), 0.8875f);

    sizing.applyRange (0.25f, 0.75f);
    EXPECT_EQ (sizing.getHandleWidth(), 30) << "half of 0.3 x 200 pixels";
    EXPECT_EQ (sizing.getBar().getX(), sizing.getLeftHandle().getX());
    EXPECT_EQ (sizing.getBar().getRight(), sizing.getRightHandle().getRight());

    sizing.applyRange (0.0f, 1.0f);
    EXPECT_EQ (sizing.getHandleWidth(), 60) << "at most half of 0.3 x the width";

    // Half of 0.3 x 80 pixels would be 12, so a width of 20 shows that the range is ignored at
    // this size.
    QLSizingComponent narrow;
    narrow.setSize (100, 20);
    narrow.applyRange (0.2f, 0.9f);
    narrow.setInPoint (0.1f);
    EXPECT_EQ (narrow.getHandleWidth(), 20) << "100 pixels or less never changes the handle width";
}

TEST_F (QLSizingComponentTest, RangesAreClampedAndTheBarMovesTheWholeRangeUpToTheEdge)
{
    sizing.setRange (-0.5f, 2.0f);
    EXPECT_EQ (sizing.getInPoint(), 0.0f);
    EXPECT_EQ (sizing.getOutPoint(), 1.0f);
    EXPECT_EQ ((float) sizing.getSizingTree()["inpoint"], 0.0f);
    EXPECT_EQ ((float) sizing.getSizingTree()["outpoint"], 1.0f);

    sizing.setRange (0.25f, 0.75f);
    ASSERT_EQ (sizing.getBar().getX(), 100);
    ASSERT_EQ (sizing.getBar().getRight(), 300);
    ins.clear();
    // The bar is gripped 100 pixels from its left edge: 250 moves it to 150..350, 350 would need
    // 250..450 and stops at 200..400, and 450 changes nothing more.
    qlmousetest::dragInParent (sizing.getBar(), 200.0f, 10.0f, std::vector<float> { 250.0f, 350.0f, 450.0f });
    EXPECT_EQ (sizing.getBar().getRight(), 400);
    EXPECT_FLOAT_EQ (sizing.getInPoint(), 0.5f);
    EXPECT_FLOAT_EQ (sizing.getOutPoint(), 1.0f);
    EXPECT_FLOAT_EQ (ins.back(), 0.5f);

    // Pinned at the edge by the bar itself, whatever placed it beyond.
    sizing.getBar().setTopLeftPosition (350, 0);
    // The 200-pixel bar now spans 350..550; the call has to pull it back to 200..400 before the
    // points are derived from it.
    sizing.barMoved();
    EXPECT_EQ (sizing.getBar().getRight(), 400);
    EXPECT_FLOAT_EQ (sizing.getInPoint(), 0.5f);

    sizing.rangeProvider = [] { return std::make_pair (0.1f, 0.3f); };
    sizing.getBar().mouseDoubleClick (qlmousetest::at (sizing.getBar(), 5, 5, false, 5, 5, false, 2));
    EXPECT_FLOAT_EQ (sizing.getInPoint(), 0.1f);
    EXPECT_FLOAT_EQ (sizing.getOutPoint(), 0.3f);

    // Points outside 0..1 are asserted and applied as they come; the getters clamp.
    {
        qltest::LogCapture log;
        sizing.setHandleWidth (20);
        sizing.setOutPoint (1.5f);
        EXPECT_TRUE (log.contains ("QLSizingComponent.cpp"));
        EXPECT_EQ (sizing.getOutPoint(), 1.0f);
    }
}

TEST_F (QLSizingComponentTest, ARangeAroundACentreKeepsThePointsAsGivenAndCentresTheBar)
{
    sizing.setHandleWidth (20);
    struct Case { float in, out, centre, expectedIn, expectedOut; int barCentre; };
    const Case cases[] = {
        { 0.25f, 0.5f, 0.375f, 0.25f, 0.5f, 150 },
        { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 80 },      // closer than the drag gap: kept all the same
        { -0.5f, 1.5f, 0.5f, 0.0f, 1.0f, 200 },
        { 0.7f, 1.0f, 0.9f, 0.7f, 1.0f, 340 },     // the bar stays inside the component
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, so the check after the loop sees the last one alone: 1.0 - 0.7 =
        // 0.3.
        spans.clear();
        sizing.setRange (c.in, c.out, c.centre);
        EXPECT_FLOAT_EQ (sizing.getInPoint(), c.expectedIn) << c.in << ", " << c.out;
        EXPECT_FLOAT_EQ (sizing.getOutPoint(), c.expectedOut) << c.in << ", " << c.out;
        // In the last case the centre 0.9 asks for 360, but a 120-pixel bar would then end at 420.
        // It shifts to 280..400, centre 340, while the points stay as given.
        EXPECT_NEAR (sizing.getBar().getBounds().getCentreX(), c.barCentre, 1) << c.in << ", " << c.out;
        EXPECT_GE (sizing.getBar().getX(), 0);
        EXPECT_LE (sizing.getBar().getRight(), 400);
    }
    ASSERT_FALSE (spans.empty()) << "the span is reported as for any change of the points";
    EXPECT_FLOAT_EQ (spans.back(), 0.3f);

    // Without a size the width is 0, so the points must come from the arguments and not from pixel
    // positions.
    QLSizingComponent unlaid;
    unlaid.setRange (0.1f, 0.4f, 0.25f);
    EXPECT_FLOAT_EQ (unlaid.getInPoint(), 0.1f);
    EXPECT_FLOAT_EQ (unlaid.getOutPoint(), 0.4f);
}

TEST (QLSizingBarPieces, HandlesAndBarStayInsideTheirParentAndReportEveryDrag)
{
    juce::Component parent;
    parent.setSize (400, 20);

    int moves = 0;
    QLSizingComponentHandle handle ([&] (juce::Component* moved) { moves += moved != nullptr ? 1 : 0; });
    parent.addAndMakeVisible (handle);
    handle.setBounds (360, 0, 20, 20);
    // The second move leaves the handle where the edge already held it, at 380..400, and is still
    // reported.
    qlmousetest::dragInParent (handle, 370.0f, 10.0f, std::vector<float> { 420.0f, 450.0f });
    EXPECT_EQ (handle.getRight(), 400);
    EXPECT_EQ (moves, 2);

    std::vector<int> scrolls;
    QLSizingScrollingComponent bar ([&] (int pixels) { scrolls.push_back (pixels); });
    parent.addAndMakeVisible (bar);
    bar.setBounds (300, 0, 100, 20);
    // The bar already touches the right edge, so every event passes the whole distance from the
    // press, not the step since the previous event.
    qlmousetest::dragInParent (bar, 350.0f, 10.0f, std::vector<float> { 360.0f, 370.0f, 380.0f });
    EXPECT_EQ (scrolls, (std::vector<int> { 10, 20, 30 })) << "the overshoot beyond the held edge";
    EXPECT_EQ (bar.getX(), 300);

    // Set on the parent, so a red bar shows that the colour is looked up through the parents.
    parent.setColour (QLSizingComponent::barColourId, juce::Colours::red);
    bar.setBounds (0, 0, 12, 20);
    EXPECT_EQ (bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f).getPixelAt (6, 10).getAlpha(), 0)
        << "a bar of 12 pixels or less paints nothing";
    bar.setBounds (0, 0, 40, 20);
    const auto painted = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (painted.getPixelAt (20, 10), juce::Colours::red);
    EXPECT_EQ (painted.getPixelAt (3, 10).getAlpha(), 0);
}

} // namespace
