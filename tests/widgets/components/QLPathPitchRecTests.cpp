/*
 * Checks a clickable path display, the text of a pitch slider, a record button tied to a
 * ValueTree, a tinted image and a set of easing curves. In the path tests a made-up mouse event
 * lands on one segment; the display looks for the folder under it in a separate reference path and
 * reports the part of the reference that matches. The record tests run in both directions: a click
 * writes to the tree, and a change in the tree moves the button without being written back.
 */
#include "widgets/components/controls/FilepathComponent.h"
#include "widgets/components/controls/QLColouredImageComponent.h"
#include "widgets/components/controls/QLPitchSlider.h"
#include "widgets/components/controls/QLRecButton.h"
#include "waveform/animation/QLAnimatable.h"

#include "../WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps each report in order, so the tests can check how many there were as well as what they
    // said.
    struct RecordingPathListener : FilepathComponentListener
    {
        juce::StringArray paths;
        void pathChanged (const juce::String& path) override  { paths.add (path); }
    };

    /** A path display at a width that shows the whole path, with the mouse over a segment. */
    struct PathFixture : ::testing::Test
    {
        // Declared first so that JUCE is running before the display is built and until after it is
        // destroyed.
        juce::ScopedJuceInitialiser_GUI gui;
        FilepathComponent display;
        RecordingPathListener listener;

        PathFixture()
        {
            display.setSize (600, 20);
            display.addListener (&listener);
            // If the second registration counted, one press would be reported twice and the
            // comparisons with a single path would fail.
            display.addListener (&listener);   // once only
            display.addListener (nullptr);
        }

        /** Presses the mouse over the middle of segment `index`. */
        void pressOn (int index)
        {
            const auto& segments = display.getSegments();
            juce::Font font;
            // Text that fits is right-aligned, so a path 100 pixels wide starts at 500 of the 600.
            // The limit of 0 stands for a path wider than the display, which starts at the left
            // edge. The default font has to be the one the display measures with, or the press
            // would land on another segment.
            float x = (float) juce::jmax (0, display.getWidth() - juce::roundToInt (font.getStringWidthFloat (display.getPath())));
            for (int i = 0; i < index; ++i)
                x += font.getStringWidthFloat (segments[i]);
            // Half a segment's width keeps the press well away from both neighbours, where
            // rounding could pick the wrong one.
            const float mid = x + font.getStringWidthFloat (segments[index]) / 2.0f;
            auto* source = juce::Desktop::getInstance().getMouseSource (0);
            const juce::MouseEvent e (*source, { mid, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &display, &display,
                                      juce::Time::getCurrentTime(), { mid, 10.0f }, juce::Time::getCurrentTime(), 1, false);
            // The enter event comes first so that the hover is worked out before the press
            // arrives.
            display.mouseEnter (e);
            display.mouseDown (e);
        }
    };

    TEST_F (PathFixture, PathsAreCutAfterEachSeparatorAndOnlyInnerFoldersAreClickable)
    {
        display.setPath ("C:\\a\\b.wav");
        // A separator stays at the head of the segment it opens, and both kinds of slash cut. A
        // leading slash yields no empty segment, as the "/Vol" example below shows.
        EXPECT_EQ (display.getSegments(), juce::StringArray ({ "C:", "\\a", "\\b.wav" }));

        display.setReferencePath ("D:/x/a/b.wav");
        // Segment 0 is the drive and segment 2 the file name; neither reacts, so nothing is
        // hovered or reported.
        pressOn (0);
        EXPECT_FALSE (display.isHovering());
        pressOn (2);
        EXPECT_FALSE (display.isHovering());
        EXPECT_TRUE (listener.paths.isEmpty());

        pressOn (1);
        EXPECT_TRUE (display.isHovering());
        EXPECT_EQ (display.getHoveredPrefix(), "C:\\a");
        // The hovered prefix is "C:\a", but the report comes from the reference: "a" is found
        // there despite the other drive and the other slash, and the reference is cut after it,
        // giving "D:/x/a".
        EXPECT_EQ (listener.paths, juce::StringArray ({ "D:/x/a" }));

        display.setPath ("/Vol/SFX/a.wav");
        EXPECT_EQ (display.getSegments(), juce::StringArray ({ "/Vol", "/SFX", "/a.wav" }));

        display.setProtectLastSegment (false);
        display.setPath ("/Vol/SFX/a.wav");
        display.setReferencePath ("/Vol/SFX/a.wav");
        pressOn (2);
        // The list still holds the first report at index 0. If this press reported nothing, index
        // 1 would give an empty string and the check would fail without a crash.
        EXPECT_EQ (listener.paths[1], "/Vol/SFX/a.wav");
    }

    TEST_F (PathFixture, ResolvingGrowsTheLongestSuffixTheReferenceHolds)
    {
        struct Case { const char* prefix; const char* reference; const char* expected; };
        // In the first case the whole prefix occurs in the reference, which is cut right after it.
        // In the second only "/SFX" occurs, so "/Vol" is dropped. In the third the backslashes
        // match slashes and "/Lib/Doors" is the longest suffix found, as the drive "C:" is not
        // there.
        for (const auto& c : { Case { "/Vol/SFX", "/Volumes/Lib/Vol/SFX/a.wav", "/Volumes/Lib/Vol/SFX" },
                               Case { "/Vol/SFX", "/SFX/b/c.wav", "/SFX" },
                               Case { "C:\\Lib\\Doors", "/Volumes/Lib/Doors/x.wav", "/Volumes/Lib/Doors" } })
        {
            listener.paths.clear();
            display.setReferencePath (c.reference);
            display.resolveAndReport (c.prefix);
            EXPECT_EQ (listener.paths, juce::StringArray ({ c.expected })) << c.prefix << " in " << c.reference;
        }
    }

    TEST_F (PathFixture, AFolderTheReferenceDoesNotHoldIsLoggedAndReportsNothing)
    {
        qltest::LogCapture log;
        // Not even the last folder, "/SFX", occurs in this reference, so there is no suffix to
        // start from.
        display.setReferencePath ("/other/place.wav");
        display.resolveAndReport ("/Vol/SFX");
        EXPECT_TRUE (listener.paths.isEmpty());
        EXPECT_TRUE (log.contains ("Pathname search not found:/Vol/SFX"));
    }

    TEST_F (PathFixture, AHoveredFolderIsDrawnInTheHighlightColourUpToItsEnd)
    {
        display.setColour (juce::Label::textColourId, juce::Colours::white);
        display.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffff0000));
        display.setPath ("/Volumes/SoundLibrary/Doors/creak.wav");
        // Segment 2 is "/Doors", so the text up to there turns red and "/creak.wav" stays white.
        pressOn (2);
        auto image = display.createComponentSnapshot (display.getLocalBounds());
        // Both text colours have full red, so green tells them apart; the wide limits allow for
        // the softened edges of the glyphs.
        const int red = widgettest::countPixels (image, [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80; });
        const int white = widgettest::countPixels (image, [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150; });
        EXPECT_GT (red, 20);
        EXPECT_GT (white, 20);
        // The path is right-aligned when it fits: the last ink reaches the right edge.
        EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, { 560, 0, 40, 20 }), 0);
    }

    TEST (PitchSlider, TextFollowsTheDisplayMode)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QLPitchSlider slider ("pitch");
        struct Case { int mode; double value; const char* text; };
        // Mode 1 shows semitones and cents, 12 * log2 of the ratio: 1.5 gives 7.02, hence "7 st 2
        // c", while exactly 1.0 has the text "0.0". Mode 0 shows the change in percent with its
        // sign, so 1.25 becomes "+25.000 %" and no change still has a plus. Mode 2 shows the ratio
        // itself.
        for (const auto& c : { Case { 1, 1.0, "0.0" }, Case { 1, 2.0, "12 st 0 c" }, Case { 1, 0.5, "-12 st 0 c" },
                               Case { 1, 0.97, "0 st 53 c" }, Case { 1, 1.5, "7 st 2 c" },
                               Case { 0, 1.25, "+25.000 %" }, Case { 0, 0.75, "-25.000 %" }, Case { 0, 1.0, "+0.000 %" },
                               Case { 2, 1.5, "1.500 x" } })
        {
            slider.setDisplayMode (c.mode);
            EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << c.mode << " " << c.value;
        }
        slider.setMusicalUnits (true);
        EXPECT_EQ (slider.getDisplayMode(), 1);
        slider.setMusicalUnits (false);
        EXPECT_EQ (slider.getDisplayMode(), 0);
    }

    struct RecFixture : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI gui;
        // A ValueTree is a handle to shared data, so the button and the tests see each other's
        // changes through their own copies.
        juce::ValueTree state { "recorder" };
        QLRecButton button;

        RecFixture()
        {
            button.setSize (60, 30);
            button.setStateTree (state);
        }
    };

    TEST_F (RecFixture, AClickWritesTheSourceThenTheRecordState)
    {
        struct Writes : juce::ValueTree::Listener
        {
            juce::StringArray order;
            void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
            {
                order.add (id.toString() + "=" + t[id].toString());
            }
        } writes;
        // Added after the fixture has connected the button, so the list holds only what the clicks
        // write.
        state.addListener (&writes);

        button.triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        EXPECT_TRUE (button.getToggleState());
        // The source goes first, so it is already in the tree when a listener hears that recording
        // has started. A true bool reads as "1" in text.
        EXPECT_EQ (writes.order, juce::StringArray ({ "source=main", "recState=1" }));
        EXPECT_TRUE (button.isBlinking());

        button.triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE ((bool) state["recState"]);
        EXPECT_FALSE (button.isBlinking());
        // The listener is local to this test while the tree belongs to the fixture, so it must be
        // taken off before it goes out of scope.
        state.removeListener (&writes);
    }

    TEST_F (RecFixture, TheTreeTurnsItOnWithoutWritingBackAndItBlinks)
    {
        int writes = 0;
        struct Count : juce::ValueTree::Listener
        {
            int& n;
            explicit Count (int& c) : n (c) {}
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { ++n; }
        } counter (writes);

        state.setProperty ("recState", true, nullptr);
        // The counter joins after the test's own write, so any count above 0 would come from the
        // button writing back.
        state.addListener (&counter);
        EXPECT_TRUE (qltest::waitUntil ([&] { return button.getToggleState() && button.isBlinking(); }));
        EXPECT_TRUE (button.getToggleState());
        EXPECT_FALSE (state.hasProperty ("source"));
        EXPECT_EQ (writes, 0);

        EXPECT_TRUE (button.isBlinking());
        EXPECT_EQ (QLRecButton::blinkIntervalMs, 600);
        const int phase = button.getBlinkPhase();
        // The phase moves on a timer, so the test waits for a change instead of expecting a
        // particular phase.
        EXPECT_TRUE (qltest::waitUntil ([&] { return button.getBlinkPhase() != phase; }));
        state.removeListener (&counter);

        // On and lit red; the label is drawn in the blink colour.
        auto image = button.createComponentSnapshot (button.getLocalBounds());
        const auto lit = image.getPixelAt (30, 8);
        EXPECT_TRUE (lit.getRed() > 180 && lit.getGreen() < 40) << lit.toString();
        EXPECT_EQ (image.getPixelAt (30, 2).getAlpha(), 0);   // clipped above y 5
        state.setProperty ("recState", false, nullptr);
        image = button.createComponentSnapshot (button.getLocalBounds());
        EXPECT_TRUE (widgettest::near (image.getPixelAt (5, 7), juce::Colour (75, 75, 75), 8));
        EXPECT_FALSE (widgettest::isBlank (button.getLabelImage()));
    }

    TEST (ColouredImage, TheShapeIsTintedAtHalfOpacityAndCentred)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::Image shape (juce::Image::ARGB, 10, 10, true);
        // The shape is black and the tint white: a bright red channel in the result shows that
        // only the shape's alpha is used, not its colour.
        shape.clear ({ 0, 0, 10, 10 }, juce::Colours::black);
        QLColouredImageComponent c (shape);
        c.setColour (juce::Colours::white);
        c.setSize (30, 30);
        auto image = c.createComponentSnapshot (c.getLocalBounds());
        // Centred, the 10 x 10 shape covers 10 to 19 of the 30 pixels, so (5, 5) is empty and (15,
        // 15) is inside. Without centring it sits at the top left and the two pixels swap roles.
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
        EXPECT_NEAR (image.getPixelAt (15, 15).getAlpha(), 128, 2);
        EXPECT_GT (image.getPixelAt (15, 15).getRed(), 250);

        c.setCentred (false);
        image = c.createComponentSnapshot (c.getLocalBounds());
        EXPECT_GT (image.getPixelAt (5, 5).getAlpha(), 100);
        EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0);
    }

    TEST (EasingCurves, EachMapsZeroToZeroAndOneToOne)
    {
        for (auto curve : { &easeInOutCubic, &easeLinear, &easeOutCubic, &easeInPow8, &easeInCubic })
        {
            EXPECT_FLOAT_EQ (curve (0.0f), 0.0f);
            EXPECT_FLOAT_EQ (curve (1.0f), 1.0f);
        }
        // All the curves agree at both ends, so the midpoint tells them apart: 0.5 cubed is 0.125,
        // its mirror image is 1 - 0.125 = 0.875, and the eighth power is 1/256.
        EXPECT_FLOAT_EQ (easeInOutCubic (0.5f), 0.5f);
        EXPECT_FLOAT_EQ (easeInCubic (0.5f), 0.125f);
        EXPECT_FLOAT_EQ (easeOutCubic (0.5f), 0.875f);
        EXPECT_FLOAT_EQ (easeInPow8 (0.5f), 1.0f / 256.0f);
    }
}
