/*
 * Drives the saved-search panel and its helpers: rows are clicked, dragged and used through their
 * menu, names are typed into the two prompts, and searches are loaded into a filter row. The
 * fixture joins a store, the panel showing the store's tree, and a recording presenter that
 * answers alert boxes with a number set beforehand. Checks of names and order read the store,
 * because the panel edits the shared tree and not a copy of it. Clicks and typed text travel as
 * posted messages, so what they cause can only be checked after waiting or delivering them.
 */
#include "../SearchTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/saved/PromptForName.h"
#include "search/saved/PromptForReName.h"
#include "search/look/QLCaptionFont.h"
#include "search/saved/QLSavedSearchesComponent.h"
#include "search/documents/QLSavedSearches.h"
#include "widgets/lists/QLReOrderComponent.h"

using searchtest::list;

/** A saved-search panel over a store with four searches, inside a parent that stands for the
    top-level window the call-out boxes open in. */
struct SavedSearchesPanelFixture : public ::testing::Test
{
    SavedSearchesPanelFixture()
    {
        juce::Path grip;
        grip.addRectangle (0.0f, 0.0f, 10.0f, 2.0f);
        customisation->addPath ("reorder", grip);
        // Added in reverse, since the tests count on the order a, b, c, d: row 0 is "a" and row 3
        // is "d".
        for (auto* name : { "d", "c", "b", "a" })
            store.addSearch (name, list ({ R"({"term":"x"})" }));
        panel = std::make_unique<QLSavedSearchesComponent> (store.getSearchesTree());
        window.addAndMakeVisible (*panel);
        window.setSize (300, 400);
        panel->setBounds (0, 0, 300, 400);
    }

    ~SavedSearchesPanelFixture() override
    {
        // Call-out boxes live in the modal manager until dismissed: close them while the
        // message loop still runs.
        for (auto* child : window.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                box->dismiss();
        // dismiss() only posts a request, so the boxes are still children here. Any child of a box
        // is a Component, so null means that no box with content is left.
        qltest::waitUntil ([this] { return openCallOutContent<juce::Component>() == nullptr; });
    }

    juce::StringArray names() const
    {
        juce::StringArray texts;
        for (const auto& search : store.getSearchesTree())
            texts.add (search.getProperty ("source").toString());
        return texts;
    }

    // Looks exactly two levels down: a call-out box among the window's children, then a child of
    // that box of the asked type. The result belongs to the open box, so the pointer is good only
    // until the box closes, and a prompt opened later has to be fetched again.
    template <typename Content> Content* openCallOutContent()
    {
        for (auto* child : window.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                for (auto* inner : box->getChildren())
                    if (auto* content = dynamic_cast<Content*> (inner))
                        return content;
        return nullptr;
    }

    // Members are destroyed from the last to the first: the panel goes before its parent, its
    // store and the alert presenter it may call.
    QLCustomization::Ptr customisation = QLCustomization::getInstance();
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    QLSavedSearches store;
    juce::Component window;
    std::unique_ptr<QLSavedSearchesComponent> panel;
};

using SavedSearchesPanel = SavedSearchesPanelFixture;

TEST_F (SavedSearchesPanel, TheListShowsTheSearchesAndAClickHandsOverTheNode)
{
    EXPECT_EQ (panel->getList().getName(), "reorder");
    EXPECT_EQ (panel->getList().getBounds(), juce::Rectangle<int> (0, 30, 300, 370));
    EXPECT_EQ (panel->getModel().getNumRows(), 4);
    EXPECT_EQ (panel->getList().findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff323030));

    juce::ValueTree picked;
    panel->setSelectionCallback ([&] (juce::ValueTree node) { picked = node; });
    auto* row = dynamic_cast<QLReOrderComponent*> (panel->getList().getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);
    row->onRowClicked (row->getRow());
    EXPECT_EQ (picked["source"].toString(), "b");

    store.addSearch ("e", list ({}));
    EXPECT_EQ (panel->getModel().getNumRows(), 5);
}

TEST_F (SavedSearchesPanel, DraggingBelowTheFirstTwoRowHeightsMovesTheNamedSearches)
{
    const auto rowHeight = panel->getList().getRowHeight();
    juce::Array<juce::var> dragged { "a" };

    // One row height down is still above the threshold of two, so nothing moves.
    panel->reorderForDrag (dragged, { 10, rowHeight + 2 });
    EXPECT_EQ (names(), juce::StringArray ("a", "b", "c", "d"));

    // Landing positions count from the third row: insertion index 3 gives position 3 - 2 = 1, so
    // "a" ends up after "b".
    panel->reorderForDrag (dragged, { 10, 3 * rowHeight + 2 });    // insertion index 3
    EXPECT_EQ (names(), juce::StringArray ("b", "a", "c", "d"));

    // Index 2 gives position 0, and the two names move as one block, keeping their order.
    panel->reorderForDrag (juce::Array<juce::var> { "c", "d" }, { 10, 2 * rowHeight + 2 });
    EXPECT_EQ (names(), juce::StringArray ("c", "d", "b", "a"));

    // The height is the one that moved "a" earlier, so x = 400 against a width of 300 is what
    // stops the drop.
    panel->reorderForDrag (dragged, { 400, 3 * rowHeight + 2 });   // outside the list's width
    EXPECT_EQ (names(), juce::StringArray ("c", "d", "b", "a"));

    // Only rows of its own list are reordered.
    auto* row = panel->getList().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    // A source inside the list is accepted, while a component without that parent is not, even
    // though it carries the same dragged names.
    EXPECT_TRUE (panel->isInterestedInDragSource ({ dragged, row, {} }));
    juce::Component stranger;
    EXPECT_FALSE (panel->isInterestedInDragSource ({ dragged, &stranger, {} }));
}

TEST_F (SavedSearchesPanel, RenamingOntoAnExistingNameAsksAndLeavesOneSearchOfThatName)
{
    auto search = store.getSearchesTree().getChild (0);
    PromptForReName prompt (search);
    EXPECT_EQ (prompt.getEditor().getText(), "a");
    EXPECT_EQ (prompt.indexOfOtherSearch ("a"), -1) << "its own name is no other search's";
    EXPECT_EQ (prompt.indexOfOtherSearch ("c"), 2);

    // Its own name: no warning, no box, nothing changed.
    prompt.getEditor().setText ("a");
    // The label is updated from the editor's posted change message, so without this the check
    // would only see the label's earlier state.
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (prompt.getWarningLabel().isVisible());
    prompt.rename();
    EXPECT_EQ (names(), juce::StringArray ("a", "b", "c", "d"));
    EXPECT_EQ (alerts.count(), 0);

    prompt.getEditor().setText ("c");
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (prompt.getWarningLabel().isVisible());
    alerts.setAnswer (1);   // Cancel: nothing changes
    prompt.rename();
    EXPECT_EQ (names(), juce::StringArray ("a", "b", "c", "d"));

    alerts.setAnswer (0);
    // Once confirmed, the node at index 0 becomes "c" and the old "c" at index 2 is removed: a, b,
    // c, d turns into c, b, d.
    prompt.rename();
    EXPECT_EQ (names(), juce::StringArray ("c", "b", "d")) << "the edited search keeps its place";
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Name Exists");
    EXPECT_EQ (alerts.alerts()[1].text, "This will replace the previously saved item with this name.  Do you want to continue?");

    prompt.getEditor().setText ("B");
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_FALSE (prompt.getWarningLabel().isVisible()) << "names differing in case are different";
    // The same prompt still edits the same node, now from "c" to "B"; "b" stays beside it and no
    // third box comes up.
    prompt.rename();
    EXPECT_EQ (names(), juce::StringArray ("B", "b", "d"));
    EXPECT_EQ (alerts.count(), 2);
}

TEST_F (SavedSearchesPanel, TheWarningFollowsExactNamesAndSurvivesAnEmptiedField)
{
    PromptForName prompt (store.getSearchesTree());
    EXPECT_EQ (prompt.indexOfSearch ("b"), 1);
    EXPECT_EQ (prompt.indexOfSearch ("B"), -1);
    EXPECT_FALSE (prompt.getWarningLabel().isVisible());
    EXPECT_EQ (prompt.getWarningLabel().getText(), "(NAME EXISTS!)");
    EXPECT_EQ (prompt.getWarningLabel().findColour (juce::Label::textColourId), juce::Colour (0xffff0000));

    // The steps run in order on one prompt, and an empty text keeps whatever the step before it
    // showed: after "b" the warning stays on, after "bb" it stays off.
    struct Step { const char* text; bool warned; };
    const Step steps[] = { { "B", false }, { "b", true }, { "", true }, { "bb", false }, { "", false }, { "d", true } };
    for (const auto& step : steps)
    {
        prompt.getEditor().setText (step.text);
        ASSERT_TRUE (qltest::deliverPostedMessages());   // the editor tells its listeners asynchronously
        EXPECT_EQ (prompt.getWarningLabel().isVisible(), step.warned) << step.text;
    }

    // Laid out for the panel's 300 pixels.
    EXPECT_EQ (prompt.getEditor().getBounds(), juce::Rectangle<int> (65, 15, 220, 30));
    EXPECT_EQ (prompt.getOkButton().getRight(), 280);
    EXPECT_EQ (prompt.getCancelButton().getBounds(), juce::Rectangle<int> (prompt.getOkButton().getX() - 100, 55, 90, 25));
    EXPECT_FALSE (prompt.getOkButton().getWantsKeyboardFocus());
}

TEST_F (SavedSearchesPanel, TheNamePromptAsksBeforeReplacingAndHandsTheNameToTheOwner)
{
    juce::StringArray requested;
    panel->onSaveRequested = [&] (const juce::String& name) { requested.add (name); };
    panel->promptForName();
    auto* prompt = openCallOutContent<PromptForName>();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getWidth(), 300);
    EXPECT_EQ (prompt->getHeight(), 100);

    prompt->getEditor().setText ("b");
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_TRUE (prompt->getWarningLabel().isVisible());

    // Cancel in the box keeps the earlier search, saves nothing and still closes the prompt.
    alerts.setAnswer (1);
    // triggerClick() posts the click, so the alert, its answer and the closing all happen inside
    // the wait that follows.
    prompt->getOkButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([this] { return openCallOutContent<PromptForName>() == nullptr; }));
    EXPECT_TRUE (requested.isEmpty());
    EXPECT_EQ (alerts.alerts()[0].title, "Saved Search Exists");
    EXPECT_EQ (alerts.alerts()[0].text, "This will replace the previously saved version.  Do you want to continue?");
    EXPECT_EQ (names(), juce::StringArray ("a", "b", "c", "d"));

    panel->promptForName();
    prompt = openCallOutContent<PromptForName>();
    ASSERT_NE (prompt, nullptr);
    prompt->getEditor().setText ("new one");
    // No search is called "new one", so the name goes through without a box and the alert count
    // stays at 1.
    prompt->getOkButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([this] { return openCallOutContent<PromptForName>() == nullptr; }));
    EXPECT_EQ (requested, juce::StringArray ("new one"));
    EXPECT_EQ (alerts.count(), 1);

    // An empty name reaches the panel's callback, which asks nothing of the owner; Cancel
    // asks nothing either.
    panel->promptForName();
    prompt = openCallOutContent<PromptForName>();
    ASSERT_NE (prompt, nullptr);
    prompt->getOkButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([this] { return openCallOutContent<PromptForName>() == nullptr; }));
    panel->promptForName();
    prompt = openCallOutContent<PromptForName>();
    ASSERT_NE (prompt, nullptr);
    prompt->getEditor().setText ("other");
    prompt->getCancelButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([this] { return openCallOutContent<PromptForName>() == nullptr; }));
    EXPECT_EQ (requested.size(), 1);
}

TEST_F (SavedSearchesPanel, TheRowMenuMovesToTopAndDeletesAfterConfirmation)
{
    auto* row = dynamic_cast<QLReOrderComponent*> (panel->getList().getComponentForRowNumber (2));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getRow()["source"].toString(), "c");

    row->performMenuItem (1);
    EXPECT_EQ (names(), juce::StringArray ("c", "a", "b", "d"));

    alerts.setAnswer (1);
    row = dynamic_cast<QLReOrderComponent*> (panel->getList().getComponentForRowNumber (3));
    row->performMenuItem (3);
    EXPECT_EQ (names().size(), 4);
    alerts.setAnswer (0);
    row->performMenuItem (3);
    EXPECT_EQ (names(), juce::StringArray ("c", "a", "b"));
    EXPECT_EQ (alerts.alerts()[0].title, "Delete Saved Search");

    juce::ValueTree renamed;
    // Item 2 reaches this added listener and also opens the panel's rename prompt, which stays
    // open until the fixture's destructor closes it.
    panel->getModel().rowEditRequested.connect ([&] (juce::ValueTree node) { renamed = node; });
    row = dynamic_cast<QLReOrderComponent*> (panel->getList().getComponentForRowNumber (0));
    row->performMenuItem (2);
    EXPECT_EQ (renamed["source"].toString(), "c");
    EXPECT_NE (openCallOutContent<PromptForReName>(), nullptr);
}

TEST (QLReOrderModel, ADatabaseOrderListOffersNoRenameOrDelete)
{
    juce::ValueTree items ("dbOrder");
    items.appendChild (juce::ValueTree ("item").setProperty ("source", "Library A", nullptr), nullptr);
    // With false the rows are built without the rename callback, and the delete item does nothing:
    // no box and no removal.
    QLReOrderModel model (false);
    model.setItems (items);

    std::unique_ptr<juce::Component> row (model.refreshComponentForRow (0, false, nullptr));
    auto* reorder = dynamic_cast<QLReOrderComponent*> (row.get());
    ASSERT_NE (reorder, nullptr);
    EXPECT_FALSE (reorder->onRename);

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scoped (alerts);
    reorder->performMenuItem (3);
    EXPECT_EQ (items.getNumChildren(), 1);
    EXPECT_EQ (alerts.count(), 0);

    // A row past the end gets no component (and the old one is the model's to delete).
    EXPECT_EQ (model.refreshComponentForRow (5, false, row.release()), nullptr);
}

TEST (QLSavedSearchesComponent, LoadingASearchPutsItsFiltersIntoTheRow)
{
    searchtest::TemporaryApplication application;
    AmalgamFilterHolder row;
    int notifications = 0;
    row.onFiltersChanged = [&] { ++notifications; };

    QLSavedSearches store;
    store.addSearch ("doors", list ({ R"({"term":"door"})", R"({"facet":"Category","value":"DOORS"})" }));
    // loadSearch() is static and needs no panel. Both filters go in together, which costs one
    // notification and not two.
    QLSavedSearchesComponent::loadSearch (store.getSearchesTree().getChild (0), row);
    ASSERT_EQ (row.getFilters().size(), 2);
    EXPECT_EQ (row.getFilters()[1]["value"].toString(), "DOORS");
    EXPECT_EQ (notifications, 1);

    // A search without a data property triggers no change notification, so the count stays at 1.
    QLSavedSearchesComponent::loadSearch (juce::ValueTree ("search").setProperty ("source", "no data", nullptr), row);
    EXPECT_EQ (notifications, 1);

    // A hand-edited file: text that is no JSON clears the row, a value that is no filter adds nothing.
    QLSavedSearchesComponent::loadSearch (juce::ValueTree ("search").setProperty ("data", "[{broken", nullptr), row);
    EXPECT_EQ (row.getFilters().size(), 0);
    // Of the three elements only the object counts as a filter. Each of the last two loads
    // notifies once, so the total is 1 + 2 = 3.
    QLSavedSearchesComponent::loadSearch (juce::ValueTree ("search").setProperty ("data", R"(["text", 3, {"term":"rain"}])", nullptr), row);
    EXPECT_EQ (row.getFilters().size(), 1);
    EXPECT_EQ (notifications, 3);
}

TEST (QLCaptionFont, TheCaptionFaceIsRegisteredUnderItsProgramName)
{
    const auto font = QLCaptionFont::getFont (12.0f);
    EXPECT_TRUE (QLCaptionFont::registerFace());
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_GT (font.getStringWidthFloat ("SAVE CURRENT SEARCH"), 0.0f);
}

namespace
{
/** Stands for the main content, which performs "save current search". */
struct SaveCommandRecorder : public juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    // The manager looks through a target's list before sending it a command, so a command missing
    // here would never reach perform().
    void getAllCommands (juce::Array<juce::CommandID>& c) override  { c.add (QLSavedSearchesComponent::saveCurrentSearchCommand); }
    // Flags of 0 leave the command enabled; a disabled one would not be performed.
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override  { info.setInfo ("Save Search", "", "Search", 0); }
    bool perform (const InvocationInfo& info) override  { performed.add (info.commandID); return true; }
    juce::Array<juce::CommandID> performed;
};
}

TEST (QLSavedSearchesComponent, ThePlusButtonTriggersSaveCurrentSearch)
{
    SaveCommandRecorder recorder;
    juce::ApplicationCommandManager manager;
    manager.setFirstCommandTarget (&recorder);
    {
        QLSavedSearches store;
        QLSavedSearchesComponent panel (store.getSearchesTree(), &manager);
        panel.setSize (300, 200);

        juce::Button* save = nullptr;
        for (auto* child : panel.getChildren())
            if (child->getName() == "save")
                save = dynamic_cast<juce::Button*> (child);
        ASSERT_NE (save, nullptr);
        EXPECT_EQ (save->getBounds(), juce::Rectangle<int> (0, 0, 25, 30));

        save->triggerClick();
        EXPECT_TRUE (qltest::waitUntil ([&] { return recorder.performed.size() == 1; }));
        // The literal pins the command's number, so a changed constant fails here.
        EXPECT_EQ (recorder.performed[0], 12440);
    }
    // The manager keeps a plain pointer to the recorder, so it is cleared before either goes.
    manager.setFirstCommandTarget (nullptr);
}
