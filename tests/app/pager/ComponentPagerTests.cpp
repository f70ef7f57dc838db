/*
 * Exercises a pager that shows a wide strip of children through a narrower holder and moves it
 * with two arrows. Every strip is built from children 50 wide, so the expected positions can be
 * worked out by hand from the pager's size. Paging is called directly in the geometry tests,
 * driven through the X server's test extension in the held-arrow test, and rendered into an image
 * in the last one. The strips belong to the tests; the pager borrows one at a time.
 */
#include "widgets/components/QLComponentPager.h"

#include "QLTestSupport.h"
#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Xlib after the framework's headers (its macros would break them); alone in its folder.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
/** A strip of children 50 wide, side by side. */
struct Strip : juce::Component
{
    explicit Strip (int count, int height = 40)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* child = children.add (new juce::Component());
            child->setBounds (i * 50, 0, 50, height);
            addAndMakeVisible (child);
        }
        setSize (count * 50, height);
    }

    juce::OwnedArray<juce::Component> children;
};

struct Pager : ::testing::Test
{
    // Declared before the pager, so the framework is initialised before the component is built and
    // shut down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    QLComponentPager pager;

    // 120 pixels hold two children of 50 but not three, so a strip of three or more has to be
    // paged.
    Pager()  { pager.setSize (120, 40); }
    ~Pager() override  { pager.setComponent (nullptr); }
};

TEST_F (Pager, ANarrowStripShowsNoArrowsAndAWideOneOnlyTheRightArrow)
{
    // Two children take 100 of the 120 pixels, so there is nothing to page and the holder gets the
    // full width.
    Strip narrow (2);
    pager.setComponent (&narrow);
    EXPECT_FALSE (pager.getLeftButton().isVisible());
    EXPECT_FALSE (pager.getRightButton().isVisible());
    EXPECT_EQ (pager.getHolder().getBounds(), juce::Rectangle<int> (0, 0, 120, 40));

    Strip wide (6);
    pager.setComponent (&wide);
    EXPECT_EQ (narrow.getParentComponent(), nullptr) << "the old strip is let go";
    EXPECT_FALSE (pager.getLeftButton().isVisible());
    EXPECT_TRUE (pager.getRightButton().isVisible());
    // The arrow is 23 square: 97 + 23 = 120 puts it flush right, and (40 - 23) / 2 gives the 8
    // above it. The holder ends at 95, which leaves two pixels between them.
    EXPECT_EQ (pager.getRightButton().getBounds(), juce::Rectangle<int> (97, 8, 23, 23));
    EXPECT_EQ (pager.getHolder().getBounds(), juce::Rectangle<int> (0, 0, 95, 40));
    EXPECT_EQ (wide.getPosition(), juce::Point<int>());
}

TEST_F (Pager, PagingMovesOneChildAtATimeAndNeverPastTheRightEdge)
{
    Strip wide (6, 60);   // taller than the pager too
    wide.setTopLeftPosition (0, -7);
    pager.setComponent (&wide);
    EXPECT_EQ (wide.getPosition(), juce::Point<int>()) << "a new strip starts at its origin";
    // Set a second time because setComponent has just cleared the offset; now it is pageForward
    // that has to bring y back to 0.
    wide.setTopLeftPosition (0, -7);

    pager.pageForward();
    EXPECT_EQ (wide.getX(), -50);
    EXPECT_EQ (wide.getY(), 0) << "paging resets the vertical offset";
    EXPECT_TRUE (pager.getLeftButton().isVisible());
    EXPECT_EQ (pager.getLeftButton().getBounds(), juce::Rectangle<int> (0, 8, 23, 23));
    // With both arrows shown the holder gives up 23 + 2 pixels on either side: 120 - 25 - 25 = 70.
    EXPECT_EQ (pager.getHolder().getX(), 25);
    EXPECT_EQ (pager.getHolder().getWidth(), 70);

    // The strip is 300 wide in a 70-pixel holder: it stops where its right edge meets the
    // holder's right edge (the holder then widens over the hidden right arrow).
    for (int i = 0; i < 10; ++i)
        pager.pageForward();
    // The last step is cut short: from -50 the strip goes to -100, -150 and -200, then stops at 70
    // - 300 = -230 rather than -250. The surplus calls of the loop check that it stays there.
    EXPECT_EQ (wide.getRight(), 70);
    EXPECT_FALSE (pager.getRightButton().isVisible());
    EXPECT_EQ (pager.getHolder().getBounds(), juce::Rectangle<int> (25, 0, 95, 40));

    pager.pageBack();
    // A right edge below 300 means x is still negative, so one step back has not jumped to the
    // start.
    EXPECT_LT (wide.getRight(), 300);
    for (int i = 0; i < 10; ++i)
        pager.pageBack();
    EXPECT_EQ (wide.getX(), 0);
    EXPECT_FALSE (pager.getLeftButton().isVisible());
    EXPECT_TRUE (pager.getRightButton().isVisible());
}

TEST_F (Pager, ANullStripLeavesItEmptyWithAnAssertionAndAStripWithoutChildrenDoesNotPage)
{
    Strip wide (6);
    pager.setComponent (&wide);
    qltest::LogCapture log;
    pager.setComponent (nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    EXPECT_EQ (pager.getComponent(), nullptr);
    EXPECT_FALSE (pager.getLeftButton().isVisible());
    EXPECT_FALSE (pager.getRightButton().isVisible());

    // Wider than the pager, so width alone would call for paging, but without a child there is no
    // step to take.
    juce::Component empty;
    empty.setSize (400, 40);
    pager.setComponent (&empty);
    pager.pageForward();
    EXPECT_EQ (empty.getX(), 0);

    {
        // This pager is destroyed while it still holds the strip, which must come out detached and
        // with its children intact.
        QLComponentPager shortLived;
        shortLived.setComponent (&wide);
    }
    EXPECT_EQ (wide.getParentComponent(), nullptr) << "the pager never deletes its strip";
    EXPECT_EQ (wide.getNumChildComponents(), 6);
}

/** Holds the mouse on the pager's right arrow through XTest until it has clicked the number of
    times wanted (or a deadline has passed) and lets go; the click times. */
juce::Array<juce::uint32> holdRightArrow (QLComponentPager& pager, int wanted)
{
    juce::Array<juce::uint32> clicks;
    // The connection is scoped because the slot refers to the local list: it is cut when the
    // function returns, before that list could be written to again.
    boost::signals2::scoped_connection counting = pager.getRightButton().clicked.connect (
        [&] (bool) { clicks.add (juce::Time::getMillisecondCounter()); });

    // A connection of the test's own, apart from the framework's. If it cannot be opened the list
    // comes back empty, and the caller's count check fails.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return clicks;
    auto& arrow = pager.getRightButton();
    const auto centre = arrow.getScreenBounds().getCentre();
    XTestFakeMotionEvent (display, -1, centre.x, centre.y, 0);
    // Xlib buffers requests; XSync sends them and waits until the server has handled them.
    XSync (display, 0);
    // The pointer's move reaches the arrow as an event.
    if (qltest::waitUntil ([&] { return arrow.isMouseOver(); }))
    {
        XTestFakeButtonEvent (display, 1, 1, 0);
        XSync (display, 0);
        qltest::waitUntil ([&] { return clicks.size() >= wanted; });
        XTestFakeButtonEvent (display, 1, 0, 0);
        XSync (display, 0);
        // The release has to reach the arrow before the clicks are returned, or a late repeat
        // could move the strip once more than the list says.
        qltest::waitUntil ([&] { return ! arrow.isDown(); });
    }
    XCloseDisplay (display);
    return clicks;
}

TEST_F (Pager, AHeldArrowPagesAgainAfter400MillisecondsThenEvery100)
{
    // 1500 pixels of strip leave room for 28 full steps, so x stays exactly -50 per click and the
    // clamp at the right edge does not interfere.
    Strip wide (30);
    pager.setComponent (&wide);
    pager.setTopLeftPosition (1100, 30);
    pager.addToDesktop (0);
    pager.setVisible (true);

    // A busy machine delivers the button's timer late, and the button then halves its next
    // period to catch up: the order and the counts are checked, the gaps only loosely.
    pager.toFront (true);
    const auto clicks = holdRightArrow (pager, 5);

    // Three clicks are the least that give one first delay and one repeat; with fewer, front()
    // below would read an empty vector.
    ASSERT_GE (clicks.size(), 3) << "no repeat while held";
    EXPECT_GE ((int) (clicks[1] - clicks[0]), 350) << "the first repeat waits 400 ms";
    std::vector<int> repeats;
    // Starts at 2 because the gap between clicks 0 and 1 is the first delay, not a repeat.
    for (int i = 2; i < clicks.size(); ++i)
        repeats.push_back ((int) (clicks[i] - clicks[i - 1]));
    std::sort (repeats.begin(), repeats.end());
    EXPECT_GE (repeats.front(), 25) << "the repeats come one period apart, not at once";
    // Compares the median with the delay measured in this run, so one late timer does not fail the
    // test: five clicks give three repeats, and index 1 is taken.
    EXPECT_LT (repeats[repeats.size() / 2], (int) (clicks[1] - clicks[0])) << "after the first, the repeats come faster than the first delay";
    EXPECT_EQ (wide.getX(), -50 * clicks.size());
}

TEST (PagerLook, DrawsWhiteArrowsOnEitherSideOfThePagedStrip)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto customization = QLCustomization::getInstance();
    juce::Path left, right;
    // Solid triangles, so the pixel in the middle of an arrow lies inside its shape.
    left.addTriangle (10, 0, 10, 10, 0, 5);
    right.addTriangle (0, 0, 0, 10, 10, 5);
    customization->addPath ("arrowleft", left);
    customization->addPath ("arrowright", right);

    struct Coloured : juce::Component
    {
        // The hue follows the cell's position and the saturation is 0.6, so a sample that hit a
        // cell instead of an arrow would fail the zero-saturation check.
        void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour::fromHSV ((float) getX() / 300.0f, 0.6f, 0.8f, 1.0f)); }
    };
    juce::OwnedArray<Coloured> cells;
    juce::Component strip;
    for (int i = 0; i < 6; ++i)
    {
        auto* cell = cells.add (new Coloured());
        cell->setBounds (i * 50 + 2, 2, 46, 36);
        strip.addAndMakeVisible (cell);
    }
    strip.setSize (300, 40);

    juce::Component frame;
    frame.setSize (160, 40);
    QLComponentPager pager;
    frame.addAndMakeVisible (pager);
    pager.setBounds (frame.getLocalBounds());
    pager.setComponent (&strip);
    // One step forward leaves strip hidden on both sides, so both arrows are drawn.
    pager.pageForward();

    juce::Image image (juce::Image::ARGB, 160, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff303030));
        frame.paintEntireComponent (g, false);
    }
    // The white icons of interface buttons at rest sit under a 40 % black overlay.
    const auto dimmedWhite = juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha (0.4f));
    // The samples are the arrows' centres: the left one spans 0 to 23, the right one starts at 160
    // - 23 = 137.
    EXPECT_NEAR (image.getPixelAt (11, 20).getBrightness(), dimmedWhite.getBrightness(), 0.02f) << "the left arrow";
    EXPECT_NEAR (image.getPixelAt (148, 20).getBrightness(), dimmedWhite.getBrightness(), 0.02f) << "the right arrow";
    EXPECT_EQ (image.getPixelAt (11, 20).getSaturation(), 0.0f);

    const auto artefact = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts/component-pager.png");
    artefact.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so an image from an earlier run has to
    // go first.
    artefact.deleteFile();
    juce::FileOutputStream out (artefact);
    juce::PNGImageFormat().writeImageToStream (image.rescaled (640, 160, juce::Graphics::lowResamplingQuality), out);
    pager.setComponent (nullptr);
}
}
