/*
 * Checks the layout and drawing of the master effects view: a strip below a tab that is centred on
 * the top edge. The layout test sets heights and compares the strip's size, while the drawing test
 * reads frame-coloured pixels at positions worked out from the width.
 */
#include "../SamplerWidgetTestSupport.h"

#include "sampler/panels/layer/QLMasterFxView.h"
#include "sampler/panels/overview/QLSamplerFXHolder.h"
#include "sampler/panels/overview/QLSamplerFXPage.h"

namespace
{
TEST (QLMasterFxView, TheStripSitsBelowTheTabAndAnEmptyPageIsAllItHolds)
{
    QLMasterFxView view;
    ASSERT_NE (view.getFxHolder(), nullptr);
    EXPECT_EQ (view.getFxHolder()->getParentComponent(), &view);
    EXPECT_TRUE (view.getFxHolder()->isVisible());
    EXPECT_EQ (view.getFxHolder()->getViewport().getViewedComponent(), view.getFxPage());
    EXPECT_EQ (view.getFxPage()->getNumChildComponents(), 0);
    EXPECT_TRUE (view.getBounds().isEmpty()) << "the page gives it no size";

    struct Case { int h; juce::Rectangle<int> strip; };
    // The strip gets the height minus 30, but never less than 0: 200 gives 170, 31 gives 1, and
    // both 30 and 12 give 0.
    for (const auto& c : { Case { 200, { 0, 30, 500, 170 } }, Case { 31, { 0, 30, 500, 1 } }, Case { 30, { 0, 30, 500, 0 } },
                           Case { 12, { 0, 12, 500, 0 } } })
    {
        view.setSize (500, c.h);
        EXPECT_EQ (view.getFxHolder()->getBounds().getHeight(), c.strip.getHeight()) << c.h;
        EXPECT_EQ (view.getFxHolder()->getBounds().getWidth(), 500);
    }
}

TEST (QLMasterFxView, TheTabIsCentredOnTheTopEdgeOverTheBodyAndCarriesTheTitle)
{
    QLMasterFxView view;
    const juce::Colour frame (0xff2c3437);

    view.setSize (600, 200);
    auto drawn = qlsamplertest::snapshot (view, "master-effects-view");
    // The tab's left end is half the width minus 110. The later checks add to f, so f + 75 = 265
    // lies on the flat top.
    const int f = (int) (600 * 0.5 - 110);   // 190
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { f + 75, 4, 2, 2 }, frame)) << "the tab's flat top";
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 20, 4, 20, 10 }, frame)) << "beside the tab, above its base";
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 20, 27, 20, 2 }, frame)) << "the tab's base line";
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 300, 150, 2, 2 }, frame)) << "the body";
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 0, 199, 1, 1 }, frame, 0)) << "a rounded corner";
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { f + 60, 5, 100, 20 }, juce::Colour (0xffdddddd), 40)) << "MASTER EFFECTS";

    // 25 pixels or less: the tab and no body.
    view.setSize (600, 25);
    drawn = qlsamplertest::snapshot (view, "master-effects-view-low");
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { f + 75, 4, 2, 2 }, frame));
    // A tolerance of 0 accepts no near match, so a soft edge pixel cannot pass for the body.
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 20, 20, 20, 5 }, frame, 0)) << "beside the tab";

    // Narrower than the tab: f is negative and the tab runs off the left edge.
    view.setSize (150, 60);
    drawn = qlsamplertest::snapshot (view, "master-effects-view-narrow");
    // Here f is 75 - 110 = -35 and the flat top begins 70 further right, at x 35. The area from x
    // 40 therefore lies on it.
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 40, 4, 10, 2 }, frame)) << "the flat top from x 35";
    EXPECT_TRUE (qlsamplertest::areaHolds (drawn, { 0, 20, 2, 2 }, frame)) << "the left curve cut at x 0";
    EXPECT_FALSE (qlsamplertest::areaHolds (drawn, { 0, 4, 2, 2 }, frame, 0));
}
}
