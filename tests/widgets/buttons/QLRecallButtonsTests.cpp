/*
 * Checks that the five recall buttons are laid out as one joined strip and that a press is
 * reported as a recall or a save. The fixture collects the slots from both signals, and its press
 * method delivers mouse down and up with chosen modifiers, which decide the signal that fires.
 */
#include "../WidgetTestSupport.h"

#include "widgets/buttons/QLRecallButtons.h"

namespace
{
struct RecallButtonsTest : ::testing::Test
{
    RecallButtonsTest()
    {
        qltest::prepareXServer();
        row.recallClicked.connect ([this] (int slot) { recalled.push_back (slot); });
        row.saveClicked.connect ([this] (int slot) { saved.push_back (slot); });
    }

    // A press on a button with the given modifiers, delivered as the mouse would.
    void press (int index, juce::ModifierKeys mods)
    {
        auto* button = row.getButton (index);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // The left button flag is added to the modifiers, as a real left press would carry it.
        const juce::MouseEvent event (source, { 5.0f, 5.0f }, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, button, button, juce::Time::getCurrentTime(),
                                      { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        // The modifiers are set globally as well as in the event, so both sources agree, and they
        // are cleared after the release to keep them out of the next press.
        juce::ModifierKeys::currentModifiers = mods;
        // The cast is needed because juce::Button makes these handlers protected, while they are
        // public in Component.
        static_cast<juce::Component*> (button)->mouseDown (event);
        static_cast<juce::Component*> (button)->mouseUp (event);
        juce::ModifierKeys::currentModifiers = {};
    }

    QLRecallButtons row;
    std::vector<int> recalled, saved;
};

TEST_F (RecallButtonsTest, FiveNumberedButtonsShareTheWidthAsOneStrip)
{
    EXPECT_EQ ("Click a button to recall a screenset, option click to save", row.getTooltip());
    // 103 does not divide by five: each button gets 20 pixels and the last 3 stay unused.
    row.setSize (103, 30);

    for (int i = 0; i < QLRecallButtons::numButtons; ++i)
    {
        auto* button = row.getButton (i);
        EXPECT_EQ (juce::String (i + 1), button->getButtonText());
        // With a height of 30, 4 pixels stay free above and below, which leaves 22.
        EXPECT_EQ (juce::Rectangle<int> (20 * i, 4, 20, 22), button->getBounds());
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        EXPECT_TRUE (button->getTooltip().isEmpty());
    }
    EXPECT_EQ (juce::Button::ConnectedOnRight, row.getButton (0)->getConnectedEdgeFlags());
    EXPECT_EQ (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, row.getButton (2)->getConnectedEdgeFlags());
    EXPECT_EQ (juce::Button::ConnectedOnLeft, row.getButton (4)->getConnectedEdgeFlags());

    // A height of 8 is used up by the two 4 pixel margins, so the buttons end at zero height and
    // not below it.
    row.setSize (50, 8);
    EXPECT_EQ (0, row.getButton (1)->getHeight());
}

TEST_F (RecallButtonsTest, AltSavesAndEveryOtherPressRecalls)
{
    row.setSize (100, 30);
    press (2, juce::ModifierKeys::altModifier);
    EXPECT_EQ (std::vector<int> { 2 }, saved);
    EXPECT_TRUE (recalled.empty());

    // Shift and ctrl are tried beside the plain press, since only alt may save.
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                       juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) })
        press (2, mods);
    // Slots count from 0, so the button labelled 3 reports 2.
    EXPECT_EQ ((std::vector<int> { 2, 2, 2 }), recalled);
    EXPECT_EQ (1u, saved.size());
}

} // namespace
