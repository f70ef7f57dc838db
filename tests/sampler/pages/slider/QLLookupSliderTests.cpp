/*
 * Exercises two menu-driven sliders that keep their value in a property of a juce::ValueTree. A
 * test opens no real menu: it builds one with createMenu, hands an item id to menuItemChosen as a
 * click would, and then reads the slider, the property and the tick. Item ids are one above the
 * entry's index. A choice may reach the tree after menuItemChosen has returned, so the tests wait
 * for it before they read.
 */
#include "SliderTestSupport.h"

#include "sampler/pages/slider/QLLookupSlider.h"

using qlsamplertest::menuEntries;

namespace
{
TEST (QLSimpleLookupSlider, EntryIStoresItsShareOfTheListAndAStoredZeroTicksTheFirst)
{
    juce::ValueTree state ("params");
    QLSimpleLookupSlider shape ("amplitude_shape", state, "SHAPE");
    // With nine entries, item id n stores n / 9, so the first entry stores 1/9 and the last
    // exactly 1.0.
    shape.setItems ({ "Sine", "Triangle", "Square", "Saw", "Reverse Saw", "Exp Triangle", "Random", "Rnd Smooth", "Rnd Square" });
    shape.setLookupMode (true);

    // Nothing stored yet reads as 0: the first entry, ticked.
    EXPECT_EQ (qlsamplertest::tickedId (shape.createMenu()), 1);
    EXPECT_EQ (shape.getTextFromValue (0.0), "Sine");

    shape.menuItemChosen (1);
    ASSERT_TRUE (qltest::waitUntil ([&] { return state.hasProperty ("amplitude_shape"); }));
    // 1/9 and the unset 0 both read as "Sine", but only a choice puts the property in the tree.
    EXPECT_NEAR ((double) state["amplitude_shape"], 1.0 / 9.0, 1e-9);
    EXPECT_EQ (shape.getTextFromValue (shape.getValue()), "Sine");
    EXPECT_EQ (qlsamplertest::tickedId (shape.createMenu()), 1);

    shape.menuItemChosen (9);
    ASSERT_TRUE (qltest::waitUntil ([&] { return (double) state["amplitude_shape"] == 1.0; }));
    EXPECT_EQ (shape.getTextFromValue (1.0), "Rnd Square");
    EXPECT_EQ (qlsamplertest::tickedId (shape.createMenu()), 9);

    // Out of lookup mode: the label whatever the value, and the wheel does nothing.
    shape.setLookupMode (false);
    EXPECT_EQ (shape.getTextFromValue (0.5), "SHAPE");
    shape.setBounds (0, 0, 30, 30);
    juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    shape.mouseWheelMove (qlsamplertest::mouseAt (shape, { 10, 10 }), wheel);
    // Still the 1.0 that choosing item 9 left.
    EXPECT_EQ (shape.getValue(), 1.0);
}

TEST (QLSimpleLookupSlider, StartsFromTheStoredValue)
{
    juce::ValueTree state ("params");
    state.setProperty ("amplitude_shape", 0.5, nullptr);
    QLSimpleLookupSlider shape ("amplitude_shape", state, "SHAPE");
    EXPECT_EQ (shape.getValue(), 0.5);
    EXPECT_EQ (shape.getName(), "amplitude_shape");
    EXPECT_FALSE (shape.getWantsKeyboardFocus());
}

TEST (QLLookupSlider, SeparatorsAndHeadersKeepTheirIndexAndAChoiceWritesTheEntryOrItsValue)
{
    juce::ValueTree state ("mod");
    QLLookupSlider lookup ("dest", state);
    // A lone "-" becomes a separator and "-Group" a header without its dash. Both still use up an
    // index, so "B" is index 3 with id 4 and the range runs 0 to 3.
    lookup.setLookupItems ({ "A", "-", "-Group", "B" });
    EXPECT_EQ (lookup.getMaximum(), 3.0);
    EXPECT_EQ (lookup.getInterval(), 1.0);

    const auto entries = menuEntries (lookup.createMenu());
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].text, "A");
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_TRUE (entries[0].ticked);
    EXPECT_TRUE (entries[1].separator);
    EXPECT_TRUE (entries[2].header);
    EXPECT_EQ (entries[2].text, "Group");
    EXPECT_EQ (entries[3].text, "B");
    EXPECT_EQ (entries[3].id, 4);

    int changes = 0;
    lookup.onChange = [&] { ++changes; };
    lookup.menuItemChosen (4);
    ASSERT_TRUE (qltest::waitUntil ([&] { return lookup.getValue() == 3.0; }));
    // With no lookup values set, the entry's text is what gets written.
    EXPECT_EQ (state["dest"].toString(), "B");
    EXPECT_EQ (changes, 1);

    juce::Array<juce::var> values { 10, 20, 30, 40 };
    // From here the value at the same index is written instead: index 0 gives 10, index 3 gives
    // 40.
    lookup.setLookupValues (values);
    lookup.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) state["dest"], 10);
    lookup.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) state["dest"], 40);

    EXPECT_EQ (lookup.getTextFromValue (4.0), "");   // past the entries
    QLLookupSlider empty ("dest", state);
    // Without entries the text falls back to the plain number.
    EXPECT_EQ (empty.getTextFromValue (2.5), "2.5");
    EXPECT_TRUE (menuEntries (empty.createMenu()).empty());
}
}
