/*
 * Checks three sampler overview widgets: a holder that scrolls a borrowed page sideways, a
 * viewport that pairs a view with a zoom bar, and a painted background that lays out flex nodes.
 * The zoom tests share a fixture that builds the viewport, records what zoomChanged sends and
 * starts each test with an empty record. Zooming alters the geometry at once but reports through
 * the message loop, so a test has to deliver posted messages before it reads a report. Ownership
 * is tested by deleting objects in different orders and seeing what survives.
 */
#include "../SamplerWidgetTestSupport.h"

#include "platform/flex/QLFlexNode.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/overview/QLSamplerFXPage.h"
#include "sampler/panels/overview/QLSamplerOverviewBG.h"
#include "sampler/panels/overview/QLSamplerOverviewVP.h"
#include "waveform/overview/QLOverviewComponent.h"
#include "waveform/sizing/QLSizingComponent.h"

namespace
{
TEST (SamplerFXHolder, ShowsThePageSidewaysWithoutOwningIt)
{
    auto page = std::make_unique<QLSamplerFXPage>();
    EXPECT_EQ (page->getName(), "fx page");
    page->setSize (2000, 1000);
    // Hidden beforehand, so the visibility check below can only pass if the holder shows the page
    // itself.
    page->setVisible (false);

    auto holder = std::make_unique<QLSamplerFXHolder> (page.get());
    // No size has been set on the holder, so 600 by 400 comes from its constructor.
    EXPECT_EQ (holder->getWidth(), 600);
    EXPECT_EQ (holder->getHeight(), 400);
    auto& viewport = holder->getViewport();
    EXPECT_EQ (viewport.getViewedComponent(), page.get());
    EXPECT_TRUE (page->isVisible());
    EXPECT_EQ (viewport.getBounds(), holder->getLocalBounds());
    EXPECT_TRUE (viewport.isHorizontalScrollBarShown());
    // The page is 1000 high in a 400 high holder, so the vertical bar is hidden by choice and not
    // because everything fits.
    EXPECT_FALSE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (holder->getWantsKeyboardFocus());
    EXPECT_FALSE (viewport.getWantsKeyboardFocus());
    EXPECT_EQ (viewport.getHorizontalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff78778c))
        << "the scroll bar finds the holder's thumb colour through its parents";

    viewport.setViewPosition (0, 150);
    // Read back instead of assuming 150, so the later check compares with the position the
    // viewport really settled on.
    const int y = viewport.getViewPositionY();
    holder->setScrollX (300);
    EXPECT_EQ (holder->getScrollX(), 300);
    EXPECT_EQ (viewport.getViewPositionY(), y) << "the vertical position stays";

    // It draws nothing of its own.
    juce::Image drawn (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (drawn);
    holder->paint (g);
    EXPECT_EQ (drawn.getPixelAt (5, 5).getAlpha(), 0);

    // The owner deletes the page first; the holder then goes without touching it.
    juce::Component::SafePointer<QLSamplerFXPage> watch (page.get());
    page.reset();
    EXPECT_EQ (viewport.getViewedComponent(), nullptr);
    // With no viewed component left, scrolling must still be harmless, and so must the holder's
    // own deletion after it.
    holder->setScrollX (10);
    holder.reset();
}

TEST (SamplerFXHolder, DeletingTheHolderLeavesThePage)
{
    // The page lives on the stack and outlives the inner scope; a holder that deleted it would
    // destroy it twice.
    QLSamplerFXPage page;
    {
        QLSamplerFXHolder holder (&page);
        EXPECT_NE (page.getParentComponent(), nullptr);
    }
    EXPECT_EQ (page.getParentComponent(), nullptr);
}

//==============================================================================
struct OverviewViewportFixture : ::testing::Test
{
    // The overview becomes a child of the content before the viewport receives both. The content
    // is disabled on purpose, so that a test can see the viewport enable it. The listener is
    // connected before the first layout, and whatever that layout posts is delivered and then
    // cleared, so tests count only their own reports.
    OverviewViewportFixture()
    {
        ownedOverview = std::make_unique<QLOverviewComponent>();
        auto* overview = ownedOverview.get();
        content = new juce::Component();
        content->addAndMakeVisible (overview);
        content->setEnabled (false);
        viewport = std::make_unique<QLSamplerOverviewVP> (content, overview);
        viewport->zoomChanged.connect ([this] (float s, float e) { reports.emplace_back (s, e); });
        viewport->setSize (400, 110);
        qltest::deliverPostedMessages();
        reports.clear();
    }

    // Goes through the viewport, so it must not be called once a test has reset it.
    QLOverviewComponent& overview() const  { return *viewport->getOverview(); }

    // Deleted by the viewport, so this pointer dangles after the viewport is reset.
    juce::Component* content = nullptr;
    // The viewport owns the content but not the overview, which its owner keeps: here, past it.
    std::unique_ptr<QLOverviewComponent> ownedOverview;
    // Declared after ownedOverview and therefore destroyed before it, which keeps the overview
    // alive while the viewport and its content go.
    std::unique_ptr<QLSamplerOverviewVP> viewport;
    std::vector<std::pair<float, float>> reports;
};

TEST_F (OverviewViewportFixture, LaysOutTheViewAndTheZoomBarAndOwnsTheContent)
{
    // The height of 110 splits into 100 for the view and 10 for the zoom bar beneath it.
    EXPECT_EQ (viewport->getViewport().getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    EXPECT_EQ (viewport->getZoomBar().getBounds(), juce::Rectangle<int> (0, 100, 400, 10));
    EXPECT_EQ (viewport->getViewport().getViewedComponent(), content);
    EXPECT_TRUE (content->isEnabled());
    EXPECT_FALSE (viewport->getViewport().isHorizontalScrollBarShown());
    EXPECT_FALSE (viewport->getViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (viewport->getWantsKeyboardFocus());
    // Both start as the opposite of the expected answer, so a call that left them unwritten would
    // fail.
    bool self = true, children = false;
    viewport->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_EQ (viewport->getZoomBar().findColour (juce::ScrollBar::trackColourId), juce::Colour (0xff7892a3));
    EXPECT_EQ (viewport->getZoomBar().findColour (juce::ScrollBar::backgroundColourId), juce::Colour (0xff5d6f7b));

    // Unzoomed once laid out.
    EXPECT_EQ (overview().getBounds(), juce::Rectangle<int> (0, 20, 400, 80));

    juce::Component::SafePointer<juce::Component> watch (content);
    viewport.reset();
    EXPECT_EQ (watch.getComponent(), nullptr) << "the viewport deletes its content";
}

TEST_F (OverviewViewportFixture, TheWidthCallbackWidensTheOverviewAndReportsOncePerTurn)
{
    struct Case { float proportion; juce::Rectangle<int> overview; };
    // The overview's width is the view's width divided by the proportion: 400 / 0.5 = 800 and 400
    // / 0.25 = 1600. Its top and height stay the same.
    const Case cases[] = { { 1.0f, { 0, 20, 400, 80 } }, { 0.5f, { 0, 20, 800, 80 } }, { 0.25f, { 0, 20, 1600, 80 } } };
    for (const auto& c : cases)
    {
        viewport->zoomWidthChanged (c.proportion);
        EXPECT_EQ (overview().getBounds(), c.overview) << c.proportion;
        EXPECT_EQ (content->getWidth(), c.overview.getWidth());
        EXPECT_EQ (content->getHeight(), 100);
    }
    EXPECT_TRUE (reports.empty()) << "reported on the message loop, not at once";

    viewport->setZoomRange (0.3f, 0.55f, 0.425f);
    // Matches the span just set, 0.55 - 0.3 = 0.25, and leaves the overview 1600 wide for the zero
    // check below. The single report carries the bar's start and end, not the proportions passed
    // to the callbacks.
    viewport->zoomWidthChanged (0.25f);
    qltest::deliverPostedMessages();
    ASSERT_EQ (reports.size(), 1u) << "one report for every callback of the turn";
    EXPECT_FLOAT_EQ (reports[0].first, 0.3f);
    EXPECT_FLOAT_EQ (reports[0].second, 0.55f);

    // A span of nothing leaves the width alone rather than dividing by zero.
    viewport->zoomWidthChanged (0.0f);
    EXPECT_EQ (overview().getWidth(), 1600);
}

TEST_F (OverviewViewportFixture, ThePositionCallbackScrollsTheView)
{
    viewport->zoomWidthChanged (0.5f);
    viewport->zoomPositionChanged (0.25f);
    // The position is a fraction of the widened overview: 0.25 * 800 = 200. At 0.5 the view
    // reaches 400, its furthest scroll, since 800 - 400 = 400.
    EXPECT_EQ (viewport->getViewport().getViewPosition(), juce::Point<int> (200, 0));
    viewport->zoomPositionChanged (0.5f);
    EXPECT_EQ (viewport->getViewport().getViewPositionX(), 400);
}

TEST_F (OverviewViewportFixture, SetZoomRangeLimitsStartAndEnd)
{
    struct Case { float start, end, centre, expectedStart, expectedEnd; };
    // The end is limited to 0..1 and the start to 0..end, so 0.7 with an end of 0.2 becomes 0.2,
    // an empty span.
    const Case cases[] = {
        { 0.2f, 0.6f, 0.4f, 0.2f, 0.6f },
        { 0.7f, 0.2f, 0.45f, 0.2f, 0.2f },    // start limited to 0..end
        { -0.5f, 1.5f, 0.5f, 0.0f, 1.0f },
        { 0.7f, 1.0f, 0.9f, 0.7f, 1.0f },     // the wheel's range at the right edge
    };
    for (const auto& c : cases)
    {
        viewport->setZoomRange (c.start, c.end, c.centre);
        float s = -1.0f, e = -1.0f;
        viewport->getZoomRange (s, e);
        EXPECT_FLOAT_EQ (s, c.expectedStart) << c.start << ", " << c.end;
        EXPECT_FLOAT_EQ (e, c.expectedEnd) << c.start << ", " << c.end;
    }

    // The zoom bar is centred where asked, inside its own width.
    viewport->setZoomRange (0.25f, 0.5f, 0.375f);
    // The centre is a fraction of the 400 pixel bar: 0.375 * 400 = 150, with 2 pixels allowed for
    // rounding.
    EXPECT_NEAR (viewport->getZoomBar().getBar().getBounds().getCentreX(), 150, 2);

    // The range change reaches the stored zoom once, on the message loop.
    qltest::deliverPostedMessages();
    // Stops the test here if nothing arrived, because back() on an empty vector is undefined.
    ASSERT_FALSE (reports.empty());
    EXPECT_FLOAT_EQ (reports.back().first, 0.25f);
    EXPECT_FLOAT_EQ (reports.back().second, 0.5f);

    // A negative end is the limiter's assertion; the bar keeps both inside 0..1.
    qltest::LogCapture log;
    // The end of -0.1 is raised to 0, which leaves the start only 0..0, so 0.2 drops to 0 as well.
    viewport->setZoomRange (0.2f, -0.1f, 0.0f);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
    float s = -1.0f, e = -1.0f;
    viewport->getZoomRange (s, e);
    EXPECT_FLOAT_EQ (s, 0.0f);
    EXPECT_FLOAT_EQ (e, 0.0f);
}

TEST_F (OverviewViewportFixture, TheHandlesMoveThroughTheViewport)
{
    viewport->setZoomStart (0.25f);
    viewport->setZoomEnd (0.75f);
    float s = 0.0f, e = 0.0f;
    viewport->getZoomRange (s, e);
    EXPECT_NEAR (s, 0.25f, 0.01f);
    EXPECT_NEAR (e, 0.75f, 0.01f);
    // A span of 0.5 gives 400 / 0.5 = 800. The handles may be slightly off, and a span of 0.49
    // would give about 816, still inside the margin.
    EXPECT_NEAR (overview().getWidth(), 800, 20) << "the span now shows half the sound";
}

TEST_F (OverviewViewportFixture, APendingReportDiesWithTheViewport)
{
    bool reported = false;
    viewport->zoomChanged.connect ([&] (float, float) { reported = true; });
    viewport->zoomWidthChanged (0.5f);
    viewport.reset();
    // Delivered after the deletion, so a report still pending would run here against a viewport
    // that no longer exists.
    qltest::deliverPostedMessages();
    EXPECT_FALSE (reported);
}

//==============================================================================
TEST (SamplerOverviewBackground, PaintsABlackBoxWithOutlineAndInnerFill)
{
    QLSamplerOverviewBG background;
    background.setSize (120, 60);
    const auto drawn = qlsamplertest::snapshot (background, "overview-background");

    const juce::Colour outline (0xff464557), fill (0xff92a9b8);
    // Sampled from row 20 to 39, halfway down the side, to stay clear of the rounded corners.
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 0, 20, 2, 20 }, outline, 8)) << "the 2-pixel outline at the left edge";
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 118, 20, 2, 20 }, outline, 8));
    EXPECT_EQ (drawn.getPixelAt (60, 30), fill);
    // The fill's blue is 0xb8, or 184, so the limit is 138. Column 2 is the first one past the
    // outline, and a blended edge pixel still passes.
    EXPECT_LT (drawn.getPixelAt (2, 30).getBlue(), 0xb8 * 3 / 4) << "black shows between the outline and the fill";
    EXPECT_EQ (drawn.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";

    // Tiny sizes draw what fits and never fail.
    for (const auto& size : { juce::Point<int> (4, 30), juce::Point<int> (30, 1), juce::Point<int> (1, 1) })
    {
        background.setSize (size.x, size.y);
        juce::Image small (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (small);
        background.paint (g);
    }
}

TEST (SamplerOverviewBackground, LaysItsNodesOut)
{
    QLSamplerOverviewBG background;
    juce::Component left, right;
    background.addAndMakeVisible (left);
    background.addAndMakeVisible (right);
    auto* node = background.getNode();
    node->setFlexDirection (QLFlexNode::Direction::Row);
    node->appendNewChild (static_cast<juce::Component*> (&left), 50.0f);
    node->appendNewChild (static_cast<juce::Component*> (&right))->setFlexGrow (1.0f);
    // Resizing runs the layout, so the nodes are added first. The left child keeps its 50 pixels,
    // the right one grows into the remaining 200 - 50 = 150, and both fill the height of 40.
    background.setSize (200, 40);
    EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (50, 0, 150, 40));
}
}
