/*
 * Exercises the facet panel without a real filter row or library: its callbacks hand back fixed
 * data and record what was asked and applied. Column choices, the row's pills and the selection
 * tree feed buildLinkedRequest, whose result goes to facetValues when a column is filled. Applying
 * a choice sends a whole new filter list to applyFilterList, and the fixture stores it as the
 * row's new content. Most checks compare JSON texts, and animations are stepped by hand, so
 * heights can be read at once.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "search/filters/QLTimeSearch.h"
#include "search/facets/CalloutChoiceComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/facets/QLRDBFiltering.h"
#include "search/summary/QLSummaryTreeViewItem.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"
#include "waveform/animation/QLYogaAnimator.h"
#include "widgets/buttons/QLInterfaceButton.h"

#include <boost/make_shared.hpp>

namespace
{
    juce::var facetJson (const char* text)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (text));
    }

    // Writes everything on one line. Properties keep the order in which they were set, so two
    // equal texts also mean the same property order.
    juce::String facetText (const juce::var& value)
    {
        return juce::JSON::toString (value, true);
    }

    // The panel with its owner's callbacks replaced by recorders: the filter row is a plain list
    // that applyFilterList replaces, as the main content's restore does.
    struct FacetPanel : public ::testing::Test
    {
        FacetPanel()
        {
            // The override comes before getInstance(), so an application created here uses the
            // temporary folder.
            QLApplication::setSupportFolderOverride (folder.child ("support"));
            app = QLApplication::getInstance();

            panel = std::make_unique<QLRDBFilterHolder>();
            panel->currentFilters = [this] { return filters; };
            panel->currentRequest = [this] { return rowRequest; };
            panel->searchText = [this] { return text; };
            panel->facetValues = [this] (const juce::String& field, const juce::var& request)
            {
                asked.add (field + " " + facetText (request));
                return answer;
            };
            panel->applyFilterList = [this] (const juce::var& list)
            {
                // Recorded before the panel is cleared, so the text shows the list exactly as it
                // was handed over.
                applied.add (facetText (list));
                panel->getSelectionTree().setProperty ("searching", true, nullptr);
                panel->clearAllFilters();
                filters = list;
                panel->getSelectionTree().removeProperty ("searching", nullptr);
            };
            panel->setSize (300, 600);
            panel->setAvailableFields (boost::make_shared<juce::StringArray> (
                juce::StringArray { "Category", "Pathname", "Library", "CategoryFull", "Keywords" }));
            // Drops anything asked during setup, so a test sees its own queries alone.
            asked.clear();
        }

        ~FacetPanel() override
        {
            // The panel goes while the application still exists, and the folder override is lifted
            // last.
            panel.reset();
            app = nullptr;
            QLApplication::setSupportFolderOverride ({});
        }

        QLRDBFiltering& column (int i)  { return *panel->getColumn (i); }

        // Picks a field as the user would. It must be among the column's current choices, which
        // leave out fields held by other columns; a failed check ends this helper but not the
        // calling test.
        void chooseField (int columnIndex, const juce::String& field)
        {
            auto& c = column (columnIndex);
            const int index = c.getFieldChoices()->indexOf (field);
            ASSERT_GE (index, 0) << field;
            // Combo box ids start at 1, since JUCE keeps 0 for no selection. The synchronous
            // notification means the field has changed when this returns.
            c.getFieldChooser().setSelectedId (index + 1, juce::sendNotificationSync);
        }

        void finishAnimations()
        {
            // One large step takes the running animations to their end.
            QLAnimatableJuggler<QLYogaAnimator>::getInstance()->step (1.0);
        }

        // A column may have no list of choices, which counts as an empty one here.
        static juce::StringArray choicesOf (QLRDBFiltering& c)
        {
            return c.getFieldChoices() != nullptr ? *c.getFieldChoices() : juce::StringArray();
        }

        qltest::TempFolder folder;
        QLApplication::Ptr app;
        std::unique_ptr<QLRDBFilterHolder> panel;
        // Starts as an empty array and not as a void value, like a row that has no pills.
        juce::var filters { juce::Array<juce::var>() };
        juce::var rowRequest;
        juce::String text;
        // What the next query returns. A null pointer stands for a query that gave no answer,
        // which is different from an empty list.
        QLRDBFilterHolder::SharedStrings answer = boost::make_shared<juce::StringArray> (juce::StringArray { "A", "B" });
        // An entry in asked is the field name, a space and the request's JSON.
        juce::StringArray asked, applied;
    };

TEST_F (FacetPanel, AColumnsChoiceNarrowsTheOtherColumnsButNotItself)
{
    EXPECT_EQ (column (0).getField(), "Category");
    EXPECT_EQ (column (2).getField(), "Library");
    // Passing false stores the choice without applying it, so the row's list stays empty and the
    // request below comes from the column alone.
    column (0).setValue (facetJson ("[\"AMBIENCE\"]"), false);

    panel->fetchColumnValues (&column (2));
    panel->fetchColumnValues (&column (0));
    // Library is narrowed by the Category choice. Category leaves its own choice out, and with
    // nothing else to ask for its request is null.
    EXPECT_EQ (asked.joinIntoString ("\n"),
               "Library {\"facets\": [{\"facet\": \"Category\", \"value\": \"AMBIENCE\"}]}\n"
               "Category null");
}

TEST_F (FacetPanel, SideFilterPillsAreLeftOutForTheirOwnColumnOnly)
{
    struct Case { const char* pill; bool forCategory, forLibrary; };
    // A pill without the sidefilter property counts as a side filter, just like one set to true.
    // Only an explicit false makes it narrow its own column too, and a deleted pill narrows
    // neither.
    const Case cases[] = {
        { R"({"facet": "Category", "value": "DOORS"})", false, true },
        { R"({"facet": "Category", "value": "DOORS", "sidefilter": true})", false, true },
        { R"({"facet": "Category", "value": "DOORS", "sidefilter": false})", true, true },
        { R"({"facet": "Category", "value": "DOORS", "sidefilter": false, "deleted": true})", false, false },
        { R"({"facet": "Category", "value": "DOORS", "deleted": true})", false, false },
    };
    for (const auto& c : cases)
    {
        filters = juce::Array<juce::var> { facetJson (c.pill) };
        EXPECT_EQ (facetText (panel->buildLinkedRequest (&column (0))).contains ("DOORS"), c.forCategory) << c.pill;
        EXPECT_EQ (facetText (panel->buildLinkedRequest (&column (2))).contains ("DOORS"), c.forLibrary) << c.pill;
    }
}

TEST_F (FacetPanel, ApplyingAChoiceRebuildsTheListFromFacetsTermsAndDurationOnly)
{
    text = "rain";
    // The last five entries are of kinds that the rebuilt list must drop.
    filters = facetJson (R"([{"term": "rain"}, {"dur": {"labl": "<=30"}}, {"facet": "Library", "value": "Nature", "sidefilter": false},
                             {"list": "Mine"}, {"faves": true}, {"tag": "t"}, {"excludeartwork": true}, {"vector": {"umid": "00"}}])");

    column (0).setValue (facetJson ("[\"AMBIENCE\"]"), true);

    ASSERT_EQ (applied.size(), 1);
    // The new choice comes first, then the other facet, the term and the duration. Parsing and
    // printing the expected text removes its line break and spacing from the comparison.
    EXPECT_EQ (applied[0], facetText (facetJson (R"([{"facet": "Category", "value": "AMBIENCE"},
        {"facet": "Library", "value": "Nature", "sidefilter": false}, {"term": "rain"}, {"dur": {"labl": "<=30"}}])")));
    EXPECT_FALSE (panel->getColumnValue (&column (0)).isArray());   // the owner cleared the choice
}

TEST_F (FacetPanel, TermPillsReachTheRequestOnlyWithSearchTextAndNoSelections)
{
    filters = facetJson (R"([{"term": "rain"}])");
    struct Case { const char* text; bool selection; bool terms; };
    // Search text alone lets the term through; an empty text or a selection in the tree keeps it
    // out.
    const Case cases[] = { { "rain", false, true }, { "", false, false }, { "rain", true, false } };
    for (const auto& c : cases)
    {
        text = c.text;
        // Removes the selection of the case before, so the cases do not depend on their order.
        panel->getSelectionTree().removeAllChildren (nullptr);
        if (c.selection)
            panel->getSelectionTree().appendChild (juce::ValueTree ("item", { { "field", "Library" }, { "value", "Nature" } }), nullptr);
        // A null column means that no column's own filters are left out.
        EXPECT_EQ (panel->buildLinkedRequest (nullptr).hasProperty ("terms"), c.terms) << c.text << c.selection;
    }
}

TEST_F (FacetPanel, ChoosingATreeParentChoosesEverythingBelowIt)
{
    chooseField (0, "CategoryFull");
    // Values of this field split at the dash, so the two AMBIENCE values get a common parent with
    // the value "AMBIENCE*". Choosing it gives one filter with the star, not one for each child.
    answer = boost::make_shared<juce::StringArray> (juce::StringArray { "AMBIENCE-BIRDS", "AMBIENCE-CITY", "DOORS" });
    column (0).toggleDisclosure();
    auto* root = column (0).getValueList().getRootItem();
    ASSERT_NE (root, nullptr);
    root->findItemWithValue ("AMBIENCE*")->setSelected (true, true);
    ASSERT_EQ (applied.size(), 1);
    EXPECT_EQ (applied[0], R"([{"facet": "CategoryFull", "value": "AMBIENCE*"}])");

    chooseField (1, "Pathname");
    answer = boost::make_shared<juce::StringArray> (juce::StringArray { "/Volumes/Disk/A/x.wav", "/Volumes/Disk/B/y.wav" });
    column (1).toggleDisclosure();
    root = column (1).getValueList().getRootItem();
    // Both paths begin with /Volumes/Disk, which becomes a single top item instead of one level
    // for each folder.
    ASSERT_EQ (root->getNumSubItems(), 1);
    EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (root->getSubItem (0))->getText(), "/Volumes/Disk");
    root->findItemWithValue ("/Volumes/Disk/A/*")->setSelected (true, true);
    ASSERT_EQ (applied.size(), 2);
    EXPECT_TRUE (applied[1].contains (R"({"facet": "Pathname", "value": "/Volumes/Disk/A/*"})"));
}

TEST_F (FacetPanel, AValueListIsBuiltByItsFieldsSeparatorOrSortedNaturally)
{
    struct Case { const char* field; juce::StringArray values; const char* firstTopValue; int topItems; };
    const Case cases[] = {
        { "Keywords", { "take 10", "take 9", "Alpha" }, "Alpha", 3 },
        { "CategoryFull", { "B-1", "A-1", "B-2" }, "B*", 2 },
    };
    for (const auto& c : cases)
    {
        auto values = boost::make_shared<juce::StringArray> (c.values);
        column (0).setValues (values, c.field);
        auto* root = column (0).getValueList().getRootItem();
        EXPECT_EQ (root->getNumSubItems(), c.topItems) << c.field;
        EXPECT_EQ (static_cast<QLSummaryTreeViewItem*> (root->getSubItem (0))->getValue(), c.firstTopValue) << c.field;
    }
    auto natural = boost::make_shared<juce::StringArray> (juce::StringArray { "take 10", "take 9" });
    column (0).setValues (natural, "Keywords");
    // The sort works on the caller's own array. Natural order puts 9 before 10, where plain text
    // order would put 10 first.
    EXPECT_EQ (natural->joinIntoString ("|"), "take 9|take 10");
}

TEST_F (FacetPanel, AChosenFieldLeavesTheOtherColumnsChoosersAndAFieldChangeClearsTheChoice)
{
    // Category is held by column 0 and Pathname by column 1, so the other columns do not offer
    // them.
    EXPECT_FALSE (choicesOf (column (1)).contains ("Category"));
    EXPECT_FALSE (choicesOf (column (2)).contains ("Pathname"));

    column (0).setValue (facetJson ("[\"AMBIENCE\"]"), false);
    EXPECT_FALSE (choicesOf (column (1)).contains ("Category"));
    EXPECT_FALSE (choicesOf (column (2)).contains ("Category"));
    EXPECT_TRUE (column (0).getClearButton().isVisible());
    EXPECT_EQ (column (0).getValueLabel().getText(), "AMBIENCE");

    chooseField (0, "Keywords");
    EXPECT_EQ (column (0).getField(), "Keywords");
    EXPECT_FALSE (panel->getColumnValue (&column (0)).isArray());
    EXPECT_EQ (column (0).getValueLabel().getText(), "");
    EXPECT_FALSE (choicesOf (column (1)).contains ("Keywords"));
    // Column 0 has moved on to Keywords, which makes Category free for the others again.
    EXPECT_TRUE (choicesOf (column (1)).contains ("Category"));
}

TEST_F (FacetPanel, OneColumnIsOpenAtATime)
{
    panel->resized();
    column (0).toggleDisclosure();
    finishAnimations();
    EXPECT_EQ (column (0).getHeight(), 445);   // 600 - 25 - 2 * 50 - 10 - 20

    column (1).toggleDisclosure();
    finishAnimations();
    EXPECT_EQ (column (0).getHeight(), 50);
    EXPECT_FALSE (column (0).getDisclosureButton().getToggleState());
    EXPECT_EQ (column (1).getHeight(), 445);

    panel->setSize (300, 700);   // an open column follows the panel's height
    // The extra 100 of panel height all goes to the open column.
    EXPECT_EQ (column (1).getHeight(), 545);

    column (1).toggleDisclosure();
    finishAnimations();
    EXPECT_EQ (column (1).getHeight(), 50);
}

TEST_F (FacetPanel, ARefreshQueriesTheOpenColumnOnly)
{
    column (1).toggleDisclosure();
    finishAnimations();
    // Opening the column asked for its values already, and that query must not be counted.
    asked.clear();
    panel->refreshNow();
    ASSERT_EQ (asked.size(), 1);
    EXPECT_TRUE (asked[0].startsWith ("Pathname"));

    panel->collapseAll();
    finishAnimations();
    panel->refreshNow();
    // With all columns closed the second refresh asks nothing, so the count stays at 1.
    EXPECT_EQ (asked.size(), 1);
}

TEST_F (FacetPanel, AQueryThatReturnsNothingLeavesTheColumnClosedAndAsItWas)
{
    // Remembers the item itself, because a list rebuilt with the same content would have a new
    // root.
    auto* rootBefore = column (0).getValueList().getRootItem();
    answer = nullptr;
    column (0).toggleDisclosure();
    finishAnimations();
    EXPECT_EQ (column (0).getHeight(), 50);
    EXPECT_FALSE (column (0).getDisclosureButton().getToggleState());
    EXPECT_EQ (column (0).getValueList().getRootItem(), rootBefore);
}

TEST_F (FacetPanel, ClearAllLeavesOnlyPillsThatAreNotTheColumnsSideFilters)
{
    text = "rain";
    filters = facetJson (R"([{"facet": "Category", "value": "DOORS"}, {"term": "rain"}])");
    int requested = 0;
    panel->clearAllRequested.connect ([&] { ++requested; });

    panel->clearAll();
    EXPECT_EQ (requested, 1);
    ASSERT_EQ (applied.size(), 1);
    // The Category pill has no sidefilter property and column 0 shows that field, so it goes; the
    // search term belongs to no column and stays.
    EXPECT_EQ (applied[0], R"([{"term": "rain"}])");
}

TEST_F (FacetPanel, OfferedFiltersAreTakenOnlyWhenTheyAreAColumnsSideFilter)
{
    qltest::LogCapture log;
    struct Case { const char* filter; bool taken; bool marked; };
    // A filter is taken when its facet is the field of a shown column and sidefilter is not false.
    // Keywords is available but no column shows it, so that pill is refused, as are filters
    // without a facet.
    const Case cases[] = {
        { R"({"facet": "Category", "value": "DOORS"})", true, true },
        { R"({"facet": "Category", "value": "DOORS", "sidefilter": false})", false, false },
        { R"({"facet": "Keywords", "value": "DOORS"})", false, false },
        { R"({"facet": "", "value": "DOORS"})", false, false },
        { R"({"dur": {"labl": "<=3"}})", false, false },
        { R"({"artwork": "x"})", false, false },
        { R"({"term": "rain"})", false, false },
        { R"("not an object")", false, false },
    };
    for (const auto& c : cases)
    {
        const auto filter = facetJson (c.filter);
        filters = juce::Array<juce::var> { filter };
        EXPECT_EQ (panel->offerFilterRemoval (filter), c.taken) << c.filter;
        // Copies of a var share one object, so the mark that the panel sets can be read through
        // this one. For the plain string the lookup falls back to false.
        EXPECT_EQ ((bool) filter.getProperty ("deleted", false), c.marked) << c.filter;
    }
    EXPECT_TRUE (log.contains ("QLRDBFilterHolder.cpp"));   // the empty facet name
}

TEST_F (FacetPanel, SelectionsStandInForTheColumnChoices)
{
    rowRequest = facetJson (R"({"terms": [{"term": "rain"}], "facets": [{"facet": "Keywords", "value": "old"}]})");
    panel->addSelection ("Library", "Nature");
    // A second value for the same field replaces the first, so the tree still has one child.
    panel->addSelection ("Library", "Town");
    EXPECT_EQ (panel->getSelectionTree().getNumChildren(), 1);

    panel->fetchColumnValues (&column (0));
    // The selections replace the facets of the row's request, so "Keywords" is gone, while its
    // terms are kept.
    EXPECT_EQ (asked.joinIntoString ("\n"),
               R"(Category {"terms": [{"term": "rain"}], "facets": [{"facet": "Library", "value": "Town"}]})");
    // The panel must change a copy, because the request it was given still belongs to the row.
    EXPECT_EQ (facetText (rowRequest), R"({"terms": [{"term": "rain"}], "facets": [{"facet": "Keywords", "value": "old"}]})");

    column (2).setValue (facetJson ("[\"Nature\"]"), false);   // a choice in that field replaces the selection
    EXPECT_EQ (panel->getSelectionTree().getNumChildren(), 0);
}

TEST_F (FacetPanel, ColumnFieldsAreStoredAndRestoredForScreensets)
{
    EXPECT_EQ (panel->getPanelFields().joinIntoString ("|"), "Category|Pathname|Library");
    panel->setPanelFields ({ "Keywords", "CategoryFull" });
    // Two fields are given for three columns, so the third keeps Library. The wait allows for a
    // change that does not take effect at once.
    EXPECT_TRUE (qltest::waitUntil ([&] { return panel->getPanelFields().joinIntoString ("|") == "Keywords|CategoryFull|Library"; }))
        << panel->getPanelFields().joinIntoString ("|");
}

TEST (FacetPanelCallbacks, UnsetCallbacksAreLoggedAndDoNothing)
{
    qltest::TempFolder folder;
    QLApplication::setSupportFolderOverride (folder.child ("support"));
    {
        qltest::LogCapture log;
        QLRDBFilterHolder panel;
        panel.setSize (300, 600);
        panel.setAvailableFields (boost::make_shared<juce::StringArray> (juce::StringArray { "Category", "Library", "Pathname" }));
        panel.getSelectionTree().appendChild (juce::ValueTree ("item", { { "field", "Library" }, { "value", "x" } }), nullptr);

        panel.getColumn (0)->toggleDisclosure();   // the button checks facetValues itself
        EXPECT_EQ (panel.fetchColumnValues (panel.getColumn (0)), nullptr);
        panel.getColumn (0)->setValue (juce::var (juce::Array<juce::var> { "A" }), true);
        panel.clearAll();
        panel.takeTimeSearch (facetJson (R"({"dur": {"labl": "<=3"}})"));
        EXPECT_TRUE (log.contains ("JUCE Assertion failure in QLRDBFilterHolder.cpp"));

        // Nobody can rebuild the row without its owner, so the row must remove the pill itself.
        const auto pill = facetJson (R"({"facet": "Category", "value": "DOORS"})");
        EXPECT_FALSE (panel.offerFilterRemoval (pill));

        panel.getSelectionTree().appendChild (juce::ValueTree ("item", { { "field", "Library" }, { "value", "x" } }), nullptr);
        panel.facetValues = [] (const juce::String&, const juce::var& request)
        {
            // Without a row to ask, the request is built from the selections alone.
            EXPECT_EQ (facetText (request), R"({"facets": [{"facet": "Library", "value": "x"}]})");
            return boost::make_shared<juce::StringArray>();
        };
        // The empty list still counts as an answer, so the result is not null.
        EXPECT_NE (panel.fetchColumnValues (panel.getColumn (0)), nullptr);   // without currentRequest
    }
    QLApplication::setSupportFolderOverride ({});
}

    // Looks among the panel's direct children and gives null when none has this name.
    QLInterfaceButton* facetPanelButton (QLRDBFilterHolder& panel, const juce::String& name)
    {
        for (auto* child : panel.getChildren())
            if (auto* button = dynamic_cast<QLInterfaceButton*> (child); button != nullptr && button->getName() == name)
                return button;
        return nullptr;
    }

    // An open editor sits in a callout box on the desktop, not inside the panel. Null means that
    // none is open, which the test below also uses to see it close.
    QLTimeSearch* facetOpenTimeSearch()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                for (auto* inner : box->getChildren())
                    if (auto* editor = dynamic_cast<QLTimeSearch*> (inner))
                        return editor;
        return nullptr;
    }

TEST_F (FacetPanel, ClearAllAnnouncesFirstThenResetsAndThenRebuildsTheFilters)
{
    panel->setColumnValue (&column (0), facetJson (R"(["DOORS"])"), false);
    filters = facetJson (R"([{"facet": "Category", "value": "DOORS"}, {"term": "rain"}])");
    text = "rain";

    juce::StringArray order;
    panel->clearAllRequested.connect ([&]
    {
        // The column's choice tells whether the reset has happened: it is still set when the
        // signal comes first and void afterwards.
        order.add (panel->getColumnValue (&column (0)).isVoid() ? "announced after the reset" : "announced");
        order.add (juce::String (applied.size()) + " rebuilt");
    });

    auto* button = facetPanelButton (*panel, "clearall");
    ASSERT_NE (button, nullptr);
    // Calls the button's handler directly, so no window or mouse is needed.
    button->clicked (false);

    EXPECT_EQ (order, juce::StringArray ("announced", "0 rebuilt"));
    EXPECT_TRUE (panel->getColumnValue (&column (0)).isVoid());
    ASSERT_EQ (applied.size(), 1);
    EXPECT_EQ (applied[0], R"([{"term": "rain"}])");
}

TEST_F (FacetPanel, TheTimeSearchReplacesTheDurationOnlyWhenAcceptedAndAlwaysCloses)
{
    qltest::prepareXServer();
    int taken = 0;
    panel->timeSearchDone = [&taken] (const juce::var&) { ++taken; };
    auto* button = facetPanelButton (*panel, "timesearch");
    ASSERT_NE (button, nullptr);

    // The count adds up over both rounds: 0 after the refused one, then 1 after the accepted one.
    for (bool accepted : { false, true })
    {
        button->clicked (false);
        auto* editor = facetOpenTimeSearch();
        ASSERT_NE (editor, nullptr);
        editor->finished (accepted);
        EXPECT_EQ (taken, accepted ? 1 : 0);
        // The box may close a little later. The next round must not start before that, or it could
        // find the old editor.
        ASSERT_TRUE (qltest::waitUntil ([] { return facetOpenTimeSearch() == nullptr; })) << accepted;
    }
}

// In a panel as narrow as the main window's default side column the title stops short of the
// clear-all button instead of running under it.
TEST_F (FacetPanel, TheTitleStopsBeforeTheClearAllButtonInANarrowPanel)
{
    for (int width : { 180, 300 })
    {
        panel->setSize (width, 400);
        const auto picture = panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f);
        int titleInk = 0, inkUnderButton = 0;
        // Reads a band across the title's height and counts bright pixels as ink. At a width of
        // 180, x from 28 to 152 counts as title and from 153 to 173 as the button's place.
        for (int y = 6; y < 24; ++y)
            for (int x = 28; x < width - 6; ++x)
                if (picture.getPixelAt (x, y).getBrightness() > 0.5f)
                    ++(x >= width - 27 ? inkUnderButton : titleInk);
        // Makes sure that a title was drawn at all, since a blank panel would also have no ink
        // under the button.
        EXPECT_GT (titleInk, 100) << width;
        EXPECT_EQ (inkUnderButton, 0) << width;
    }
}

} // namespace
