#include "TagBrowserTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteValues.h"
#include "network/metrics/QLMetrics.h"
#include "tags/browser/FacetFilterHolder.h"
#include "tags/browser/MultiTagSuggest.h"
#include "tags/browser/QLMultiTagBrowserStandAlone.h"
#include "tags/browser/QLMultiTagBrowserWindow.h"
#include "tags/browser/QLMultiTagSuggestTreeViewItem.h"
#include "tags/browser/QLMultiTagsMainList.h"
#include "tags/browser/SideListBoxModel.h"
#include "tags/suggest/QLAutoSuggestItems.h"
#include "tags/multitags/QLMultiTagsDB.h"
#include "tags/suggest/SuggestCallout.h"
#include "widgets/components/indicators/QLProgressIndicator.h"

using namespace qltest;

namespace
{
juce::StringArray familyNames (const juce::Array<juce::var>& families)
{
    juce::StringArray names;
    for (auto& family : families)
        names.add (family["tag_type"].toString());
    return names;
}

}

/** A panel on the desktop over a recording provider, its family order Category, Mood. */
struct TagBrowserPanel : public ::testing::Test
{
    TagBrowserPanel()
    {
        QLMultiTagBrowserBase::processFamilyOrder().clear();
        recorder.initialTree = juce::var (juce::Array<juce::var> { familyObject ("Mood", { "Calm", "Dark" }),
                                                                   familyObject ("Category", { "Dogs", "Doors" }) });
        recorder.selectionTree = recorder.initialTree.clone();
        panel.setSize (700, 500);
        panel.addToDesktop (0);
        panel.setVisible (true);
    }

    ~TagBrowserPanel() override
    {
        recorder.release();
        panel.stopThread (-1);
        QLMultiTagBrowserBase::processFamilyOrder().clear();
    }

    bool loadEnds()
    {
        return waitUntil ([this] { return ! panel.isBusy() && ! panel.isThreadRunning(); });
    }

    RecordingProvider recorder;
    QLMultiTagBrowserStandAlone panel { juce::StringArray ({ "Category", "Mood" }) };
};

TEST (TagBrowserFamilies, ListedFamiliesKeepTheirOrderAndTheOthersMergeByCodePoint)
{
    const struct { juce::StringArray order, families; const char* expected; } cases[] = {
        { { "Mood", "Category" }, { "Tempo", "Category", "Mood" }, "Mood,Category,Tempo" },
        { { "Category", "Mood" }, { "Tempo", "Mood", "Category", "Key" }, "Category,Key,Mood,Tempo" },
        { {}, { "b", "B", "a" }, "B,a,b" },
        { { "Zed" }, { "Apple", "Zed", "Mango" }, "Apple,Mango,Zed" },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::var> families;
        for (auto& name : c.families)
            families.add (familyObject (name, { "x" }));
        QLMultiTagBrowserBase::sortFamilies (families, c.order);
        EXPECT_EQ (familyNames (families).joinIntoString (","), c.expected);
    }
}

TEST_F (TagBrowserPanel, ANullProviderLeavesNoChildrenAndAProviderBuildsTheLists)
{
    panel.setProvider (nullptr);
    EXPECT_EQ (panel.getNumChildComponents(), 0);

    recorder.count = 7;
    panel.setProvider (recorder.provider);
    ASSERT_NE (panel.getFamilyList(), nullptr);
    EXPECT_EQ (panel.getFamilyList()->getName(), "sidelb");
    EXPECT_EQ (panel.getFamilyList()->getRowHeight(), 22);
    EXPECT_EQ (panel.getTagList()->getListBox().getName(), "taglist");
    EXPECT_EQ (panel.getFamilyModel()->getFamilyName (0), "Category");
    EXPECT_EQ (panel.getFamilyList()->getSelectedRow(), 0);
    EXPECT_EQ (panel.getTagList()->getItems()[0]["tag_name"].toString(), "Dogs");
    EXPECT_EQ (panel.getCountLabel()->getText(), "7 Records");
    EXPECT_FALSE (panel.getProgressIndicator()->isVisible());
    EXPECT_EQ (panel.getRebuildButton()->getButtonText(), "Rebuild");
    EXPECT_EQ (panel.getRebuildButton()->getBounds(), juce::Rectangle<int> (590, 475, 90, 20));
    EXPECT_EQ (panel.getProgressIndicator()->getBounds(), juce::Rectangle<int> (665, 465, 30, 30));
    EXPECT_EQ (panel.getSearchButton()->getBounds(), juce::Rectangle<int> (100, 470, 190, 25));
}

TEST_F (TagBrowserPanel, ALoadDisablesTheListsAndShowsTheSpinnerUntilItEnds)
{
    panel.setProvider (recorder.provider);
    recorder.holdLoads = true;
    panel.addSelectedTag (tagObject ("Dogs", "Category"));

    EXPECT_FALSE (panel.getFamilyList()->isEnabled());
    EXPECT_FALSE (panel.getTagList()->isEnabled());
    EXPECT_TRUE (panel.getProgressIndicator()->isVisible());
    EXPECT_TRUE (panel.isBusy());
    ASSERT_TRUE (waitUntil ([this] { return recorder.numLoads() == 1; }));

    // While the worker rewrites the tree, suggestions answer void without asking.
    EXPECT_TRUE (panel.suggestFor ("dog").isVoid());
    EXPECT_TRUE (recorder.suggested.isEmpty());

    recorder.release();
    ASSERT_TRUE (loadEnds());
    EXPECT_TRUE (panel.getFamilyList()->isEnabled());
    EXPECT_TRUE (panel.getTagList()->isEnabled());
    EXPECT_FALSE (panel.getProgressIndicator()->isVisible());
    EXPECT_EQ (recorder.lastSelection.size(), 1);
    EXPECT_EQ (recorder.lastSelection[0]["tag_name"].toString(), "Dogs");

    // The same tag again (another object, same name and family) starts no load.
    panel.addSelectedTag (tagObject ("Dogs", "Category"));
    EXPECT_FALSE (panel.isBusy());
    EXPECT_FALSE (panel.isThreadRunning());
    EXPECT_TRUE (panel.getFamilyList()->isEnabled());
    EXPECT_EQ (recorder.numLoads(), 1);
    EXPECT_EQ (panel.getHolder()->getSelection().size(), 1);

    // Nothing carries the selection.
    EXPECT_EQ (panel.getCountLabel()->getText(), "0 Records");
}

TEST_F (TagBrowserPanel, TheSelectedFamilyIsKeptWhenItMovesAndAnEmptySelectionTakesRowZero)
{
    panel.setProvider (recorder.provider);
    panel.getFamilyList()->selectRow (1);
    EXPECT_EQ (panel.getTagList()->getItems()[0]["tag_name"].toString(), "Calm");

    recorder.selectionTree = juce::var (juce::Array<juce::var> { familyObject ("Mood", { "Dark" }), familyObject ("Animals", { "Cat" }),
                                                                 familyObject ("Category", { "Doors" }) });
    panel.addSelectedTag (tagObject ("Doors", "Category"));
    ASSERT_TRUE (loadEnds());
    EXPECT_EQ (panel.getFamilyModel()->getFamilyName (2), "Mood");
    EXPECT_EQ (panel.getFamilyList()->getSelectedRow(), 2);
    EXPECT_EQ (panel.getTagList()->getItems()[0]["tag_name"].toString(), "Dark");

    // Kept in place, the family is shown again with its new tags.
    recorder.selectionTree = juce::var (juce::Array<juce::var> { familyObject ("Mood", { "Grim" }), familyObject ("Animals", { "Cat" }),
                                                                 familyObject ("Category", { "Doors" }) });
    panel.clearSelection();
    ASSERT_TRUE (loadEnds());
    EXPECT_EQ (panel.getFamilyList()->getSelectedRow(), 2);
    EXPECT_EQ (panel.getTagList()->getItems()[0]["tag_name"].toString(), "Grim");

    panel.getFamilyList()->deselectAllRows();
    panel.refreshFamilies();
    EXPECT_EQ (panel.getFamilyList()->getSelectedRow(), 0);
    EXPECT_EQ (panel.getTagList()->getItems()[0]["tag_name"].toString(), "Cat");
}

TEST_F (TagBrowserPanel, SearchShowsTheRecordsLogsTheSearchAndClosesTheWindow)
{
    TempFolder folder;
    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride (folder.child ("metrics.sqlite"));

    QLMultiTagBrowserWindow window ("Tags", juce::Colours::grey, juce::DocumentWindow::closeButton);
    panel.removeFromDesktop();
    window.setContentNonOwned (&panel, true);

    auto loggedSearch = []
    {
        auto row = QLMetrics::getInstance()->getDatabase()->prepare ("SELECT `text`, `total`, `locked` FROM `log_searches`")->executeAndFetchRow();
        return row.empty() ? juce::String ("<none>")
                           : sqliteRowGetString (row, 0) + " " + sqliteRowGetString (row, 1) + " " + sqliteRowGetString (row, 2);
    };
    window.connection = window.closeRequested.connect ([this, &loggedSearch] { recorder.calls.add ("close after " + loggedSearch()); });

    recorder.ids.setBit (3);
    recorder.ids.setBit (8);
    panel.setProvider (recorder.provider);
    panel.addSelectedTag (tagObject ("Dog", "Animals"));
    ASSERT_TRUE (loadEnds());
    panel.addSelectedTag (tagObject ("Bark", "Sounds"));
    ASSERT_TRUE (loadEnds());

    panel.runSearch();
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "ids", "show 2 ordered", "close after [MultiTag=Dog,Bark] 2 0" }));

    // Without local tags the library searches for the selection itself.
    recorder.calls.clear();
    recorder.provider->hasLocalTags = false;
    panel.runSearch();
    EXPECT_EQ (recorder.calls[0], "searchTags 2");

    // Escape inside the window asks it to close; its close button only signals.
    recorder.calls.clear();
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    window.closeButtonPressed();
    EXPECT_EQ (recorder.calls.size(), 2);
    window.clearContentComponent();

    QLMetrics::deleteInstance();
    QLMetrics::setStoreFileOverride ({});
}

TEST_F (TagBrowserPanel, APillsRemoveButtonTakesItsTagOutAndReloads)
{
    panel.setProvider (recorder.provider);
    panel.addSelectedTag (tagObject ("Dogs", "Category"));
    ASSERT_TRUE (loadEnds());
    auto* pill = panel.getHolder()->getContent()->getPills()[0];
    ASSERT_NE (pill->getRemoveButton(), nullptr);

    pill->getRemoveButton()->triggerClick();
    ASSERT_TRUE (waitUntil ([this] { return recorder.numLoads() == 2 && ! panel.isBusy(); }));
    EXPECT_EQ (panel.getHolder()->getSelection().size(), 0);
    EXPECT_TRUE (panel.getHolder()->getContent()->getPills().isEmpty());
    EXPECT_EQ (recorder.lastSelection.size(), 0);
}

TEST_F (TagBrowserPanel, EscapeOutsideABrowserWindowIsNotConsumedAndRebuildNeedsItsCall)
{
    panel.setProvider (recorder.provider);
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    panel.rebuildClicked();
    EXPECT_EQ (recorder.calls, juce::StringArray ("rebuild"));

    recorder.provider->rebuild.clear();
    LogCapture log;
    panel.rebuildClicked();
    EXPECT_EQ (countAssertionLines (log), 1);
    EXPECT_EQ (recorder.calls.size(), 1);
}

TEST_F (TagBrowserPanel, ClickedTagsGoToTheFilterRowAsRootTags)
{
    juce::var handed;
    recorder.provider->tagClicked = [&handed] (const juce::var& message) { handed = message; };
    panel.setProvider (recorder.provider);

    panel.tagListClicked (tagObject ("Dogs", "Category"));
    EXPECT_EQ (handed["tag"]["tag_name"].toString(), "Dogs");
    EXPECT_EQ ((int) handed["tag"]["root"], 1);
}

TEST_F (TagBrowserPanel, TypingAsksForSuggestionsAfterThePauseWithOnlyTheLastText)
{
    recorder.suggestAnswer = juce::var (juce::Array<juce::var> { tagObject ("Bark", "Animals") });
    panel.setProvider (recorder.provider);
    auto* content = panel.getHolder()->getContent();
    auto& field = content->getTextField();
    ASSERT_NE (content->getSuggestList(), nullptr);

    // Two letters ask for nothing: no query waits for the pause to end.
    field.setText ("ba", true);
    EXPECT_FALSE (content->isSuggestionPending()) << "two letters started the pause";
    runMessageLoopFor (700);
    EXPECT_TRUE (recorder.suggested.isEmpty());

    // Each keystroke starts the pause again, so only the last text is asked for. (How long
    // after the keystroke the query comes is a figure of bench_tagsuggest.)
    field.setText ("bar", true);
    field.setText ("bark", true);
    ASSERT_TRUE (waitUntil ([content] { return content->isSuggestionPending(); }));
    EXPECT_TRUE (recorder.suggested.isEmpty()) << "asked before the pause";
    ASSERT_TRUE (waitUntil ([this] { return ! recorder.suggested.isEmpty(); }));
    runMessageLoopFor (700);
    EXPECT_EQ (recorder.suggested, juce::StringArray ("bark"));

    auto* callout = content->getSuggestList()->getCallout();
    EXPECT_EQ (callout->getParentComponent(), &panel);
    EXPECT_EQ (callout->getWidth(), 350);
    EXPECT_EQ (callout->getHeight(), 200);
    EXPECT_TRUE (callout->isVisible());
    ASSERT_NE (content->getSuggestList()->getRoot(), nullptr);
    ASSERT_EQ (content->getSuggestList()->getRoot()->getNumSubItems(), 1);

    // Any press in the window hides the list.
    content->getSuggestList()->mouseDown (mouseEventAt (panel, { 5.0f, 5.0f }));
    EXPECT_FALSE (callout->isVisible());

    // Escape cancels a pending query.
    field.setText ("barks", true);
    ASSERT_TRUE (waitUntil ([content] { return content->isSuggestionPending(); }));
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitUntil ([content] { return ! content->isSuggestionPending(); }));
    runMessageLoopFor (700);
    EXPECT_EQ (recorder.suggested.size(), 1);

    // An empty answer stays hidden.
    content->showSuggestions (juce::var (juce::Array<juce::var> {}));
    EXPECT_FALSE (callout->isVisible());
}

TEST_F (TagBrowserPanel, SuggestionsComeFromThePanelsOwnTreeOfFamilyObjects)
{
    TempFolder folder;
    QLMultiTagsDB store;
    store.open (folder.get(), "lib.sqlite");
    store.addTag ("Animals", "Bark", 1);
    store.addTag ("Animals", "Cat", 2);
    store.addTag ("Category", "Barn>Door", 3);
    store.saveTables();

    recorder.provider->loadTree = [&store] (juce::var& tree) { store.buildFacetTree (tree, {}, false); };
    recorder.provider->suggestTags = [] (const juce::var& tree, const juce::String& text) { return QLMultiTagsDB::findTagsByPrefix (tree, text); };
    panel.setProvider (recorder.provider);

    const auto found = panel.suggestFor ("bar");
    ASSERT_EQ (found.size(), 2);
    juce::StringArray names;
    for (auto& tag : *found.getArray())
        names.add (tag["tag_name"].toString() + " in " + tag["tag_type"].toString());
    EXPECT_TRUE (names.contains ("Bark in Animals")) << names.joinIntoString (";");
    EXPECT_TRUE (names.contains ("Barn in Category")) << names.joinIntoString (";");

    // A chosen suggestion adds its tag.
    panel.getHolder()->getContent()->showSuggestions (found);
    auto* root = panel.getHolder()->getContent()->getSuggestList()->getRoot();
    ASSERT_NE (root, nullptr);
    auto* first = dynamic_cast<QLMultiTagSuggestTreeViewItem*> (root->getSubItem (0));
    ASSERT_NE (first, nullptr);
    first->itemClicked (mouseEventAt (panel, {}));
    ASSERT_TRUE (waitUntil ([this] { return panel.getHolder()->getSelection().size() == 1; }));
}

TEST (TagSuggestionItems, AnItemReadsNameInFamilyWithTheJoinInLightGrey)
{
    QLMultiTagSuggestTreeViewItem item (tagObject ("Bark", "Animals"));
    const auto& text = item.getText();
    EXPECT_EQ (text.getText(), "Bark in Animals");
    ASSERT_EQ (text.getNumAttributes(), 3);
    EXPECT_EQ (text.getAttribute (0).colour.getARGB(), 0xff555555u);
    EXPECT_EQ (text.getAttribute (1).colour.getARGB(), 0xffd3d3d3u);
    EXPECT_EQ (text.getAttribute (2).colour.getARGB(), 0xff555555u);
    EXPECT_EQ (item.getItemHeight(), 20);
    EXPECT_TRUE (item.canBeSelected());
}

TEST (TagBrowserWindow, ShowsThePanelForALookWhenAsked)
{
    // For a look at the panel under Xvfb: QL_TAG_BROWSER_SHOW_MS keeps it on screen that long.
    const int showMs = juce::SystemStats::getEnvironmentVariable ("QL_TAG_BROWSER_SHOW_MS", "0").getIntValue();
    if (showMs <= 0)
        GTEST_SKIP() << "set QL_TAG_BROWSER_SHOW_MS to look at the panel";

    QLMultiTagBrowserBase::processFamilyOrder().clear();
    TempFolder folder;
    QLMultiTagsDB store;
    store.open (folder.get(), "look.sqlite");
    int id = 1;
    for (auto* key : { "Ambience>Room", "Ambience>Hall", "Ambience>Forest", "Animals>Dog", "Animals>Cat", "Doors", "Footsteps", "Rain", "Thunder", "Wind" })
        for (int i = 0; i < 3 + (id % 7); ++i)
            store.addTag ("Category", key, id++);
    for (auto* key : { "Calm", "Dark", "Tense", "Happy" })
        for (int i = 0; i < 5; ++i)
            store.addTag ("Mood", key, i * 3 + (int) juce::String (key).length());
    for (auto* key : { "Very Slow (41-60 bpm)", "Medium (76-110 bpm)", "Fast (111-130 bpm)" })
        store.addTag ("Tempo", key, id++);
    store.addTag ("Library", "Foley Essentials", 1);
    store.saveTables();

    auto provider = boost::make_shared<MultiTagDBProvider>();
    provider->hasLocalTags = true;
    provider->loadTree = [&store] (juce::var& tree) { store.buildFacetTree (tree, {}, false); };
    provider->loadTreeForSelection = [&store] (const juce::var& selection, juce::var& tree) { store.getFacetTree (selection, tree, false); };
    provider->countRecords = [&store] (const juce::var& selection) { return store.countMatches (selection); };
    provider->suggestTags = [] (const juce::var& tree, const juce::String& text) { return QLMultiTagsDB::findTagsByPrefix (tree, text); };

    QLMultiTagBrowserWindow window ("Tag Browser", juce::Colours::darkgrey, juce::DocumentWindow::closeButton);
    QLMultiTagBrowserStandAlone panel;
    panel.setSize (720, 520);
    window.setContentNonOwned (&panel, true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    panel.setProvider (provider);
    panel.addSelectedTag (panel.getTree()[0]["items"][0]);
    waitUntil ([&panel] { return ! panel.isBusy(); });
    panel.getFamilyList()->selectRow (0);
    auto* content = panel.getHolder()->getContent();
    content->getTextField().setText (juce::SystemStats::getEnvironmentVariable ("QL_TAG_BROWSER_TYPE", "amb"), true);
    runMessageLoopFor (showMs);
    window.clearContentComponent();
}
