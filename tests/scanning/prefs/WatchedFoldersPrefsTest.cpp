/*
 * Tests the watched-folders page and its rows, which edit the "subscribe" branch of the
 * application's extra preferences. The page and the tests share live ValueTree nodes: a change
 * made by a menu choice, a chooser or an undo can be read straight from the tree. Alerts and
 * folder choosers are replaced by recording presenters, so a test sets the answer before the
 * action and looks at the request afterwards. Each test starts and ends with an empty subscription
 * list.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "scanning/prefs/QLScanSubscriberRowComponent.h"
#include "scanning/prefs/QLScannerWatcherPrefs.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
struct WatchedFoldersPrefsTest : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    // The scope refers to the recorder declared before it. Members are destroyed in reverse order,
    // so the scope ends while its recorder still exists; the chooser pair below follows the same
    // rule.
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };

    WatchedFoldersPrefsTest()
    {
        qltest::prepareXServer();
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        // Starts from no entries, so the counts and indexes in the tests depend on their own
        // entries alone.
        subscriptions().removeAllChildren (nullptr);
    }

    ~WatchedFoldersPrefsTest() override
    {
        subscriptions().removeAllChildren (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    // The returned tree is a handle to shared data, so edits through it change the application's
    // preferences directly.
    juce::ValueTree subscriptions()  { return app->extraPrefs.getOrCreateChildWithName ("subscribe", nullptr); }

    // Returns a handle to the node in the list, not a copy, so a test sees later changes through
    // it. No undo manager is used, which keeps the set-up out of the undo history.
    juce::ValueTree entry (const juce::String& source, const juce::String& folder, bool valid)
    {
        juce::ValueTree item ("item");
        item.setProperty ("source", source, nullptr);
        item.setProperty ("folder", folder, nullptr);
        item.setProperty ("valid", valid, nullptr);
        subscriptions().appendChild (item, nullptr);
        return item;
    }

    // Turns a menu into text such as "2:B", the item's id and then its name, so ids and order are
    // compared together.
    static juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + ":" + it.getItem().text);
        return items.joinIntoString (",");
    }

    static std::function<std::shared_ptr<juce::StringArray>()> names (juce::StringArray list)
    {
        return [list] { return std::make_shared<juce::StringArray> (list); };
    }
};

TEST_F (WatchedFoldersPrefsTest, TheAddMenuOffersUnsubscribedDatabasesAndPutsTheNewEntryFirst)
{
    entry ("A", "/data/a", true);
    QLScannerWatcherPrefs page;
    page.databaseNamesProvider = names ({ "A", "B" });
    // A is subscribed and therefore missing, but B keeps id 2, its place in the full list counted
    // from 1. The ids are not renumbered after filtering.
    EXPECT_EQ (describe (page.buildDatabaseMenu()), "2:B");

    // 0 is what a JUCE menu returns when it is dismissed, so it must add nothing.
    page.addEntryForChoice (0);
    EXPECT_EQ (subscriptions().getNumChildren(), 1);
    page.addEntryForChoice (2);
    ASSERT_EQ (subscriptions().getNumChildren(), 2);
    const auto added = subscriptions().getChild (0);
    EXPECT_EQ (added.getType().toString(), "item");
    EXPECT_EQ (added["source"].toString(), "B");
    // "/" together with an unset valid flag marks an entry whose folder is still to be chosen.
    EXPECT_EQ (added["folder"].toString(), "/");
    EXPECT_FALSE ((bool) added["valid"]);

    // Every database subscribed: an empty menu, without complaint.
    qltest::LogCapture log;
    EXPECT_EQ (describe (page.buildDatabaseMenu()), "");
    EXPECT_FALSE (log.contains ("JUCE Assertion failure"));
}

TEST_F (WatchedFoldersPrefsTest, WithoutDatabaseNamesTheMenuIsEmptyAndAsserted)
{
    QLScannerWatcherPrefs page;
    // Three ways of having no names: no function at all, a function that returns null and an empty
    // list. The first must be caught before the call, since calling an empty std::function throws.
    for (auto provider : { std::function<std::shared_ptr<juce::StringArray>()> {},
                           std::function<std::shared_ptr<juce::StringArray>()> ([] { return std::shared_ptr<juce::StringArray>(); }),
                           names ({}) })
    {
        page.databaseNamesProvider = provider;
        // A new capture for each round, so that an assertion from one provider cannot pass for the
        // next.
        qltest::LogCapture log;
        EXPECT_EQ (describe (page.buildDatabaseMenu()), "");
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
}

TEST_F (WatchedFoldersPrefsTest, EntriesThatNeverGotAFolderAreGoneWhenThePageIsBuiltAgain)
{
    entry ("A", "/data/a", true);
    // The two unfinished entries stand side by side on purpose: a loop that steps forward while
    // removing by index would skip the second.
    entry ("B", "/", false);
    entry ("C", "/", false);
    entry ("D", "/data/d", true);

    QLScannerWatcherPrefs page;
    ASSERT_EQ (subscriptions().getNumChildren(), 2);
    EXPECT_EQ (subscriptions().getChild (0)["source"].toString(), "A");
    EXPECT_EQ (subscriptions().getChild (1)["source"].toString(), "D");
}

TEST_F (WatchedFoldersPrefsTest, PickingAFolderMakesTheEntryValidThenSetsItsFolderUndoably)
{
    auto item = entry ("A", "/", false);
    juce::UndoManager undo;
    QLScanSubscriberRowComponent row (item, &undo);
    EXPECT_EQ (row.getSourceLabel().getText(), "A");

    // A cancelled chooser changes nothing.
    row.pickFolder();
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.requests()[0].title, "Choose where the folder now exists");
    EXPECT_EQ (chooser.requests()[0].mode, QLChooserRequest::Mode::openFolders);
    EXPECT_FALSE ((bool) item["valid"]);

    // Records the names of the changed properties, since the order in which they are set matters
    // here and the final values would not show it.
    juce::StringArray order;
    struct Order : juce::ValueTree::Listener
    {
        juce::StringArray& order;
        explicit Order (juce::StringArray& o) : order (o) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { order.add (property.toString()); }
    } listener (order);
    item.addListener (&listener);

    chooser.setAnswer ({ support.get() });
    row.pickFolder();
    // Checked before the undo below, which changes the same properties and would add to the list.
    EXPECT_EQ (order.joinIntoString (","), "valid,folder");
    EXPECT_TRUE ((bool) item["valid"]);
    EXPECT_EQ (item["folder"].toString(), support.get().getFullPathName());
    EXPECT_EQ (row.getFolderLabel().getText(), support.get().getFullPathName());

    // One undo takes back both properties, so the two changes must lie in the same transaction.
    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE ((bool) item["valid"]);
    EXPECT_EQ (item["folder"].toString(), "/");
    // The listener is a local object and must be detached from the tree before it goes out of
    // scope.
    item.removeListener (&listener);
}

TEST_F (WatchedFoldersPrefsTest, ARowsControlsStartFiveFromItsLeftEdge)
{
    auto item = entry ("A", "/", false);
    // A row also works without an undo manager.
    QLScanSubscriberRowComponent row (item, nullptr);
    row.setSize (400, 20);
    EXPECT_EQ (row.getSourceLabel().getBounds(), juce::Rectangle<int> (5, 0, 150, 20));
    // The label for the source ends at 5 + 150 = 155, and a gap of 5 puts the folder label at 160.
    EXPECT_EQ (row.getFolderLabel().getX(), 5 + 150 + 5);
    EXPECT_EQ (row.getDeleteButton().getRight(), 400 - 5);   // its own right margin
}

TEST_F (WatchedFoldersPrefsTest, RemovingAnEntryAsksFirstAndCanBeUndone)
{
    auto item = entry ("A", "/data/a", true);
    juce::UndoManager undo;
    QLScanSubscriberRowComponent row (item, &undo);

    // Answers are button indexes. With Cancel the question is still asked, but the entry stays.
    alerts.setAnswer (1);   // Cancel
    row.removeEntry();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Remove this entry");
    EXPECT_EQ (alerts.alerts()[0].text, "Are you sure you want to remove this entry?");
    EXPECT_EQ (subscriptions().getNumChildren(), 1);

    alerts.setAnswer (0);   // OK
    row.removeEntry();
    EXPECT_EQ (subscriptions().getNumChildren(), 0);
    // The removed node comes back into the list, so the removal has to go through the row's undo
    // manager.
    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (subscriptions().getNumChildren(), 1);
}

TEST_F (WatchedFoldersPrefsTest, ThePageIsItsLayoutPlusFiftyHighAndListsTheRows)
{
    entry ("Effects", "/data/effects", true);
    entry ("Music", "/data/music", true);
    QLScannerWatcherPrefs page;
    page.setSize (700, 100);
    // Help text 100, the title row 25 and the list's base 200.
    EXPECT_EQ (page.getHeight(), 100 + 25 + 200 + 50);
    // The rows may reach the tree view after the constructor has returned, so the test waits for
    // them instead of counting at once.
    EXPECT_TRUE (qltest::waitUntil ([&] { return page.getTreeView().getNumRowsInTree() == 2; }));

    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (200, 2), juce::Colour (0xff5b5b5e));
    // The lower sample lies two pixels above the bottom edge. Its colour differs from the one at
    // the top, so the page is seen to paint over its full height.
    EXPECT_EQ (image.getPixelAt (200, page.getHeight() - 2), juce::Colour (0xff323030));

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("QL_RENDER_DIR", {}); out.isNotEmpty())
    {
        juce::File file (juce::File (out).getChildFile ("watched.png"));
        // Removed first because FileOutputStream would write behind an older picture's data.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

} // namespace
