/*
 * Checks a knob that is shown as text and set from a popup menu, with one text per step of its
 * parameter. The position picks the step, the step picks the text, and menu item ids are the step
 * plus one, which leaves 0 free for a dismissed menu. Right presses take the knob's handler
 * instead of the menu.
 */
#include "SliderTestSupport.h"

#include "sampler/pages/slider/QLTextSelector.h"

using qlsamplertest::menuEntries;

namespace
{
// "0" to "15", one for each of the 16 steps of "layer_scrubfwd".
juce::StringArray speedTexts()
{
    juce::StringArray texts;
    for (int i = 0; i < 16; ++i)
        texts.add (juce::String (i));
    return texts;
}

TEST (QLTextSelector, ShowsAndTicksTheCurrentSpeedAndAChoiceMovesTheKnob)
{
    QLTextSelector selector ("layer_scrubfwd");
    selector.setItems (speedTexts());
    int changes = 0;
    selector.onChange = [&] { ++changes; };

    // The default speed is 7.
    EXPECT_EQ (selector.getTextFromValue (selector.getValue()), "7");
    const auto entries = menuEntries (selector.createMenu());
    ASSERT_EQ (entries.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (entries[(size_t) i].id, i + 1);
        EXPECT_EQ (entries[(size_t) i].text, juce::String (i));
        // Step 7 is ticked, which is the item with id 8.
        EXPECT_EQ (entries[(size_t) i].ticked, i == 7);
    }

    selector.menuItemChosen (16);   // "15": the top of the range
    // Id 16 is step 15, and 15 / 15 puts the knob at 1.0.
    ASSERT_TRUE (qltest::waitUntil ([&] { return selector.getValue() == 1.0; }));
    EXPECT_EQ (selector.getTextFromValue (selector.getValue()), "15");
    EXPECT_GE (changes, 1);
    EXPECT_EQ (qlsamplertest::tickedId (selector.createMenu()), 16);

    selector.menuItemChosen (0);   // dismissed
    // Delivers whatever the call may have posted, so a late change would show in the next check.
    qltest::deliverPostedMessages();
    EXPECT_EQ (selector.getValue(), 1.0);
}

TEST (QLTextSelector, AValueOutsideTheItemsShowsEmptyTextAndAWrongCountIsLoggedAndKept)
{
    QLTextSelector selector ("layer_scrubfwd");
    qltest::LogCapture log;
    // Two texts for 16 steps raise one assertion, yet the list is kept: step 0 finds "slow", and
    // steps past the list give empty text.
    selector.setItems ({ "slow", "fast" });
    EXPECT_EQ (qlsamplertest::countAssertions (log), 1);
    EXPECT_EQ (selector.getItems().size(), 2);
    EXPECT_EQ (selector.getTextFromValue (0.0), "slow");
    EXPECT_EQ (selector.getTextFromValue (1.0), "");   // step 15 has no text

    // Without items the menu still has a (blank, unticked) item per step.
    QLTextSelector bare ("layer_scrubback");
    const auto entries = menuEntries (bare.createMenu());
    ASSERT_EQ (entries.size(), 16u);
    EXPECT_TRUE (entries[7].text.isEmpty());
    EXPECT_FALSE (entries[7].ticked);
}

TEST (QLTextSelector, ARightPressGoesToTheKnobsHandler)
{
    QLTextSelector selector ("layer_scrubfwd");
    selector.setBounds (0, 0, 30, 20);
    int calls = 0;
    selector.rightClickHandler = [&] (const juce::MouseEvent&) { ++calls; };
    selector.mouseDown (qlsamplertest::mouseAt (selector, { 5, 5 }, qlsamplertest::rightButton()));
    EXPECT_EQ (calls, 1);
    // Returns true when it had a menu to close, so false proves that none was open.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());   // no menu was opened
}
}
