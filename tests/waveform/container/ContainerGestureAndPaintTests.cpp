/*
 * Drives a waveform container through its mouse handlers, menus, sound loading and painting, and
 * checks the result as recorded events, item texts, bounds or sampled pixels. The shared fixture
 * calls the handlers directly and logs the selection events as text, so an expected string fixes
 * both the values and the order of the events. Its container is 1000 pixels wide, so a pixel x
 * divided by 1000 is the position the container reports. Paint tests render into a transparent
 * image and read single pixels, where zero alpha means that nothing was drawn. Preferences reach
 * the container through value trees and through the application object, and a value left in the
 * latter has to be taken out again by the test that set it.
 */
#include "QLTestSupport.h"
#include "../support/QLTestMouse.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "waveform/markers/QLIdentAudioDisplay.h"
#include "waveform/markers/QLMarkerDisplay.h"
#include "waveform/overview/QLSamplerPositions.h"
#include "waveform/overlay/QLOverviewOverlay.h"

#include <boost/make_shared.hpp>

namespace
{
    /** A 1000 x 200 container recording its selection events in order. */
    struct GestureFixture
    {
        // Without the marker strip the container has no marker display, and getMarkerDisplay()
        // returns null.
        explicit GestureFixture (bool withMarkerStrip = true)
            : container (juce::ValueTree ("ovPrefs"), juce::ValueTree ("identSettings"), withMarkerStrip)
        {
            // The tests' numbers rest on this size: x = 250 gives 0.25, and ten pixels are 0.01.
            container.setSize (1000, 200);
            // The suffix is added only when the flag is set, so an expected text without "picked"
            // also checks that the flag was false.
            container.selectionUpdated.connect ([this] (float in, float out, bool picked)
                                                { events.add ("updated " + juce::String (in) + " " + juce::String (out) + (picked ? " picked" : "")); });
            container.selectionChanged.connect ([this] (float in, float out) { events.add ("changed " + juce::String (in) + " " + juce::String (out)); });
            container.selectionCleared.connect ([this] { events.add ("cleared"); });
            container.positionClicked.connect ([this] (float p, int y) { events.add ("click " + juce::String (p) + " " + juce::String (y)); });
        }

        // The body runs before the members are destroyed, so an open menu is closed while the
        // container still exists. The regions are kept in the application's temp tree rather than
        // in the container, so they are removed here to keep them from the next test.
        ~GestureFixture()
        {
            qltest::closePopupMenus();
            app->temp.getOrCreateChildWithName ("regions", nullptr).removeAllChildren (nullptr);
        }

        // Builds an event at a fixed y of 50, which is the 50 at the end of each expected click.
        // When pressed is false the mouse buttons are taken out of the modifiers, and other keys
        // stay. The dragged flag is passed by the caller, not worked out from the distance between
        // x and downX.
        static juce::MouseEvent event (juce::Component& c, float x, float downX, bool pressed, bool dragged,
                                       juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 50.0f },
                                     pressed ? mods : mods.withoutMouseButtons(), juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { downX, 50.0f }, now, 1, dragged);
        }

        // Has to come before dragTo and releaseAt, which use the downX stored here as the place
        // where the gesture began.
        void press (float x, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        {
            container.mouseDown (event (container, x, x, true, false, mods));
            downX = x;
        }
        void dragTo (float x)  { container.mouseDrag (event (container, x, downX, true, true)); }
        void releaseAt (float x, bool dragged)  { container.mouseUp (event (container, x, downX, false, dragged)); }

        // Empties the log as it reads it, so each expectation covers only what happened since the
        // previous call. An empty result means that no event came.
        juce::String takeEvents()
        {
            const auto text = events.joinIntoString (", ");
            events.clear();
            return text;
        }

        // Declared before the container, so it is created first and released last; the container
        // never outlives this reference to the application.
        QLApplication::Ptr app { QLApplication::getInstance() };
        QLOverviewContainer container;
        juce::StringArray events;
        float downX = 0.0f;
    };

    // Paints the component with its children into a cleared ARGB image, with no window needed. The
    // component's own alpha is ignored, so a sampled alpha comes from what was painted.
    juce::Image containerRender (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    // Compares channel by channel, alpha included. ARGB images store premultiplied colours, so a
    // translucent colour read back can differ by a few steps from the one painted; the tolerance
    // absorbs that.
    bool containerCloseTo (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }
}

TEST (OverviewContainerGestures, ClicksGrabClearOrReportAndDragsCommitOnce)
{
    GestureFixture f;
    auto& c = f.container;

    // Without a selection a click only reports its position.
    f.press (300.0f);
    f.releaseAt (300.0f, false);
    EXPECT_EQ (f.takeEvents(), "click 0.3 50");

    // A click in the first half of the selection grabs the in point only.
    c.setInPoint (0.2f);
    c.setOutPoint (0.6f);
    // The middle of 0.2 to 0.6 is 0.4, so a press at 0.25 belongs to the in point. Released
    // without a drag, it leaves both points where they were.
    f.press (250.0f);
    f.releaseAt (250.0f, false);
    // The text holds the click alone, which also shows that setInPoint and setOutPoint send none
    // of the recorded events.
    EXPECT_EQ (f.takeEvents(), "click 0.25 50");
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.2f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.6f);

    // A click outside clears it with the three events, then reports nothing on release.
    f.press (800.0f);
    // Read before the release, so the clearing is known to belong to the press.
    EXPECT_EQ (f.takeEvents(), "updated 0 0, changed 0 0, cleared");
    EXPECT_FALSE (c.hasSelection());
    f.releaseAt (800.0f, false);
    // The selection events were taken from the log above; what the release adds is its click.
    EXPECT_EQ (f.takeEvents(), "click 0.8 50");

    // Many drag steps give one asynchronous update, then the release commits.
    f.press (500.0f);
    // Eight steps, from 450 down to 100. The press at 500 stays the fixed end, so the range grows
    // leftwards to 0.1 to 0.5.
    for (float x = 450.0f; x >= 100.0f; x -= 50.0f)
        f.dragTo (x);
    // Nothing is sent from inside the drag calls. The update waits for the message loop, which the
    // next line runs, and then carries only the latest range.
    EXPECT_EQ (f.takeEvents(), "");
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (f.takeEvents(), "updated 0.1 0.5");
    f.releaseAt (100.0f, true);
    // A dragged release sends its update directly, without waiting for the message loop, followed
    // by the change, and reports no click.
    EXPECT_EQ (f.takeEvents(), "updated 0.1 0.5, changed 0.1 0.5");
}

TEST (OverviewContainerGestures, FreshDragsClampOnlyThePointersSideAndGrabsPassAcross)
{
    GestureFixture f;
    auto& c = f.container;

    f.press (400.0f);
    f.dragTo (-50.0f);     // left of the press and past the edge: in = 0, out = press
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.0f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.4f);
    f.releaseAt (-50.0f, true);

    f.press (400.0f);       // second half: the out point
    f.dragTo (1200.0f);
    // 1200 / 1000 would be 1.2, so the dragged point is held at 1.0. The selection left by the
    // first drag was 0 to 0.4, and its in point is not touched.
    EXPECT_FLOAT_EQ (c.getOutPoint(), 1.0f);
    f.releaseAt (1200.0f, true);

    // The in point dragged past the out point hands the grab over and keeps its last value.
    c.setInPoint (0.2f);
    c.setOutPoint (0.4f);
    // 0.21 lies below the middle of 0.2 to 0.4, so the in point is grabbed.
    f.press (210.0f);
    f.dragTo (300.0f);
    // 0.7 is past the out point at 0.4. From here the drag moves the out point, while the in point
    // stays at 0.3 from the step before; the step to 800 then brings the out point to 0.8.
    f.dragTo (700.0f);
    f.dragTo (800.0f);
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.3f);
    EXPECT_FLOAT_EQ (c.getOutPoint(), 0.8f);
    f.releaseAt (800.0f, true);

    // A shift-press left of the in point moves it at once.
    f.takeEvents();
    f.press (100.0f, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ (c.getInPoint(), 0.1f);
    f.releaseAt (100.0f, false);
    // The release was not a drag, yet it commits the moved point with an update and a change, and
    // sends no click.
    EXPECT_EQ (f.takeEvents(), "updated 0.1 0.8, changed 0.1 0.8");
}

TEST (OverviewContainerGestures, ARightPressActsAsALeftOneOnlyWithoutAMarkerStrip)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    {
        GestureFixture f (false);
        EXPECT_EQ (f.container.getMarkerDisplay(), nullptr);
        f.container.setInPoint (0.2f);
        f.container.setOutPoint (0.4f);
        f.press (800.0f, right);
        // 0.8 is outside 0.2 to 0.4, so the right press clears the selection just as a left press
        // there does.
        EXPECT_EQ (f.takeEvents(), "updated 0 0, changed 0 0, cleared");
    }
    {
        // With a strip the right press opens a real popup menu, so a display is prepared and the
        // container is put on the desktop first. The fixture's destructor closes the menu.
        qltest::prepareXServer();
        GestureFixture f;
        f.container.addToDesktop (0);
        f.container.setVisible (true);
        f.container.setInPoint (0.2f);
        f.container.setOutPoint (0.4f);
        f.press (800.0f, right);
        f.releaseAt (800.0f, false);
        EXPECT_EQ (f.takeEvents(), "");   // the marker menu took the press
        EXPECT_TRUE (f.container.hasSelection());
    }
}

TEST (OverviewContainerGestures, TheWheelScrollsSidewaysExceptInSamplerModeAndZoomsWithTheCommandKey)
{
    for (bool sampler : { false, true })
    {
        juce::ValueTree prefs ("ovPrefs");
        // Set before the container is built, which takes its mode from this property;
        // enterSamplerMode is not called here.
        prefs.setProperty ("samplerMode", sampler, nullptr);
        QLOverviewContainer c (prefs, {});
        juce::Viewport view;
        view.setSize (500, 200);
        // The false leaves ownership with this scope, since the container is a local object that
        // the viewport must not delete. It is detached again at the end of the pass.
        view.setViewedComponent (&c, false);
        // 2000 pixels in a 500-pixel view leave room to scroll sideways, while a height of 180
        // fits into 200, so only the horizontal position can show an effect.
        c.setSize (2000, 180);

        juce::MouseWheelDetails wheel {};
        wheel.deltaX = -0.5f;
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 50.0f }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                  { 100.0f, 50.0f }, now, 0, false);
        const juce::MouseEvent onScreen = e.withNewPosition (juce::Point<float> (100.0f, 50.0f));
        c.mouseWheelMove (onScreen.getEventRelativeTo (&c), wheel);
        if (sampler)
            EXPECT_EQ (view.getViewPositionX(), 0);
        else
            EXPECT_GT (view.getViewPositionX(), 0);
        view.setViewedComponent (nullptr, false);
    }
}

TEST (OverviewContainerMenus, TheSamplerMenuAndItsStartPointPushTheEndTenPixels)
{
    juce::StringArray items;
    const auto samplerMenu = QLOverviewContainer::buildSamplerMenu();
    // Separators are skipped, so the list pairs each command's text with its ID. The IDs matter as
    // well as the texts, because performSamplerMenuItem is called with them.
    for (juce::PopupMenu::MenuItemIterator it (samplerMenu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "1 Set Start Point Here", "2 Set End Point Here", "3 Set Loop Start Point Here",
                                           "4 Set Loop End Point Here", "5 Set Loop Start to Start Point",
                                           "6 Set Loop End to End Point" }));

    GestureFixture f;
    juce::Value loopStart, loopEnd;
    // The container works on the same underlying values as these two objects, which is why
    // loopStart can be read below after a menu command has changed it.
    f.container.enterSamplerMode (loopStart, loopEnd);
    f.container.setOutPoint (0.5f);
    f.container.performSamplerMenuItem (1, 0.7f);
    // The new start of 0.7 lies beyond the end at 0.5, so the end moves to ten pixels after the
    // start: 0.7 + 10 / 1000 = 0.71.
    EXPECT_FLOAT_EQ (f.container.getOutPoint(), 0.71f);
    EXPECT_FLOAT_EQ (f.container.getInPoint(), 0.7f);
    // Item 5 copies the in point, 0.7, to the loop start; the position of 0.0 passed with it has
    // no effect on the result.
    f.container.performSamplerMenuItem (5, 0.0f);
    EXPECT_FLOAT_EQ ((float) (double) loopStart.getValue(), 0.7f);
}

TEST (OverviewContainerMenus, SoundsThatCannotTakeMarkersGetAOneItemMessageMenu)
{
    qltest::TempFolder folder;
    const auto wav = folder.child ("Door.wav");
    // The content is not audio. An existing file with a supported extension is enough for the
    // marker commands to be offered.
    ASSERT_TRUE (wav.replaceWithText ("x"));

    struct Case { juce::String path; juce::StringArray items; };
    // The cases also fix which message wins. The upper-case scheme shows that the http test
    // ignores case, and it comes before the file lookup. The mp3 name has no file behind it
    // either, yet it gets the message about the format, not "File not found".
    const Case cases[] = {
        { "HTTP://example.com/rain.wav", { "Markers can't work with http files" } },
        { folder.child ("missing.wav").getFullPathName(), { "File not found" } },
        { "rain.mp3", { "Markers are only supported with .wav or .flac files" } },
        { wav.getFullPathName(), { "Create Marker Here", "Create Marker At In Point" } },
    };
    for (const auto& c : cases)
    {
        GestureFixture f;
        playerAttributes sound;
        sound.sourcePath = c.path;
        f.container.setSound (sound);
        juce::StringArray items;
        const auto markerMenu = f.container.buildMarkerMenu();
        // Separators are not skipped here; one would add an empty text and fail the comparison, so
        // a refused sound gets exactly one entry.
        for (juce::PopupMenu::MenuItemIterator it (markerMenu); it.next();)
            items.add (it.getItem().text);
        EXPECT_EQ (items, c.items) << c.path;
    }
}

TEST (OverviewContainerMenus, TheMarkerWindowCentresOnTheOverlaysVisibleArea)
{
    juce::ValueTree prefs ("ovPrefs");
    QLOverviewOverlay overlay (prefs, juce::ValueTree ("functions"));
    QLOverviewContainer c (prefs, {});
    overlay.setSize (800, 150);
    overlay.setViewedComponent (&c, false);
    c.setSize (3000, 140);
    // Comes after the container has its width, because a viewport limits its position to its
    // content: with no content there would be nowhere to scroll to.
    overlay.setViewPosition (1000, 0);
    // The visible part runs from x = 1000 to 1800, with its centre at 1400, so a 500-pixel window
    // starts at 1150. Vertically, 100 pixels centred in the container's 140 start at 20. The
    // result is in the container's coordinates, not the overlay's.
    EXPECT_EQ (c.markerPromptBounds(), juce::Rectangle<int> (1150, 20, 500, 100));
    overlay.setViewedComponent (nullptr, false);
}

TEST (OverviewContainerSound, TheMarkerStripTakesTheSoundsMarkersAndReportsItsBottom)
{
    GestureFixture f;
    juce::Array<int> bottoms;
    // Connected before setSound, which is the call that reports the bottom.
    f.container.markerStripBottomChanged.connect ([&] (int b) { bottoms.add (b); });
    juce::ValueTree changed;
    f.container.connectMarkerListener ([&] (juce::ValueTree list) { changed = list; });

    playerAttributes sound;
    sound.sourcePath = "/sounds/door.wav";
    sound.metadata = boost::make_shared<QLCFDictionary>();
    // The markers travel in the sound's metadata as XML text under this key, and setSound turns
    // them into the strip's marker list.
    sound.metadata->setString ("<markerlist><mark id=\"Slam\" inpoint=\"0.25\"/></markerlist>", "_MarkerList");
    f.container.setSound (sound);

    auto* strip = f.container.getMarkerDisplay();
    ASSERT_EQ (strip->getMarkerList().getNumChildren(), 1);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 20, 1000, 15));
    // The strip starts at y = 20 and is 15 high, so its bottom is 35. Comparing the whole array
    // also shows that it was reported once.
    EXPECT_EQ (bottoms, juce::Array<int> ({ 35 }));

    strip->addMarker ("Bang", 0.5f);
    // The listener may be called later from the message loop, so the test waits. If the call never
    // came, the invalid tree would have no children and the next check would fail.
    qltest::waitUntil ([&] { return changed.isValid(); });
    EXPECT_EQ (changed.getNumChildren(), 2);

    // Hiding the strip by the preference leaves no room for it.
    f.container.setMarkersVisible (false);
    EXPECT_EQ (strip->getHeight(), 0);
    f.container.setSound (playerAttributes());
    // A strip of no height starting at 20 also ends at 20.
    EXPECT_EQ (bottoms.getLast(), 20);
}

TEST (OverviewContainerPaint, TheDropHintAloneIsPaintedWhileAFileIsDraggedOver)
{
    GestureFixture f;
    f.container.setSelectionColour (juce::Colours::red);
    f.container.setInPoint (0.0f);
    f.container.setOutPoint (0.5f);
    f.container.fileDragEnter ({ "/tmp/rain.wav" }, 10, 10);
    const auto image = containerRender (f.container);

    // x = 100 is inside the selection, which covers 0 to 500, so a painted selection would add red
    // to the hint's black here.
    EXPECT_TRUE (containerCloseTo (image.getPixelAt (100, 180), juce::Colours::black.withAlpha (0.7f)));   // no red selection under it
    bool green = false;
    // Searches the middle rows, 80 to 119, over the full width and stops at the first match, so
    // the hint's exact position is not fixed by the test.
    for (int x = 0; x < image.getWidth() && ! green; ++x)
        for (int y = 80; y < 120 && ! green; ++y)
            green = image.getPixelAt (x, y).getGreen() > 200 && image.getPixelAt (x, y).getRed() > 120;
    EXPECT_TRUE (green);
    f.container.fileDragExit ({ "/tmp/rain.wav" });
    EXPECT_FALSE (f.container.isShowingDropHint());
}

TEST (OverviewContainerPaint, TheSelectionAndTheFadeRampEndingAtTheOutPoint)
{
    GestureFixture f;
    auto& c = f.container;
    // The ramp is sampled at y = 5, where the timeline would otherwise be drawn.
    c.setTimelineVisible (false);
    c.setSelectionColour (juce::Colour (0xff0000ff));

    playerAttributes sound;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    // 480000 frames at 48000 per second are ten seconds over 1000 pixels, or 100 pixels a second;
    // the one-second fade set below is therefore 100 pixels wide. Without these two values the
    // length would not be known.
    sound.metadata->setDouble (480000.0, "TotalFrames");
    sound.metadata->setDouble (48000.0, "SampleRate");
    c.setSound (sound);
    f.app->extraPrefs.setProperty ("auditionFadeOut", 1.0, nullptr);

    // No selection: one 100-pixel ramp ending at the right edge.
    auto image = containerRender (c);
    EXPECT_GT (image.getPixelAt (995, 5).getAlpha(), 0);
    // The ramp covers 900 to 1000, so 895 lies just before its start.
    EXPECT_EQ (image.getPixelAt (895, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (905, 190).getAlpha(), 0);   // below the ramp's slope

    // A selection is filled at half alpha, and the ramp ends at its out point.
    c.setInPoint (0.2f);
    c.setOutPoint (0.6f);
    image = containerRender (c);
    EXPECT_TRUE (containerCloseTo (image.getPixelAt (300, 150), juce::Colour (0xff0000ff).withAlpha (0.5f)));
    EXPECT_EQ (image.getPixelAt (100, 150).getAlpha(), 0);
    // With the out point at 0.6 the ramp covers 500 to 600. The pixel at 595 is inside it, while
    // the one at 300 shows the plain fill.
    EXPECT_NE (image.getPixelAt (595, 5), image.getPixelAt (300, 150));   // the ramp over the fill
    EXPECT_EQ (image.getPixelAt (995, 5).getAlpha(), 0);
    // The preference belongs to the application object, not to this container, so it is removed to
    // keep the fade out of other tests.
    f.app->extraPrefs.removeProperty ("auditionFadeOut", nullptr);
}

TEST (OverviewContainerPaint, SamplerModeDrawsTheLoopAreaAndRedStartAndEndFlags)
{
    GestureFixture f;
    auto& c = f.container;
    juce::Value loopStart, loopEnd;
    c.enterSamplerMode (loopStart, loopEnd);
    c.setSelectionColour (juce::Colour (0xff0000ff));
    c.setInPoint (0.2f);
    c.setOutPoint (0.8f);
    loopEnd = 0.5;
    loopStart = 0.3;

    auto image = containerRender (c);
    // x = 350 lies in the loop, 300 to 500, and also in the selection, 200 to 800. The alpha is
    // that of the faint white alone, so the half-transparent selection fill is not drawn under it
    // in sampler mode.
    EXPECT_EQ (image.getPixelAt (350, 150).getAlpha(), juce::Colours::white.withAlpha (0.2f).getAlpha());   // no loop type
    c.setLoopType (1);
    image = containerRender (c);
    const auto loopPixel = image.getPixelAt (400, 190);
    // Once a loop type is set, the area is no longer neutral white: blue outweighs red, in keeping
    // with the blue selection colour.
    EXPECT_GT (loopPixel.getBlue(), loopPixel.getRed());

    const juce::Colour red (0xffff0000);
    // The in point at 0.2 and the out point at 0.8 put the flag lines at x = 200 and x = 800.
    EXPECT_TRUE (containerCloseTo (image.getPixelAt (200, 150), red, 10));
    EXPECT_TRUE (containerCloseTo (image.getPixelAt (800, 150), red, 10));
    EXPECT_TRUE (containerCloseTo (image.getPixelAt (200, 10), juce::Colours::transparentBlack, 10)
                 || image.getPixelAt (200, 10) != red);   // not across the timeline
}

TEST (OverviewContainerSound, TheViewSettingsShowTheStripsAndSamplerModeAddsTheVoicePositions)
{
    juce::ValueTree prefs ("ovPrefs");
    prefs.setProperty ("viewIdentMarkers", false, nullptr);
    QLOverviewContainer c (prefs, {});
    c.setSize (600, 100);
    EXPECT_FALSE (c.getIdentDisplay()->isVisible());
    // The container holds the same tree, so a change made after construction takes effect within
    // this call, with no message loop run.
    prefs.setProperty ("viewIdentMarkers", true, nullptr);
    EXPECT_TRUE (c.getIdentDisplay()->isVisible());
    EXPECT_EQ (c.getIdentDisplay()->getBounds(), c.getLocalBounds());
    prefs.setProperty ("viewMarkers", false, nullptr);
    EXPECT_FALSE (c.getMarkerDisplay()->isVisible());
    c.hidePlayHead();
    EXPECT_FALSE (c.getPlayHead()->isVisible());

    {
        // Limited to this block, so the capture sees only the call made before sampler mode was
        // entered.
        qltest::LogCapture log;   // voice positions belong to sampler mode
        c.setSamplerPositions (juce::ValueTree ("positions"));
        EXPECT_TRUE (log.contains ("setSamplerPositions outside sampler mode"));
    }
    EXPECT_EQ (c.getSamplerPositions(), nullptr);

    juce::Value loopStart, loopEnd;
    c.enterSamplerMode (loopStart, loopEnd);
    ASSERT_NE (c.getSamplerPositions(), nullptr);
    EXPECT_EQ (c.getSamplerPositions()->getBounds(), c.getLocalBounds());
    // A fresh capture, so the earlier warning is not counted. The shorter search text then rules
    // out a message naming this call in other words too.
    qltest::LogCapture log;
    c.setSamplerPositions (juce::ValueTree ("positions"));
    EXPECT_FALSE (log.contains ("setSamplerPositions"));
}
