/*
 * Checks a viewport laid over the waveform: its time scale, its track labels, its scrolling, the
 * drag button over the selection and the progress veil. Settings arrive through a shared
 * preferences tree, and a change there takes effect at once, without a message being delivered.
 * Selection points are fractions of the viewed content, while the button's bounds are in the
 * overlay's own coordinates, so the scroll position has to be subtracted. The last test joins the
 * overlay to a real container, where selection changes arrive later and have to be waited for.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/drag/QLDragOverviewButton.h"
#include "waveform/handles/QLMarkerComponent.h"
#include "waveform/labels/TrackLabels.h"
#include "waveform/overlay/QLOverviewOverlay.h"

#include <boost/make_shared.hpp>

namespace
{
// The length in seconds is totalFrames / sampleRate, so 480000 frames at 48000 last 10 seconds.
// The layout "L/R" is what the labels are split from. The setters take the value first and the key
// second.
playerAttributes overlayTestSound (double totalFrames, double sampleRate)
{
    playerAttributes sound;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setDouble (totalFrames, "TotalFrames");
    sound.metadata->setDouble (sampleRate, "SampleRate");
    sound.metadata->setString ("L/R", "ChannelLayout");
    return sound;
}

/** The callables the drag button needs, doing nothing. */
juce::ValueTree dragFunctions()
{
    juce::ValueTree functions ("functions");
    // The names are looked up as properties of this tree, and each callable returns an empty var.
    for (auto* name : { "player_stop", "player_getmatrix", "transfer_url" })
        functions.setProperty (name, juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }), nullptr);
    return functions;
}

struct OverlayChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++changes; }
    int changes = 0;
};
}

TEST (QLOverviewOverlay, SecondsPerUnitAreTheSoundsSecondsOverTheUnits)
{
    QLOverviewOverlay overlay (juce::ValueTree ("ovPrefs"), {});
    EXPECT_EQ (overlay.getName(), "overviewoverlay");
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);   // no sound

    overlay.setSound (overlayTestSound (20.0 * 48000.0, 48000.0));
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);   // nothing viewed
    juce::Component content;
    // The false leaves the ownership of content here. It is declared after the overlay and
    // destroyed before it, so the test detaches it at the end.
    overlay.setViewedComponent (&content, false);

    // The record is set again now that content is viewed, so the scale does not hang on the one
    // set before.
    overlay.setSound (overlayTestSound (20.0 * 48000.0, 48000.0));
    // 20 seconds over 5 units is 4, and over 0.2 units it is 100. Zero units, like a sample rate
    // of 0 further down, fall back to 1 instead of dividing by zero.
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 4.0f);
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (0.2f), 100.0f);
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (0.0f), 1.0f);

    overlay.setSound (overlayTestSound (48000.0, 0.0));
    EXPECT_FLOAT_EQ (overlay.secondsPerUnit (5.0f), 1.0f);
    overlay.setViewedComponent (nullptr, false);
}

TEST (QLOverviewOverlay, OwnsTheTrackLabelsAndKeepsThemClearOfTheTimeline)
{
    juce::ValueTree prefs ("ovPrefs");
    prefs.setProperty ("viewTimeline", false, nullptr);
    QLOverviewOverlay overlay (prefs, {});
    overlay.setSize (400, 150);
    overlay.setSound (overlayTestSound (48000.0, 48000.0));
    overlay.setLabelChannelCount (2);

    auto& labels = overlay.getTrackLabels();
    EXPECT_EQ (labels.getParentComponent(), &overlay);
    EXPECT_EQ (labels.getLabels(), juce::StringArray ({ "L", "R" }));
    EXPECT_EQ (labels.getBounds(), juce::Rectangle<int> (0, 0, 400, 150));

    // The overlay holds the same tree as prefs, so this moves the labels at once: 20 rows go to
    // the timeline and 130 of the 150 are left.
    prefs.setProperty ("viewTimeline", true, nullptr);
    EXPECT_EQ (labels.getBounds(), juce::Rectangle<int> (0, 20, 400, 130));

    prefs.setProperty ("viewTrackLabels", false, nullptr);
    EXPECT_FALSE (overlay.areTrackLabelsVisible());
    // The call shows the labels although the preference last turned them off.
    overlay.setTrackLabelsVisible (true);
    EXPECT_TRUE (overlay.areTrackLabelsVisible());

    juce::BigInteger right;
    // Bits count channels from 0, so bit 1 alone leaves the second label, "R".
    right.setBit (1);
    overlay.setLabelChannels (right);
    EXPECT_EQ (labels.getLabels(), juce::StringArray ({ "R" }));
}

TEST (QLOverviewOverlay, ScrollingTellsItsListenersAndTheBarShowsOnlyHorizontally)
{
    QLOverviewOverlay overlay (juce::ValueTree ("ovPrefs"), {});
    juce::Component content;
    overlay.setSize (200, 100);
    overlay.setViewedComponent (&content, false);
    // The horizontal bar takes its thickness from the 100 rows, and content of exactly the
    // remaining height needs no vertical bar.
    content.setSize (800, 100 - overlay.getScrollBarThickness());

    OverlayChangeCounter counter;
    overlay.addChangeListener (&counter);
    overlay.setViewPosition (300, 0);
    // A ChangeBroadcaster delivers its messages later, so the count is still open when
    // setViewPosition returns.
    qltest::waitUntil ([&] { return counter.changes > 0; });

    EXPECT_GT (counter.changes, 0);
    EXPECT_EQ (overlay.getViewPositionX(), 300);
    EXPECT_TRUE (overlay.getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (overlay.getVerticalScrollBar().isVisible());

    overlay.setScrollBarColour (juce::Colour (0xff102030));
    EXPECT_EQ (overlay.getHorizontalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff102030).withAlpha (0.8f));

    // The counter is destroyed before the overlay, so it must be taken off the listener list
    // first.
    overlay.removeChangeListener (&counter);
    overlay.setViewedComponent (nullptr, false);
}

namespace
{
    /** An 800-pixel overlay viewing a wider content component, with a sound record. */
    struct DragButtonFixture
    {
        DragButtonFixture()
        {
            overlay.setSize (800, 150);
            overlay.setViewedComponent (&content, false);
            content.setSize (4000, 140);
            overlay.setSound (overlayTestSound (480000.0, 48000.0));
        }
        // content is the last member and is destroyed first, so it is detached while it still
        // exists.
        ~DragButtonFixture()  { overlay.setViewedComponent (nullptr, false); }

        juce::ValueTree prefs { "ovPrefs" };
        QLOverviewOverlay overlay { prefs, dragFunctions() };
        juce::Component content;
    };
}

// The selection is scaled to the 4000-pixel content, moved by the scroll position and cut to the
// 800-pixel view. The button takes the width of what is left, held between 100 and 300, and is
// centred on it. For 0.1 to 0.3 that is 400 to 1200, cut to 400 to 800: a width of 300 about the
// centre 600, so x 450.
TEST (QLOverviewOverlay, TheDragButtonIsCentredOverTheVisibleSelectionBetween100And300Pixels)
{
    struct Case { float in, out; int viewX; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { 0.1f, 0.11f, 0, { 370, 20, 100, 20 } },       // 40 pixels: a 100-pixel button centred on it
        { 0.1f, 0.3f, 0, { 450, 20, 300, 20 } },        // 400..1200 seen from 400 to 800
        { 0.0f, 0.9f, 300, { 250, 20, 300, 20 } },      // wider than the view: centred on the view
        { 0.95f, 0.0f, 3200, { 600, 20, 200, 20 } },    // out 0: the right end at the sound's end
    };
    for (const auto& c : cases)
    {
        DragButtonFixture f;
        f.overlay.setViewPosition (c.viewX, 0);
        f.overlay.setSelection (c.in, c.out, 20);
        EXPECT_EQ (f.overlay.getDragButton().getBounds(), c.bounds) << c.in << " " << c.out;
        EXPECT_TRUE (f.overlay.isDragButtonVisible());
    }
}

TEST (QLOverviewOverlay, TheDragButtonFollowsItsSettingsAndWaitsInTheCornerAfterAResize)
{
    DragButtonFixture f;
    EXPECT_EQ (f.overlay.getDragButton().getTooltip(),
               "Click and hold to transcode the audio, and then drag to your target application when finished.");

    f.overlay.setSize (600, 150);
    // The resize drops the position over the selection: the button waits as a 20-pixel square at x
    // 600 - 20 until the next selection places it.
    EXPECT_EQ (f.overlay.getDragButton().getBounds(), juce::Rectangle<int> (580, 0, 20, 20));

    f.prefs.setProperty ("waveformDrag", false, nullptr);
    EXPECT_FALSE (f.overlay.isDragButtonVisible());
    f.overlay.setSelection (0.1f, 0.2f, 20);
    EXPECT_FALSE (f.overlay.isDragButtonVisible());   // the setting keeps it hidden

    f.prefs.setProperty ("referenceOriginal", true, nullptr);
    EXPECT_FALSE (f.overlay.isDragButtonVisible());
    f.prefs.setProperty ("waveformDrag", true, nullptr);   // reads "waveformDrag" alone
    EXPECT_TRUE (f.overlay.isDragButtonVisible());
    f.overlay.setSelection (0.1f, 0.2f, 20);
    EXPECT_TRUE (f.overlay.isDragButtonVisible());        // never hidden by a selection

    // Without a record the button goes.
    f.overlay.setSound (playerAttributes());
    f.overlay.setSelection (0.1f, 0.2f, 20);
    EXPECT_FALSE (f.overlay.isDragButtonVisible());

    // An overlay made with the drag turned off starts without the button.
    juce::ValueTree off ("ovPrefs");
    off.setProperty ("waveformDrag", false, nullptr);
    // The functions tree has no callables here, so building an overlay does not need them.
    QLOverviewOverlay hidden (off, juce::ValueTree ("functions"));
    EXPECT_FALSE (hidden.isDragButtonVisible());
}

TEST (QLOverviewOverlay, TheConversionProgressIsAVeilOfTheBackgroundGrowingFromTheLeft)
{
    DragButtonFixture f;
    f.overlay.setBackgroundColour (juce::Colour (0xff336699));
    f.overlay.getDragButton().progressChanged (0.25f);
    EXPECT_FLOAT_EQ (f.overlay.getProgress(), 0.25f);

    juce::Image image (juce::Image::ARGB, 800, 150, true);
    {
        // The image starts transparent and holds the veil alone, so its alpha can be compared
        // exactly.
        juce::Graphics g (image);
        f.overlay.paintOverChildren (g);
    }
    const auto veil = juce::Colour (0xff336699).withAlpha (0.8f);
    // A quarter of 800 pixels is 200, so 199 is the last veiled column. The colours get a
    // tolerance of 2, because storing them multiplied by alpha rounds them.
    for (int x : { 100, 199 })
    {
        const auto pixel = image.getPixelAt (x, 100);
        EXPECT_EQ (pixel.getAlpha(), veil.getAlpha());
        EXPECT_NEAR (pixel.getBlue(), veil.getBlue(), 2);
        EXPECT_NEAR (pixel.getRed(), veil.getRed(), 2);
    }
    EXPECT_EQ (image.getPixelAt (201, 100).getAlpha(), 0);

    f.overlay.getDragButton().progressChanged (0.0f);
    EXPECT_FLOAT_EQ (f.overlay.getProgress(), 0.0f);
    EXPECT_FALSE (f.overlay.ownsCurrentDrag());
}

TEST (QLOverviewOverlay, TheSelectionReachesTheButtonAndCentresTheContainersHandles)
{
    juce::ValueTree prefs ("ovPrefs");
    QLOverviewOverlay overlay (prefs, juce::ValueTree ("functions"));
    // The container shares the overlay's preferences, so one property change reaches both.
    QLOverviewContainer container (prefs, {});
    overlay.setSize (800, 150);
    overlay.setViewedComponent (&container, false);
    container.setSize (1600, 140);
    auto sound = overlayTestSound (480000.0, 48000.0);
    overlay.setSound (sound);
    // The overlay and the container are given the record separately.
    container.setSound (sound);

    container.setInPoint (0.1f);
    container.setOutPoint (0.4f);
    // 0.1 to 0.4 of 1600 pixels is 160 to 640. That is 480 wide, so the button is limited to 300
    // about the centre 400. If the wait runs out, the comparison below reports it.
    qltest::waitUntil ([&] { return overlay.getDragButton().getWidth() == 300; });
    EXPECT_EQ (overlay.getDragButton().getBounds(), juce::Rectangle<int> (250, 20, 300, 20));
    EXPECT_EQ (container.getInPointHandle()->getY(), (140 - container.getInPointHandle()->getHeight()) / 2);

    // The play-range handles go back under the timeline while the button is hidden.
    prefs.setProperty ("waveformDrag", false, nullptr);
    container.setInPoint (0.15f);
    qltest::waitUntil ([&] { return container.getInPointHandle()->getY() == 20; });
    EXPECT_EQ (container.getInPointHandle()->getY(), 20);
    overlay.setViewedComponent (nullptr, false);
}
