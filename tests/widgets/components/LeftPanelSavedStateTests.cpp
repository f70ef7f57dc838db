/*
 * Checks two stores of left panel names in the v5Prefs tree: one node that keeps a single list,
 * and one that keeps a list per index. The tests go through the read and write functions and also
 * look at the tree's children, so the stored shape is fixed as well as the results.
 */
#include "../WidgetTestSupport.h"

#include "widgets/components/browsing/LeftPanelSavedState.h"

using LeftPanelState = widgettest::PreferencesFixture;

TEST_F (LeftPanelState, TheSavedListHoldsOnePanelWithTheLastNamesWritten)
{
    EXPECT_TRUE (readLeftPanelSavedState().isEmpty());
    EXPECT_TRUE (app->v5Prefs.getChildWithName ("leftpanelSavedState").isValid());   // made by the read

    writeLeftPanelSavedState ({ "Category", "Library" });
    writeLeftPanelSavedState ({ "Description", "Category", "Category" });
    // A juce::ValueTree is a handle to shared data, so node also shows what the next write does to
    // it.
    const auto node = app->v5Prefs.getChildWithName ("leftpanelSavedState");
    EXPECT_EQ (node.getNumChildren(), 1);
    EXPECT_EQ (readLeftPanelSavedState(), juce::StringArray ({ "Description", "Category", "Category" }));

    writeLeftPanelSavedState ({});
    EXPECT_EQ (node.getNumChildren(), 1);
    EXPECT_TRUE (readLeftPanelSavedState().isEmpty());
}

TEST_F (LeftPanelState, ScreenSetPanelsAreFilledUpToTheIndexAndReplacedOneAtATime)
{
    writeLeftPanelState (3, { "Category", "Library" });
    const auto panels = app->v5Prefs.getChildWithName ("leftpanel");
    // Index 3 needs four children, with 0 to 2 as empty fillers. The count is asserted first
    // because getChild past the end gives an invalid tree, which has no children and would pass
    // the loop.
    ASSERT_EQ (panels.getNumChildren(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (panels.getChild (i).getNumChildren(), 0) << i;
    EXPECT_EQ (readLeftPanelNames (3), juce::StringArray ({ "Category", "Library" }));

    writeLeftPanelState (1, { "Description" });
    EXPECT_EQ (panels.getNumChildren(), 4);
    EXPECT_EQ (readLeftPanelNames (1), juce::StringArray { "Description" });
    EXPECT_EQ (readLeftPanelNames (3), juce::StringArray ({ "Category", "Library" }));
    EXPECT_TRUE (readLeftPanelNames (0).isEmpty());
}

TEST_F (LeftPanelState, ReadsOutsideTheStoredPanelsAreEmptyAndMakeTheNode)
{
    for (int index : { -1, 0, 7 })
        EXPECT_TRUE (readLeftPanelNames (index).isEmpty()) << index;
    EXPECT_TRUE (app->v5Prefs.getChildWithName ("leftpanel").isValid());
    // Reading does not pad: asking for index 7 adds no children.
    EXPECT_EQ (app->v5Prefs.getChildWithName ("leftpanel").getNumChildren(), 0);
}
