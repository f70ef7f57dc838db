/*
 * Checks how the scan indicator turns the integer "finished" property of the shared "scannernote"
 * tree into text, colour, position and box, and how a click writes back to that same property. The
 * fixture points the application at a temporary support folder and keeps a handle on the tree, so
 * a test drives the indicator by setting the property and then looks at its visibility, its pixels
 * or the property. No message loop runs between a change and its check, so the indicator has to
 * react synchronously.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "scanning/scanstate/QLBackgroundScanIndicator.h"

namespace
{
struct BackgroundScanIndicatorTest : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    juce::ValueTree note;

    BackgroundScanIndicatorTest()
    {
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        note = app->temp.getOrCreateChildWithName ("scannernote", nullptr);
        // -1 is the idle state, so an indicator made by a test starts out hidden.
        note.setProperty ("finished", -1, nullptr);
    }

    ~BackgroundScanIndicatorTest() override
    {
        // Released here because members are destroyed only after this body, which would be after
        // the override is cleared.
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    static juce::Image render (QLBackgroundScanIndicator& indicator)
    {
        // The image starts fully transparent, so a pixel that nothing paints keeps alpha 0; that
        // is how a missing box is recognised.
        juce::Image image (juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
        juce::Graphics g (image);
        indicator.paintEntireComponent (g, true);
        return image;
    }

    static void click (QLBackgroundScanIndicator& indicator)
    {
        // The event is handed straight to mouseDown, so the component needs no window on the
        // desktop.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                      juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &indicator, &indicator, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                      juce::Time::getCurrentTime(), 1, false);
        indicator.mouseDown (event);
    }
};

TEST_F (BackgroundScanIndicatorTest, EachStateHasItsTextColourPositionAndBox)
{
    struct Row { int finished; const char* text; juce::uint32 colour; int x; bool box; };
    // 7 stands for a value without a state of its own: it gives no text but still a box, while -1
    // gives neither.
    const Row rows[] = {
        { -1, "",         0,          0,  false },
        { -2, "SCANNING", 0xffaef3ff, 10, false },
        { -4, "SLEEPING", 0xffffffff, 10, false },
        { -3, "WAITING",  0xffffffff, 25, true },
        { 0,  "READY",    0xffffffff, 30, true },
        { 1,  "READY",    0xff646464, 30, true },
        { 7,  "",         0,          0,  true },
    };

    for (auto& row : rows)
    {
        const auto look = QLBackgroundScanIndicator::lookFor (row.finished);
        EXPECT_EQ (look.text, row.text) << row.finished;
        EXPECT_EQ (look.box, row.box) << row.finished;
        // The colour and x of a row without text are only placeholders, so they are not compared.
        if (look.text.isNotEmpty())
        {
            EXPECT_EQ (look.colour.getARGB(), row.colour) << row.finished;
            EXPECT_EQ (look.x, row.x) << row.finished;
        }
    }
}

TEST_F (BackgroundScanIndicatorTest, FollowsTheScannerNoteAndHidesWhenIdle)
{
    QLBackgroundScanIndicator indicator;
    indicator.setSize (75, 20);
    EXPECT_EQ (indicator.getName(), "scanindicator");
    EXPECT_EQ (indicator.getTooltip(), "Background Scanning Indicator");
    EXPECT_FALSE (indicator.isVisible());

    note.setProperty ("finished", -2, nullptr);
    EXPECT_TRUE (indicator.isVisible());
    // SCANNING has no box: the top-left corner stays clear; WAITING draws the box and its outline.
    EXPECT_EQ (render (indicator).getPixelAt (0, 0).getAlpha(), 0);

    note.setProperty ("finished", -3, nullptr);
    const auto waiting = render (indicator);
    EXPECT_EQ (waiting.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_NEAR (waiting.getPixelAt (70, 1).getRed(), 82, 3);   // the gradient's top
    EXPECT_NEAR (waiting.getPixelAt (70, 18).getRed(), 60, 3);  // and its bottom

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("QL_RENDER_DIR", {}); out.isNotEmpty())
        for (int f : { -2, -4, -3, 0, 1 })
        {
            note.setProperty ("finished", f, nullptr);
            juce::FileOutputStream stream (juce::File (out).getChildFile ("indicator" + juce::String (f) + ".png"));
            // A FileOutputStream opens an existing file at its end; without the rewind and
            // truncate, an earlier run's picture would stay in front.
            stream.setPosition (0);
            stream.truncate();
            juce::PNGImageFormat().writeImageToStream (render (indicator).rescaled (300, 80), stream);
        }

    note.setProperty ("finished", -1, nullptr);
    EXPECT_FALSE (indicator.isVisible());
}

TEST_F (BackgroundScanIndicatorTest, ClickingReadyShowsWaitingFirstAndClickingWaitingRescans)
{
    QLBackgroundScanIndicator indicator;
    indicator.setSize (75, 20);
    // 99 is used by no case, so a callback that never ran cannot pass for one that saw -3.
    int ready = 0, waiting = 0, finishedWhenReady = 99;
    // Records the state as the callback sees it: -3 must be written before the callback is called,
    // not after.
    indicator.onReadyClicked = [&] { ++ready; finishedWhenReady = note["finished"]; };
    indicator.onWaitingClicked = [&] { ++waiting; };

    struct Case { int finished; int ready; int waiting; int after; };
    const Case cases[] = {
        { 1,  1, 0, -3 },
        { 0,  1, 0, -3 },
        { -3, 0, 1, -3 },
        { -2, 0, 0, -2 },
        { -4, 0, 0, -4 },
    };

    for (auto& c : cases)
    {
        ready = waiting = 0;
        note.setProperty ("finished", c.finished, nullptr);
        click (indicator);
        EXPECT_EQ (ready, c.ready) << c.finished;
        EXPECT_EQ (waiting, c.waiting) << c.finished;
        EXPECT_EQ ((int) note["finished"], c.after) << c.finished;
        if (c.ready > 0)
            EXPECT_EQ (finishedWhenReady, -3);
    }

    // Without callbacks a click still only changes the state.
    indicator.onReadyClicked = nullptr;
    note.setProperty ("finished", 0, nullptr);
    click (indicator);
    EXPECT_EQ ((int) note["finished"], -3);
}

} // namespace
