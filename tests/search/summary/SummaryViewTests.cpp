/*
 * Checks the summary panel in two layers: the tree that turns a flat list of values into folders,
 * and the view that shows this tree with a field box, an export and a scene lookup. Values are
 * split at a separator, equal leading parts share one item, and a folder's value ends in a
 * wildcard. The view hands each choice to callbacks together with its field. Choosers and alerts
 * are answered by recording presenters that have to be in place before an export starts, and tests
 * that need a menu or the mouse put the view on the desktop first.
 */
#include "QLTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "search/summary/QLHighlightComponent.h"
#include "search/summary/QLSummaryTreeViewItem.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"
#include "search/summary/QLSummaryView.h"

#include <boost/make_shared.hpp>

namespace
{
    // Copies the values into a new shared list. An empty list made here is not the same as a null
    // pointer, which the scene tests use to say that there is no list at all.
    QLSummaryView::SharedStrings summaryList (const juce::StringArray& values)
    {
        return boost::make_shared<juce::StringArray> (values);
    }

    // Every item below the root, depth first, as "shown text" indented by depth, with "+" for
    // an open item.
    void summaryDescribeItems (juce::TreeViewItem& item, int depth, juce::StringArray& out)
    {
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            // The cast is unchecked and relies on the tree holding QLSummaryTreeViewItem objects
            // alone below the root.
            auto* sub = static_cast<QLSummaryTreeViewItem*> (item.getSubItem (i));
            out.add (juce::String::repeatedString (" ", depth) + sub->getShownText() + (sub->isOpen() && sub->getNumSubItems() > 0 ? "+" : ""));
            summaryDescribeItems (*sub, depth + 1, out);
        }
    }

    // Every item below the root, depth first, as its full text indented by depth, with "+" for
    // an item with children.
    void summaryDescribeTexts (juce::TreeViewItem& item, int depth, juce::StringArray& out)
    {
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* sub = static_cast<QLSummaryTreeViewItem*> (item.getSubItem (i));
            out.add (juce::String::repeatedString (" ", depth) + sub->getText() + (sub->getNumSubItems() > 0 ? "+" : ""));
            summaryDescribeTexts (*sub, depth + 1, out);
        }
    }

    juce::StringArray summaryDescribeTree (QLSummaryTreeViewRootItem& root)
    {
        juce::StringArray out;
        summaryDescribeItems (root, 0, out);
        return out;
    }

    // A temporary colour preferences tree, so that the view's colours come from the test.
    juce::ValueTree summaryColours()
    {
        juce::ValueTree colours ("colours");
        colours.setProperty ("summaryBGColor", "FF333333", nullptr);
        colours.setProperty ("summaryTextColor", "FFDEDEDE", nullptr);
        return colours;
    }

    // Raw bytes keep the encoding and the line ends visible. A file that cannot be read gives an
    // empty block, which matches no expected text.
    juce::MemoryBlock summaryFileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
}

TEST (QLSummaryTree, PathsBuildAFolderTreeWithoutTheVolumesFolder)
{
    // The two leading parts become one item: it shows "Disk" while its text stays "/Volumes/Disk",
    // so the full path is still there to report.
    QLSummaryTreeViewRootItem root (summaryList ({ "/Volumes/Disk/A/x.wav", "/Volumes/Disk/B/y.wav" }), '/', false);

    EXPECT_EQ (summaryDescribeTree (root).joinIntoString ("|"), "Disk+| A+|  x.wav| B+|  y.wav");
    auto* disk = static_cast<QLSummaryTreeViewItem*> (root.getSubItem (0));
    EXPECT_EQ (root.getNumSubItems(), 1);
    EXPECT_EQ (disk->getText(), "/Volumes/Disk");
    EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (disk->getSubItem (0)->getSubItem (0))->getText(), "/Volumes/Disk/A/x.wav");
    EXPECT_EQ (disk->getUniqueName(), "/Volumes/Disk/*");
}

TEST (QLSummaryTree, OtherSeparatorsJoinWithoutALeadingSeparatorAndQuotesProtectIt)
{
    // The quoted "A-B" stays one part, so the top level has three items: AMBIENCE, the quoted one
    // and DOORS.
    QLSummaryTreeViewRootItem root (summaryList ({ "AMBIENCE-BIRDS", "AMBIENCE-CITY", "\"A-B\"-C", "DOORS" }), '-', false);

    auto* ambience = static_cast<QLSummaryTreeViewItem*> (root.getSubItem (0));
    EXPECT_EQ (ambience->getText(), "AMBIENCE");
    EXPECT_EQ (ambience->getValue(), "AMBIENCE*");
    EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (ambience->getSubItem (1))->getText(), "AMBIENCE-CITY");
    EXPECT_EQ (root.getNumSubItems(), 3);
    EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (root.getSubItem (2))->getValue(), "DOORS");
}

TEST (QLSummaryTree, EqualLeadingPartsMergeWhereverTheyComeInTheList)
{
    // Each case: the values, then every item as "text" indented by depth (children in the
    // order their first value came).
    struct Case { const char* name; juce::StringArray values; juce::StringArray items; };
    // In the first case "/a/b c" begins with the letters of "/a/b" but is another part, so
    // "/a/b/d" has to go back under "/a/b" past that sibling. In the second, empty parts vanish:
    // "/a//b/" and "/a/b" are one item. In the third, "x" comes when its folder exists already and
    // adds nothing.
    const Case cases[] = {
        { "a part met again after siblings that extend it", { "/a/b", "/a/b c", "/a/b/d" },
          { "/a+", " /a/b+", "  /a/b/d", " /a/b c" } },
        { "empty parts and a trailing separator", { "/a//b/", "/a/b", "//a/c" },
          { "/a+", " /a/b", " /a/c" } },
        { "a value that is a folder of others, met last", { "x-y", "x-z", "x" }, { "x+", " x-y", " x-z" } },
    };

    for (const auto& c : cases)
    {
        QLSummaryTreeViewRootItem root (summaryList (c.values), c.values[0].startsWith ("/") ? '/' : '-', false);
        juce::StringArray items;
        summaryDescribeTexts (root, 0, items);
        EXPECT_EQ (items.joinIntoString ("|"), c.items.joinIntoString ("|")) << c.name;
    }

    // Many siblings given out of order, every folder named three times far apart: each folder
    // is one item, in order of first appearance, holding its files in order.
    juce::StringArray values;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 300; ++i)
        {
            // 7919 shares no factor with 300, so each round visits every folder once in a
            // scattered order: 0, 119, 238, 57 and so on. The 900 values therefore name 300
            // folders three times.
            const int folder = (i * 7919) % 300;
            values.add ("/Volumes/Disk/F" + juce::String (folder) + "/file" + juce::String (round) + ".wav");
        }
    QLSummaryTreeViewRootItem root (summaryList (values), '/', false);
    ASSERT_EQ (root.getNumSubItems(), 1);
    auto* disk = root.getSubItem (0);
    ASSERT_EQ (disk->getNumSubItems(), 300);
    for (int i = 0; i < 300; ++i)
    {
        auto* folder = static_cast<QLSummaryTreeViewItem*> (disk->getSubItem (i));
        EXPECT_EQ (folder->getText(), "/Volumes/Disk/F" + juce::String ((i * 7919) % 300));
        ASSERT_EQ (folder->getNumSubItems(), 3);
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (folder->getSubItem (round))->getShownText(), "file" + juce::String (round) + ".wav");
    }
}

TEST (QLSummaryTree, OpeningStopsEverywhereAtTheFirstItemWithTenChildren)
{
    juce::StringArray flat;
    for (int i = 0; i < 12; ++i)
        flat.add ("value " + juce::String (i));
    // Separator 0 splits nothing, so all twelve values sit directly under the root. The root
    // opens, but having ten or more children it is where opening ends.
    QLSummaryTreeViewRootItem flatRoot (summaryList (flat), 0, false);
    EXPECT_TRUE (flatRoot.isOpen());
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (flatRoot.getSubItem (i)->isOpen());

    juce::StringArray paths;
    for (int i = 0; i < 10; ++i)
        paths.add ("/Volumes/Big/f" + juce::String (i) + "/x.wav");
    paths.add ("/Volumes/Later/g/y.wav");
    // Opening goes to the root, then to "Big", and ends there, because "Big" has exactly ten
    // children. "Later" has only one, yet it stays closed: the stop holds for the whole tree and
    // not just for that branch.
    QLSummaryTreeViewRootItem tree (summaryList (paths), '/', false);
    auto* big = tree.getSubItem (0);
    auto* later = tree.getSubItem (1);
    EXPECT_TRUE (big->isOpen());
    EXPECT_FALSE (big->getSubItem (0)->isOpen());
    EXPECT_FALSE (later->isOpen());
}

TEST (QLSummaryView, SelectingAFolderReportsItsPathWithAWildcard)
{
    QLSummaryView view (summaryColours());
    view.setSize (300, 400);
    view.setFieldNames (summaryList ({ "Category", "Pathname" }), "Pathname");
    view.setSummaryValues (summaryList ({ "/Volumes/Disk/A/x.wav", "/Volumes/Disk/B/y.wav" }), '/', false);

    juce::StringArray chosen;
    view.valueChosen = [&] (const juce::String& field, const juce::String& value) { chosen.add (field + "=" + value); };

    auto* root = view.getRootItem();
    ASSERT_NE (root, nullptr);
    // The second argument deselects the other items. Dropping the folder when the file is selected
    // reports nothing, so exactly two choices arrive.
    root->findItemWithValue ("/Volumes/Disk/A/*")->setSelected (true, true);
    root->findItemWithValue ("/Volumes/Disk/B/y.wav")->setSelected (true, true);
    EXPECT_EQ (chosen.joinIntoString ("|"), "Pathname=/Volumes/Disk/A/*|Pathname=/Volumes/Disk/B/y.wav");
}

TEST (QLSummaryView, AnEmptyListKeepsTheTreeAndARebuiltFolderTreeKeepsItsOpenness)
{
    QLSummaryView view (summaryColours());
    view.setSize (300, 400);
    view.setSummaryValues (summaryList ({ "/Volumes/Disk/A/x.wav", "/Volumes/Disk/B/y.wav" }), '/', false);
    view.getRootItem()->findItemWithValue ("/Volumes/Disk/B/*")->setOpen (false);

    auto* before = view.getRootItem();
    // An empty list leaves the very same root in place, and with it the openness to carry over.
    view.setSummaryValues (summaryList ({}), '/', false);
    EXPECT_EQ (view.getRootItem(), before);

    // The new tree takes its openness from the old one: "B" stays closed although it has gained a
    // file, and "A" stays open.
    view.setSummaryValues (summaryList ({ "/Volumes/Disk/A/x.wav", "/Volumes/Disk/B/y.wav", "/Volumes/Disk/B/z.wav" }), '/', false);
    EXPECT_NE (view.getRootItem(), before);
    EXPECT_FALSE (view.getRootItem()->findItemWithValue ("/Volumes/Disk/B/*")->isOpen());
    EXPECT_TRUE (view.getRootItem()->findItemWithValue ("/Volumes/Disk/A/*")->isOpen());
}

TEST (QLSummaryView, SceneLookupIsHiddenWhileTheFieldIsScene)
{
    QLSummaryView view (summaryColours());
    juce::StringArray chosenFields;
    view.fieldChosen = [&] (const juce::String& field) { chosenFields.add (field); };
    view.setFieldNames (summaryList ({ "Category", "Scene", "_TrackColour" }), "Category");
    EXPECT_EQ (view.getFieldBox().getItemText (2), "TrackColour");
    EXPECT_EQ (view.getCurrentField(), "Category");
    EXPECT_TRUE (chosenFields.isEmpty());   // the initial selection does not notify

    // Ids count from 1 while item indexes count from 0, so id 2 is "Scene" and id 1 "Category".
    // The synchronous notification has the callback and the button updated before the next line
    // runs.
    view.getFieldBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (view.getSceneButton().isVisible());
    view.getFieldBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (view.getSceneButton().isVisible());
    EXPECT_EQ (chosenFields.joinIntoString ("|"), "Scene|Category");
    EXPECT_EQ (dynamic_cast<juce::Button&> (view.getSceneButton()).getTooltip(), "Scene Lookup");
}

TEST (QLSummaryView, ColoursFollowThePreferences)
{
    auto colours = summaryColours();
    QLSummaryView view (colours);
    EXPECT_EQ (view.getTreeView().findColour (juce::TreeView::backgroundColourId), juce::Colour (0xff333333));
    // ValueTree copies share their data, so this change made after construction has to reach the
    // view that holds the tree.
    colours.setProperty ("summaryTextColor", "ff102030", nullptr);
    EXPECT_EQ (view.getTreeView().findColour (0x1000281), juce::Colour (0xff102030));
}

TEST (QLSummaryView, ExportWritesTheValuesJoinedByCarriageReturns)
{
    qltest::TempFolder folder;
    QLSummaryView view (summaryColours());
    view.setSummaryValues (summaryList ({ "value1", juce::String::fromUTF8 ("v\xc3\xa9lue2"), "value3" }), 0, false);

    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    // A .csv name is chosen, but the export writes to .txt: the extension is replaced and list.csv
    // never appears.
    chooser.setAnswer ({ folder.child ("list.csv") });
    view.exportList();

    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Summary Export");
    EXPECT_EQ (chooser.requests()[0].patterns, "*.txt");
    EXPECT_FALSE (folder.child ("list.csv").exists());
    const auto expected = juce::String ("value1\rv") + juce::String::fromUTF8 ("\xc3\xa9") + "lue2\rvalue3";
    // Compared byte for byte: no byte order mark, a carriage return between values and none after
    // the last, 7 + 7 + 1 + 6 = 21 bytes.
    EXPECT_EQ (summaryFileBytes (folder.child ("list.txt")), juce::MemoryBlock (expected.toRawUTF8(), expected.getNumBytesAsUTF8()));
}

TEST (QLSummaryView, AForcedTxtNameThatExistsIsAskedForAgainAndKeptOnCancel)
{
    qltest::TempFolder folder;
    const auto existing = folder.child ("list.txt");
    existing.replaceWithText ("keep me");

    QLSummaryView view (summaryColours());
    view.setSummaryValues (summaryList ({ "a", "b" }), 0, false);

    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);
    // The chooser has only seen list.csv, so it cannot have warned about list.txt; the view has to
    // ask about that name itself.
    chooser.setAnswer ({ folder.child ("list.csv") });

    alerts.setAnswer (1);   // Cancel
    view.exportList();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("list.txt"));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    alerts.setAnswer (0);   // OK
    view.exportList();
    EXPECT_EQ (existing.loadFileAsString(), "a\rb");

    // The name the dialog itself warned about is not asked for again.
    alerts.clear();
    // Here the chosen name and the forced name are the same, so no box of the view's own comes up.
    chooser.setAnswer ({ existing });
    view.exportList();
    EXPECT_EQ (alerts.count(), 0);
}

TEST (QLSummaryView, AFailedExportIsReportedAndLeavesNothingBehind)
{
    qltest::TempFolder folder;
    QLSummaryView view (summaryColours());
    view.setSummaryValues (summaryList ({ "a" }), 0, false);

    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser (chooser);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);
    // The folder "missing" is never made, so the file cannot be opened for writing. One box has to
    // say so.
    chooser.setAnswer ({ folder.child ("missing/list.txt") });
    view.exportList();

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Summary Export");
    EXPECT_FALSE (folder.child ("missing/list.txt").exists());
}

TEST (QLSummaryView, SceneLookupListsTheScenesInNaturalOrderAndTheThirdChoosesTake10)
{
    qltest::prepareXServer();
    QLSummaryView view (summaryColours());
    view.setBounds (0, 0, 300, 200);
    view.addToDesktop (0);
    view.setVisible (true);
    view.setFieldNames (summaryList ({ "Category", "Scene" }), "Category");
    view.fieldValuesQuery = [] (const juce::String& field)
    {
        return field == "Scene" ? summaryList ({ "Take 10", "take 2", "Take 1" }) : QLSummaryView::SharedStrings();
    };
    juce::StringArray chosen;
    view.fieldValueChosen = [&] (const juce::String& field, const juce::String& value) { chosen.add (field + "=" + value); };

    EXPECT_EQ (view.getSceneButton().getName(), "Scene");
    juce::StringArray sorted;
    ASSERT_TRUE (view.getSceneLookupValues (sorted));
    // Numbers compare by value and letters without regard to case, so "take 2" comes between "Take
    // 1" and "Take 10".
    EXPECT_EQ (sorted, juce::StringArray ({ "Take 1", "take 2", "Take 10" }));

    juce::StringArray entries;
    const auto menu = QLSummaryView::createSceneMenu ("Scene", sorted);
    // Each entry is flattened to its id or "header", its state and its text. Ids are positions in
    // the sorted list counted from 1, which leaves 0 free for a dismissed menu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.add ((it.getItem().isSectionHeader ? juce::String ("header") : juce::String (it.getItem().itemID))
                     + (it.getItem().isEnabled ? " " : " disabled ") + it.getItem().text);
    EXPECT_EQ (entries, juce::StringArray ({ "header Scene Summary", "1 Take 1", "2 take 2", "3 Take 10" }));

    view.sceneChosen (sorted, 3);
    EXPECT_EQ (chosen, juce::StringArray ({ "Scene=Take 10" }));

    // Dismissing the shown menu answers 0, which chooses nothing; without the callback no
    // choice goes anywhere.
    view.showSceneLookup();
    EXPECT_TRUE (qltest::closePopupMenus());
    EXPECT_EQ (chosen.size(), 1);
    view.fieldValueChosen = {};
    // Calling an empty std::function throws, so the view has to test the callback before using it.
    view.sceneChosen (sorted, 1);
    EXPECT_EQ (chosen.size(), 1);
    view.removeFromDesktop();
}

TEST (QLSummaryView, SceneLookupShowsNoMenuWithoutTheExactFieldOrAList)
{
    qltest::prepareXServer();
    // provider tells whether a query is set at all, answers whether that query returns a list or
    // null.
    struct Case { std::initializer_list<const char*> names; bool provider; bool answers; const char* why; };
    const Case cases[] = {
        { { "Category", "Library" }, true,  true,  "no Scene field" },
        { { "Category", "scene" },   true,  true,  "only lower case" },
        { { "Scene" },               false, true,  "no provider" },
        { { "Scene" },               true,  false, "the provider has no list" },
    };

    for (const auto& c : cases)
    {
        QLSummaryView view (summaryColours());
        view.setBounds (0, 0, 300, 200);
        view.addToDesktop (0);
        view.setFieldNames (summaryList (c.names), "");
        if (c.provider)
            view.fieldValuesQuery = [answers = c.answers] (const juce::String&)
            {
                return answers ? summaryList ({ "Take 1" }) : QLSummaryView::SharedStrings();
            };

        juce::StringArray sorted;
        EXPECT_FALSE (view.getSceneLookupValues (sorted)) << c.why;
        view.showSceneLookup();
        // Gives true if it had a menu to close, so false shows that none was opened.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << c.why;
        view.removeFromDesktop();
    }

    // An empty list still gives the menu, with its header alone.
    QLSummaryView view (summaryColours());
    view.setFieldNames (summaryList ({ "Scene" }), "Scene");
    view.fieldValuesQuery = [] (const juce::String&) { return summaryList ({}); };
    // The old entry shows that the output list is cleared and not just added to.
    juce::StringArray sorted { "stale" };
    ASSERT_TRUE (view.getSceneLookupValues (sorted));
    EXPECT_TRUE (sorted.isEmpty());
    EXPECT_EQ (QLSummaryView::createSceneMenu ("Scene", sorted).getNumItems(), 1);
}

TEST (QLSummaryTree, RowsLightUnderTheMouseAndAMouseDownSelectsTheirItemAloneAndLeavesShowNoOpenBox)
{
    qltest::prepareXServer();
    QLSummaryView view (summaryColours());
    view.setBounds (0, 0, 300, 300);
    view.addToDesktop (0);
    view.setVisible (true);
    view.setSummaryValues (summaryList ({ "Doors", "Wind" }), 0, false);
    auto* root = view.getRootItem();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getUniqueName(), "/root");
    ASSERT_EQ (root->getNumSubItems(), 2);
    auto* doors = root->getSubItem (0);
    auto* wind = root->getSubItem (1);
    // A leaf must answer false, as the tree draws an open box for items that might have children.
    EXPECT_FALSE (doors->mightContainSubItems());

    auto& tree = view.getTreeView();
    // The row components may not exist yet when setSummaryValues() returns, so their creation is
    // waited for.
    ASSERT_TRUE (qltest::waitUntil ([&] { return tree.getItemComponent (wind) != nullptr; }));
    // The tree wraps each row component in a row of its own.
    auto* rowHolder = tree.getItemComponent (wind);
    ASSERT_NE (rowHolder, nullptr);
    ASSERT_EQ (rowHolder->getNumChildComponents(), 1);
    auto* windRow = dynamic_cast<QLHighlightComponent*> (rowHolder->getChildComponent (0));
    ASSERT_NE (windRow, nullptr);
    EXPECT_EQ (&windRow->getItem(), wind);
    EXPECT_FALSE (windRow->getWantsKeyboardFocus());

    // Paints the component into an image of its own, so an alpha of 0 means that the row has drawn
    // nothing at that pixel.
    auto shot = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), false); };
    EXPECT_EQ (shot (*windRow).getPixelAt (10, 5).getAlpha(), 0);

    const auto over = view.getLocalPoint (windRow, windRow->getLocalBounds().getCentre()).toFloat();
    auto* peer = view.getPeer();
    // Sends one event through the real window: without buttons it is a move or a release, with the
    // right button a press.
    auto mouse = [&] (juce::ModifierKeys mods)
    {
        // The X pointer goes there too: a component asks the system where the mouse is.
        juce::Desktop::setMousePosition (view.localPointToGlobal (over.toInt()));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, over, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    mouse ({});
    // The light is drawn as given (within the rounding of premultiplied pixels).
    const juce::Colour hover (QLHighlightComponent::hoverColour);
    // The light may come on only after further messages, so its alpha is polled before the colours
    // are compared.
    EXPECT_TRUE (qltest::waitUntil ([&] { return shot (*windRow).getPixelAt (10, 5).getAlpha() == hover.getAlpha(); }));
    const auto lit = shot (*windRow).getPixelAt (10, 5);
    EXPECT_EQ (lit.getAlpha(), hover.getAlpha());
    EXPECT_NEAR (lit.getRed(), hover.getRed(), 4);
    EXPECT_NEAR (lit.getGreen(), hover.getGreen(), 4);
    EXPECT_NEAR (lit.getBlue(), hover.getBlue(), 4);

    // "Doors" is selected first, so the press on "Wind" has to both select that row and clear the
    // other.
    doors->setSelected (true, true);
    mouse (juce::ModifierKeys::rightButtonModifier);
    mouse ({});
    EXPECT_TRUE (qltest::waitUntil ([&] { return wind->isSelected(); }));
    EXPECT_FALSE (doors->isSelected());
    EXPECT_TRUE (wind->isSelected());
    view.removeFromDesktop();
}
