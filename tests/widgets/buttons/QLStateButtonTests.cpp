/*
 * Checks two toggle widgets: one with a third, mixed state and one that draws an icon box with
 * optional text. The mixed button holds a state number beside its toggle state; a quiet setState
 * only stores it, while a notified one can run the click path and so end on another number. The
 * icon button derives its box from its height and gives text only the width that is left. Both
 * report clicks through a signal, after the posted messages have been delivered.
 */
#include "widgets/buttons/QLIconButton.h"
#include "widgets/buttons/QLMixedStateButton.h"

#include "../WidgetTestSupport.h"

namespace
{
    struct MixedButton : ::testing::Test
    {
        QLMixedStateButton button { "selectAll" };
        std::vector<bool> emitted;
        struct Counter : juce::Button::Listener
        {
            int clicks = 0;
            void buttonClicked (juce::Button*) override { ++clicks; }
        } listener;

        MixedButton()
        {
            button.setSize (120, 20);
            button.clicked.connect ([this] (bool on) { emitted.push_back (on); });
            button.addListener (&listener);
        }
        // The listener is declared after the button and is destroyed before it, so it has to be
        // unregistered here.
        ~MixedButton() override { button.removeListener (&listener); }

        void click()
        {
            button.triggerClick();
            EXPECT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        }
    };

    TEST_F (MixedButton, MixedWithoutNotificationShowsOrangeAndAClickEndsOff)
    {
        button.setState (2, false);
        EXPECT_EQ (button.getState(), 2);
        // Mixed counts as toggled on, which is why the click below ends at 0 and not at 1.
        EXPECT_TRUE (button.getToggleState());
        EXPECT_TRUE (emitted.empty());

        const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);
        const auto centre = image.getPixelAt (8, 8);
        // The limits describe orange loosely, with strong red, medium green and little blue, so
        // smoothing does not upset them.
        EXPECT_GT (centre.getRed(), 200);
        EXPECT_GT (centre.getGreen(), 120);
        EXPECT_LT (centre.getBlue(), 90) << centre.toString();

        click();
        EXPECT_EQ (button.getState(), 0);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (emitted, (std::vector<bool> { false }));
    }

    TEST_F (MixedButton, NotifiedStateChangesRunTheClickPathAndQuietOnesNotifyNobody)
    {
        // Mixed is asked for, but the click this causes settles the state at 1, because a click
        // ends only in on or off.
        button.setState (2, true);          // off -> on: announced as a click
        EXPECT_EQ (button.getState(), 1);
        EXPECT_EQ (emitted, (std::vector<bool> { true }));
        EXPECT_EQ (listener.clicks, 1);

        // A quiet change reaches neither the signal nor the listener, so both counts stay at 1.
        button.setState (0, false);
        EXPECT_EQ (button.getState(), 0);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (emitted.size(), 1u);
        EXPECT_EQ (listener.clicks, 1);

        button.setState (7, true);          // unknown: only stored
        EXPECT_EQ (button.getState(), 7);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (emitted.size(), 1u);
        EXPECT_EQ (QLMixedStateButton::stateColour (7), juce::Colours::transparentBlack);

        click();                            // a click never leaves it mixed or unknown
        // The toggle state was off while 7 was stored, so the click turns it on and the state
        // becomes 1.
        EXPECT_EQ (button.getState(), 1);
        EXPECT_EQ (emitted.back(), true);
    }

    juce::Path squareIcon()
    {
        juce::Path p;
        p.addRectangle (0, 0, 10, 10);
        return p;
    }

    TEST (IconButton, DrawsTextOnlyWhenWiderThanTheBoxAndTwelvePixels)
    {
        QLIconButton button ("wav", "Convert to WAV", squareIcon());
        button.setColour (juce::ToggleButton::textColourId, juce::Colours::red);
        button.setSize (200, 20);
        const auto box = button.getBoxArea();
        EXPECT_FLOAT_EQ (box.getWidth(), 16.0f);    // ceil (0.65 * 20) + 3
        EXPECT_FLOAT_EQ (box.getY(), 2.5f);

        // Only the text is given this colour, so a red pixel proves that text was drawn; the
        // limits leave room for smoothed edges.
        const auto red = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80 && c.getAlpha() > 150; };
        struct Case { int width; bool text; };
        // The box of 16 plus 12 pixels makes 28. The width must be greater than that, so 28 shows
        // no text and 29 is the first width with a text area.
        for (auto c : { Case { 28, false }, Case { 29, true }, Case { 200, true } })
        {
            button.setSize (c.width, 20);
            EXPECT_EQ (! button.getTextArea().isEmpty(), c.text) << c.width;
            const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);
            EXPECT_EQ (widgettest::countPixels (image, red) > 0, c.text) << c.width;
        }
    }

    TEST (IconButton, ABoxTallerThanTheButtonIsCutAtTheTopAndClicksToggleAndEmit)
    {
        QLIconButton button ("wav", {}, squareIcon());
        // 0.65 * 6 is 3.9, rounded up to 4, plus 3 gives a box of 7, one more than the height, so
        // its top lies above the button.
        button.setSize (100, 6);
        const auto box = button.getBoxArea();
        EXPECT_FLOAT_EQ (box.getWidth(), 7.0f);
        EXPECT_LT (box.getY(), 0.0f);
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);
        EXPECT_GT (image.getPixelAt (3, 0).getAlpha(), 200);   // the box reaches the top row

        std::vector<bool> emitted;
        button.clicked.connect ([&] (bool on) { emitted.push_back (on); });
        button.triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        button.triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        // Each click flips the toggle and reports the new state, so two clicks give true and then
        // false.
        EXPECT_EQ (emitted, (std::vector<bool> { true, false }));
        EXPECT_FALSE (button.getWantsKeyboardFocus());
    }
}
