/*
 * Checks a row of a reorderable list through the menu it builds, what the menu items do to the
 * value tree, and what it paints. The ReorderRow fixture supplies an undo manager and an alert
 * presenter that records each alert and gives a preset answer, so a confirmation can be accepted
 * or cancelled without a user.
 */
#include "../WidgetTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "widgets/lists/QLReOrderComponent.h"

namespace
{
// Flattens a menu into strings such as "1:MOVE TO TOP", with "-" for a separator, so that one
// comparison covers ids, texts and order.
juce::StringArray reorderMenuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? juce::String ("-") : juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    return items;
}

juce::ValueTree reorderList (std::initializer_list<const char*> names)
{
    juce::ValueTree tree ("savedsearches");
    for (auto* name : names)
        tree.appendChild (juce::ValueTree ("search", { { "source", name } }), nullptr);
    return tree;
}

struct ReorderRow : widgettest::PreferencesFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    QLRecordingAlertPresenter alerts;
    // It refers to alerts, so it is declared after it and destroyed before it.
    QLScopedAlertPresenter scoped { alerts };
    juce::UndoManager undo;
};

TEST_F (ReorderRow, ADatabaseRowOffersOnlyMoveToTopWhichMakesItTheFirstChild)
{
    auto tree = reorderList ({ "A", "B", "C" });
    QLReOrderComponent row (&undo, false);
    row.setRow (tree.getChild (2));
    EXPECT_EQ (reorderMenuItems (row.buildRowMenu()), juce::StringArray { "1:MOVE TO TOP" });

    row.performMenuItem (1);
    // C went from index 2 to 0 and the count is still 3, so the row was moved and not copied.
    EXPECT_EQ (tree.getChild (0).getProperty ("source").toString(), "C");
    EXPECT_EQ (tree.getNumChildren(), 3);
}

TEST_F (ReorderRow, ASavedSearchIsDeletedOnlyAfterConfirmationAndTheDeleteCanBeUndone)
{
    auto tree = reorderList ({ "Rain", "Drums" });
    QLReOrderComponent row (&undo, true);
    row.setRow (tree.getChild (1));
    EXPECT_EQ (reorderMenuItems (row.buildRowMenu()),
               juce::StringArray ({ "1:MOVE TO TOP", "2:Rename Drums", "-", "3:Delete Drums" }));

    alerts.setAnswer (1);   // Cancel
    row.performMenuItem (3);
    EXPECT_EQ (tree.getNumChildren(), 2);
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete Saved Search");
    EXPECT_EQ (alerts.alerts()[0].text, "This will delete the saved search.  The database and its items will be left "
                                           "untouched, do you want to continue?");

    alerts.setAnswer (0);   // OK
    row.performMenuItem (3);
    ASSERT_EQ (tree.getNumChildren(), 1);
    // Undo works because the row was given this undo manager. Drums has to return to index 1, its
    // old place, and not merely to the list.
    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (1).getProperty ("source").toString(), "Drums");

    // A dismissed menu and a click without a callback do nothing.
    row.performMenuItem (0);
    EXPECT_EQ (tree.getNumChildren(), 2);
}

TEST_F (ReorderRow, ADividerDrawsOnlyItsRuleAndCaptionAndADisabledRowIsGrey)
{
    auto tree = reorderList ({ "Drums" });
    // A long run of wide letters makes text drawn in the wrong place hard to miss and gives the
    // caption plenty of white pixels to count.
    tree.appendChild (juce::ValueTree ("divider", { { "source", "WWWWWWWWWWWWWWWWWWWW" } }), nullptr);
    QLReOrderComponent row (nullptr, false);
    row.setSize (400, 24);

    row.setRow (tree.getChild (1));
    auto image = widgettest::render (400, 24, [&] (juce::Graphics& g) { row.paintEntireComponent (g, false); });
    EXPECT_EQ (image.getPixelAt (30, 12), juce::Colour (0xfff1ff3e));      // the rule
    EXPECT_EQ (image.getPixelAt (90, 3), juce::Colour (0xff323030));      // no source text at the left
    EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c == juce::Colours::white; }), 20);

    row.setRow (tree.getChild (0));
    row.setEnabled (false);
    image = widgettest::render (400, 24, [&] (juce::Graphics& g) { row.paintEntireComponent (g, false); });
    // The exact grey is found only in fully covered pixels, since antialiased edges are blends. No
    // light grey may remain, or part of the row would still look enabled.
    EXPECT_GT (widgettest::countPixels (image, [] (juce::Colour c) { return c == juce::Colour (0xff4b4b4b); }), 5);
    EXPECT_EQ (widgettest::countPixels (image, [] (juce::Colour c) { return c == juce::Colours::lightgrey; }), 0);
}

} // namespace
