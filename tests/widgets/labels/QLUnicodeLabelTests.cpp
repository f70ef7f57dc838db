/*
 * Drives the search label and its inner editor in a desktop window: placeholder, selection on
 * click, Return and Escape, and the white pill with its corner colour. LabelEditor registers two
 * listeners and two signal handlers that count what reaches them. Tests that depend on the focus
 * run their steps through runFocused, which clears the counters first and reports whether the
 * window still had the focus at the end; the counts are checked after it returns.
 */
#include "widgets/labels/QLUnicodeLabel.h"
#include "widgets/labels/QLUnicodeLabelInternal.h"

#include "../WidgetTestSupport.h"

namespace
{
    struct CountingListener : QLUnicodeLabel::Listener
    {
        int changes = 0, returns = 0;
        // Both listeners get the same vector, so the tags pushed into it show in which order they
        // were called. While it is null, returns are counted but no order is recorded.
        std::vector<int>* order = nullptr;
        int tag = 0;
        void unicodeLabelTextChanged (QLUnicodeLabel&) override   { ++changes; }
        void unicodeLabelReturnPressed (QLUnicodeLabel&) override { ++returns; if (order) order->push_back (tag); }
    };

    struct LabelEditor : widgettest::PreferencesFixture
    {
        widgettest::DesktopWindow window;
        QLUnicodeLabel label;
        CountingListener first, second;
        std::vector<int> returnOrder;
        int returnSignals = 0, escapeSignals = 0;

        LabelEditor()
        {
            window.addAndMakeVisible (label);
            label.setBounds (10, 10, 200, 24);
            first.order = second.order = &returnOrder;
            first.tag = 1;
            second.tag = 2;
            label.addListener (&first);
            label.addListener (&second);
            label.returnSignal.connect ([this] { ++returnSignals; });
            label.escapeSignal.connect ([this] { ++escapeSignals; });
        }

        QLUnicodeLabelInternal& editor() { return label.getEditor(); }

        /** Runs a step with the window focused and tells whether it went through: the window
            kept the X input focus and the step's own check of where the focus is held. */
        bool runFocused (const std::function<bool()>& step)
        {
            // The step must begin with the editor unfocused and nothing selected, or a selection
            // left over from before could pass for the result of the click.
            editor().giveAwayKeyboardFocus();
            editor().setHighlightedRegion ({});
            // Clears whatever was counted before the step, so that the tests can expect exact
            // numbers afterwards.
            first.changes = first.returns = second.changes = second.returns = 0;
            returnOrder.clear();
            returnSignals = escapeSignals = 0;
            // Without the focus the step is not run at all: the counters stay at zero and the
            // caller's result variables keep their initial values.
            if (! window.waitForFocus())
                return false;
            const bool held = step();
            return held && window.getPeer()->isFocused();
        }

        juce::Image snapshot() { return editor().createComponentSnapshot (editor().getLocalBounds(), false); }
    };

    TEST_F (LabelEditor, AnEmptyEditorShowsFindInLightGrey)
    {
        EXPECT_EQ (editor().getName(), "TempWindowsEntry");
        EXPECT_EQ (editor().getTextToShowWhenEmpty(), "Find");
        auto grey = [] (juce::Colour c) { return widgettest::near (c, juce::Colour (0xffd3d3d3), 3); };
        const juce::Rectangle<int> inside (12, 4, 176, 16);   // away from the pill's antialiased edge
        EXPECT_GT (widgettest::countPixels (snapshot(), grey, inside), 3);

        // Red letters on the white pill blend to shades of pink, so their antialiased edges cannot
        // be counted as placeholder pixels either.
        editor().setColour (juce::TextEditor::textColourId, juce::Colours::red);   // typed text is not grey
        label.setText ("abc", false);
        EXPECT_EQ (widgettest::countPixels (snapshot(), grey, inside), 0);
        label.setText ({}, false);
        EXPECT_GT (widgettest::countPixels (snapshot(), grey, inside), 3);
    }

    TEST_F (LabelEditor, AClickSelectsAllAndReturnTakesTheFocusAwayAndNotifiesOnce)
    {
        label.setText ("hello world", false);
        // focusedAfterReturn starts as true, the failing value, so a step that never ran cannot
        // look like one in which the focus was given up.
        bool focusedByClick = false, focusedAfterReturn = true;
        juce::Range<int> selection;
        ASSERT_TRUE (runFocused ([&]
        {
            // A click into an editor that already has the focus only moves the caret.
            window.focusSink.grabKeyboardFocus();
            const bool startedOutside = window.focusSink.hasKeyboardFocus (false);
            // The label spans y 10 to 34 in the window, so y 22 hits its middle line.
            window.click ({ 60, 22 });
            focusedByClick = qltest::waitUntil ([&] { return editor().hasKeyboardFocus (false); });
            // The selection has to be read here, before Return takes the focus away.
            selection = editor().getHighlightedRegion();

            editor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // The wait ends early once neither the editor nor a child of it has the focus. The
            // result is negated, so true means that the wait ran out with the focus still there.
            focusedAfterReturn = ! qltest::waitUntil ([&] { return ! editor().hasKeyboardFocus (true); });
            return startedOutside && focusedByClick && ! focusedAfterReturn;
        }));

        EXPECT_TRUE (focusedByClick);
        // "hello world" has 11 characters, so the range 0 to 11 is the whole text.
        EXPECT_EQ (selection, juce::Range<int> (0, 11));
        EXPECT_FALSE (focusedAfterReturn);
        EXPECT_EQ (first.returns, 1);
        EXPECT_EQ (second.returns, 1);
        EXPECT_EQ (returnOrder, (std::vector<int> { 2, 1 }));   // last registered first
        EXPECT_EQ (returnSignals, 1);
        EXPECT_EQ (escapeSignals, 0);
    }

    TEST_F (LabelEditor, EscapeEmitsOnlyTheEscapeSignalAndKeepsTheFocus)
    {
        bool focusedBefore = false, focusedAfter = false;
        ASSERT_TRUE (runFocused ([&]
        {
            editor().grabKeyboardFocus();
            focusedBefore = editor().hasKeyboardFocus (false);
            editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            // Delivers whatever Escape may have posted, so that a late notification or focus
            // change shows up before the check.
            qltest::deliverPostedMessages();
            focusedAfter = editor().hasKeyboardFocus (false);
            // One typed character should give each listener exactly one change. A count of 2 would
            // mean that Escape had reported a change as well.
            editor().insertTextAtCaret ("x");
            qltest::deliverPostedMessages();
            return focusedBefore && focusedAfter;
        }));

        EXPECT_TRUE (focusedBefore);
        EXPECT_EQ (escapeSignals, 1);
        EXPECT_EQ (returnSignals, 0);
        EXPECT_EQ (first.returns + second.returns, 0);
        EXPECT_TRUE (focusedAfter);
        EXPECT_EQ (first.changes, 1);
        EXPECT_EQ (second.changes, 1);
    }

    TEST_F (LabelEditor, ThePillIsRebuiltForANewWidthOnly)
    {
        auto& look = editor().getSearchBoxLook();
        auto paintAt = [&] (int w, int h)
        {
            widgettest::render (w, h, [&] (juce::Graphics& g) { look.fillTextEditorBackground (g, w, h, editor()); });
        };
        paintAt (100, 24);
        EXPECT_EQ (look.getPillBounds(), juce::Rectangle<float> (0, 0, 100, 24));
        paintAt (100, 40);
        // The height alone went from 24 to 40, so the pill keeps the bounds it was built with. The
        // new height is taken up only at the next paint, when the width becomes 150.
        EXPECT_EQ (look.getPillBounds(), juce::Rectangle<float> (0, 0, 100, 24));
        paintAt (150, 40);
        EXPECT_EQ (look.getPillBounds(), juce::Rectangle<float> (0, 0, 150, 40));
    }

    TEST_F (LabelEditor, CornersTakeTheToolbarColourTextExactly)
    {
        struct Case { const char* text; juce::uint32 expected; };
        // The text is read as eight hex digits with alpha first, in either case. An unreadable
        // text gives zero, not the default that an absent property gives.
        const Case cases[] = {
            { nullptr, 0xff333333 },          // absent: the default
            { "ff12ab34", 0xff12ab34 },
            { "FF000000", 0xff000000 },
            { "not a colour", 0x00000000 },   // unparsable: transparent
        };
        auto& look = editor().getSearchBoxLook();
        for (auto c : cases)
        {
            if (c.text == nullptr)
                app->colours.removeProperty ("toolbarBGColor", nullptr);
            else
                app->colours.setProperty ("toolbarBGColor", c.text, nullptr);
            const auto image = widgettest::render (100, 24, [&] (juce::Graphics& g) { look.fillTextEditorBackground (g, 100, 24, editor()); });
            // Pixel (0, 0) lies outside the rounded pill and shows the corner fill, while (50, 12)
            // lies inside it and has to stay white whatever the corner colour is.
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), c.expected) << (c.text ? c.text : "absent");
            EXPECT_EQ (image.getPixelAt (50, 12), juce::Colours::white);
        }
        app->colours.removeProperty ("toolbarBGColor", nullptr);
    }

    TEST_F (LabelEditor, NoOutlineIsDrawnFocusedOrNot)
    {
        juce::Image unfocused, focused;
        bool hadFocus = false;
        ASSERT_TRUE (runFocused ([&]
        {
            // Taken before the focus is grabbed; runFocused has already moved it away from the
            // editor.
            unfocused = snapshot();
            editor().grabKeyboardFocus();
            hadFocus = editor().hasKeyboardFocus (false);
            focused = snapshot();
            return hadFocus;
        }));
        ASSERT_TRUE (hadFocus);
        for (const auto* image : { &unfocused, &focused })
        {
            // These columns stay clear of the rounded ends, where the top and bottom rows would
            // show the corner colour instead of the pill's edge.
            for (int x : { 30, 100, 170 })
            {
                EXPECT_EQ (image->getPixelAt (x, 0), juce::Colours::white) << (image == &focused) << " " << x;
                EXPECT_EQ (image->getPixelAt (x, image->getHeight() - 1), juce::Colours::white) << (image == &focused) << " " << x;
            }
        }
    }
}
