/*
 * Checks how the transfer options page lays out its naming help and animates it open and shut. The
 * fixture builds a page 990 pixels wide over a temporary support folder and holds the juggler that
 * drives the page's animation. Tests that call showNamingHelp step the juggler by hand, so each
 * height follows from a known time, while the button test lets the message loop run. Height
 * travels from the animation to the help's layout node, and from there to the viewport and the
 * page.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "transfer/views/QLTransferOptionsComponent.h"

#include <functional>
#include <memory>

namespace
{
struct TransfersPageFixture : ::testing::Test
{
    TransfersPageFixture()
    {
        qltest::prepareXServer();
        // The override goes in before the application instance is asked for, so that the instance
        // works from the temporary folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        infoShape.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
        customization->addPath ("InfoButton", infoShape);
        page = std::make_unique<QLTransferOptionsComponent>();
        // Set before setSize, so the first layout already counts towards resizes.
        page->onResized = [this] { ++resizes; };
        page->setSize (990, 100);
    }

    ~TransfersPageFixture() override
    {
        // The page goes first, while the juggler and the application are still held. The empty
        // path then takes the ellipse's place under "InfoButton", so later users of the
        // customization don't find it.
        page = nullptr;
        juggler = nullptr;
        customization->addPath ("InfoButton", {});
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // Reads the layout node, not the viewport: its height is a float, so a value in mid-animation
    // isn't rounded to whole pixels.
    float styleHeight() const  { return page->getNamingHelpNode()->getHeight(); }

    // Declared first and so destroyed last, after the members that hold JUCE objects.
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    juce::Path infoShape;
    std::unique_ptr<QLTransferOptionsComponent> page;
    QLAnimatableJuggler<QLYogaAnimator>::Ptr juggler = QLAnimatableJuggler<QLYogaAnimator>::getInstance();
    int resizes = 0;
};

using TransfersPage = TransfersPageFixture;

TEST_F (TransfersPage, StartsWithTheHelpShutInAViewportThatOnlyViewsIt)
{
    auto& viewport = page->getNamingHelpViewport();
    EXPECT_EQ (viewport.getViewedComponent(), &page->getNamingHelp());
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (styleHeight(), 0.0f);
    EXPECT_EQ (viewport.getHeight(), 0);
    EXPECT_EQ (page->getNamingHelp().getBounds(), juce::Rectangle<int> (0, 0, 990, 325));

    // The page is its layout's height plus 70 whatever the holder gave, and tells the holder.
    const int shut = page->getHeight();
    EXPECT_GT (shut, 100);
    EXPECT_GE (resizes, 1);
    page->setSize (990, 2000);
    EXPECT_EQ (page->getHeight(), shut);

    auto& button = page->getNamingHelpButton();
    EXPECT_EQ (button.getName(), "namingHelp");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_EQ (button.getParentComponent(), page.get());
    EXPECT_TRUE (button.getStyle().normalPath == infoShape);
    // On the naming row, right of the preset button, caption and scheme text.
    EXPECT_EQ (button.getWidth(), 25);
    EXPECT_LT (button.getY(), viewport.getY());
}

TEST_F (TransfersPage, ShowingTheHelpTakesItsNodeToTwoHundredAlongACubic)
{
    const int shut = page->getHeight();
    page->showNamingHelp (true);
    ASSERT_EQ (juggler->getNumRunning(), 1);

    juggler->step (0.1);   // half the time: (1/2)³ of the way
    EXPECT_NEAR (styleHeight(), 25.0f, 0.01f);
    EXPECT_EQ (page->getNamingHelpViewport().getHeight(), 25);   // laid out on every frame

    juggler->step (0.1);
    EXPECT_FLOAT_EQ (styleHeight(), 200.0f);
    EXPECT_EQ (juggler->getNumRunning(), 0);

    // Open, the viewport shows the top 200 pixels of the 325-pixel help; the rest scrolls.
    auto& viewport = page->getNamingHelpViewport();
    EXPECT_EQ (viewport.getHeight(), 200);
    EXPECT_EQ (page->getHeight(), shut + 200);
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    // 500 lies past the end of the help, so the position is held at 325 - 200 = 125.
    viewport.setViewPosition (0, 500);
    EXPECT_EQ (viewport.getViewPositionY(), 125);
}

TEST_F (TransfersPage, ASecondCallMidwayStartsFromTheHeightReached)
{
    page->showNamingHelp (true);
    juggler->step (0.1);

    // The second call stops the first (its last frame catches up with the clock) and starts
    // back from wherever the node stands.
    page->showNamingHelp (false);
    const float reached = styleHeight();
    EXPECT_GE (reached, 25.0f);
    EXPECT_LT (reached, 200.0f);
    ASSERT_EQ (juggler->getNumRunning(), 1);

    juggler->step (0.1);
    // The way back follows the same cubic from the height reached: at half time 1/8 of it is
    // covered and 7/8 is left. From 25 that gives 21.875.
    EXPECT_NEAR (styleHeight(), reached * 0.875f, 0.05f);
    juggler->step (0.1);
    EXPECT_EQ (styleHeight(), 0.0f);
    EXPECT_EQ (page->getNamingHelpViewport().getHeight(), 0);
}

TEST_F (TransfersPage, TogglingTheButtonTwiceQuicklyEndsWithTheHelpShut)
{
    auto& button = page->getNamingHelpButton();
    const auto runUntil = [] (const std::function<bool()>& done) { return qltest::waitUntil (done); };

    button.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return button.getToggleState(); }));
    // The loop that delivers the click also runs the animation, so it may be under way or already
    // finished here; both pass.
    EXPECT_TRUE (juggler->getNumRunning() == 1 || styleHeight() == 200.0f);   // opening (or open)

    button.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_TRUE (runUntil ([&] { return juggler->getNumRunning() == 0; }));
    EXPECT_EQ (styleHeight(), 0.0f);
    EXPECT_EQ (page->getNamingHelpViewport().getHeight(), 0);
}

TEST_F (TransfersPage, ClosingThePageMidAnimationStopsItSafely)
{
    page->showNamingHelp (true);
    juggler->step (0.05);
    page = nullptr;
    // Destroying the page must take its animation off the juggler, or the next step would move a
    // node that is gone.
    EXPECT_EQ (juggler->getNumRunning(), 0);
    juggler->step (0.1);   // nothing left to move
}
}
