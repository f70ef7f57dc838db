/*
 * Drives the rows of the find form as a user would and checks the search criteria they produce.
 * The fixture builds a component over a fixed field model; choosing a field there decides which
 * operators a row offers, and the operator decides how the typed text is split into criteria. Menu
 * and button notifications may be posted, so the tests deliver messages or wait before they look
 * at the result. Further tests cover the field model over a real library, the Lua display
 * mappings, and the window that reports the criteria and hides.
 */
#include "../../database/search_run/SearchLibraryFixture.h"

#include "app/preferences/QLApplication.h"
#include "scripting/mainstate/QLLua.h"
#include "search/advancedfind/AdvancedFindComponent.h"
#include "search/advancedfind/AdvancedFindContent.h"
#include "search/advancedfind/AdvancedFindInnerComponent.h"
#include "search/advancedfind/AdvancedFindInnerComponentRow.h"
#include "search/advancedfind/AdvancedFindWindow.h"
#include "search/advancedfind/MyAdvancedFindComponentTestModel.h"

#include <lua.hpp>

namespace
{
/** A field model with fixed fields: two numbers, the rest text. */
struct AdvancedFindFixedModel : public AdvancedFindComponentModel
{
    // The order matters: a menu item's id is the one-based position of its field here, so Channels
    // is 4 whether or not Notes is shown.
    juce::StringArray names { "Filename", "Description", "Notes", "Channels", "Mood" };
    juce::StringArray valueFields;

    juce::StringArray& getValueListFields() override  { return valueFields; }
    juce::StringArray getFieldNames() override  { return names; }
    // Type 1 gives a row the numeric operators and type 2 the text ones. The name is compared
    // exactly.
    int getDataType (const juce::String& field) override  { return field == "Channels" ? 1 : 2; }
    boost::shared_ptr<juce::StringArray> getValueList (const juce::String&) override  { return {}; }
};

/** The menus notify asynchronously, as the user's choices do: let them settle. */
void advancedFindSettle()
{
    EXPECT_TRUE (qltest::deliverPostedMessages());
}

// Returns the ids in display order, so that comparing the result checks both the choice of
// operators and their sequence.
juce::Array<int> advancedFindItemIds (juce::ComboBox& menu)
{
    juce::Array<int> ids;
    for (int i = 0; i < menu.getNumItems(); ++i)
        ids.add (menu.getItemId (i));
    return ids;
}

class AdvancedFindTest : public ::testing::Test
{
protected:
    AdvancedFindTest()
    {
        component.setSize (600, 260);
        // Lets the first row's menus finish their start-up notifications, so that none arrives in
        // the middle of a test.
        advancedFindSettle();
    }

    // The index must be that of an existing row, since the pointer is dereferenced unchecked. Rows
    // are looked up on each call, so after a removal the same index can mean another row.
    AdvancedFindInnerComponentRow& row (int i = 0)  { return *component.getCriteriaHolder().getRow (i); }

    /** Chooses the field and the operator of a row and types its value, as a user would. */
    void fill (AdvancedFindInnerComponentRow& r, const juce::String& field, int operatorId, const juce::String& value)
    {
        auto& fields = r.getFieldMenu();
        for (int i = 0; i < fields.getNumItems(); ++i)
            if (fields.getItemText (i) == field)
                fields.setSelectedItemIndex (i, juce::sendNotificationSync);
        // The field has to settle before the operator is chosen, because changing the field's data
        // type replaces the operator list. The value goes in last, because the "is empty" operator
        // clears the editor.
        advancedFindSettle();
        r.getOperatorMenu().setSelectedId (operatorId, juce::sendNotificationSync);
        r.getValueEditor().setText (value, false);
    }

    // Declared before the component, so the support is set up first and is still there while the
    // component is destroyed.
    qltest::SearchLibrarySupport support;
    std::shared_ptr<AdvancedFindFixedModel> model = std::make_shared<AdvancedFindFixedModel>();
    AdvancedFindComponent component { "advancedFindComponent", model };
};

TEST_F (AdvancedFindTest, OperatorMenusFollowTheFieldsDataType)
{
    EXPECT_EQ (row().getFieldMenu().getText(), "Filename");
    // Text operators in display order; the first, id 9, is the default. Position 6 is the last of
    // the seven and holds id 25.
    EXPECT_EQ (advancedFindItemIds (row().getOperatorMenu()), (juce::Array<int> { 9, 10, 11, 12, 1, 6, 25 }));
    EXPECT_EQ (row().getOperatorMenu().getSelectedId(), 9);
    EXPECT_EQ (row().getOperatorMenu().getItemText (6), "is empty");

    fill (row(), "Channels", 1, "2");
    // The numeric list shares ids 1 and 6 with the text list, but has no 25 and adds the
    // comparisons 2 to 5.
    EXPECT_EQ (advancedFindItemIds (row().getOperatorMenu()), (juce::Array<int> { 1, 6, 2, 3, 4, 5 }));
    EXPECT_EQ (row().getOperatorMenu().getItemText (0), "is equal to");
}

TEST_F (AdvancedFindTest, RowsBecomeCriteriaByTheirOperator)
{
    // Here type is the criterion type expected, which in these cases is the operator id less one,
    // and values holds one entry for each criterion expected.
    struct Case { const char* field; int operatorId; const char* text; int type; std::vector<const char*> values; };
    // Operators 9, 10 and 11 split the text at each single space, tab or line break. Two spaces in
    // "kick  snare" therefore give an empty criterion in the middle, quotes don't hold words
    // together, and an empty text gives no criteria. Operators 1, 4 and 25 give exactly one
    // criterion; 1 keeps outer spaces and accepts an empty text.
    const Case cases[] = {
        { "Description", 9,  "kick snare",     8,  { "kick", "snare" } },
        { "Description", 9,  "kick  snare",    8,  { "kick", "", "snare" } },
        { "Description", 10, "a\tb\nc\rd",     9,  { "a", "b", "c", "d" } },
        { "Description", 11, "\"big door\"",   10, { "\"big", "door\"" } },
        { "Description", 9,  "",               8,  {} },
        { "Description", 1,  " kick snare ",   0,  { " kick snare " } },
        { "Description", 1,  "",               0,  { "" } },
        { "Description", 25, "",               24, { "" } },
        { "Channels",    4,  "2",              3,  { "2" } },
    };

    for (const auto& c : cases)
    {
        fill (row(), c.field, c.operatorId, c.text);
        const auto criteria = component.buildSearchCriteria();
        // Stops here on a wrong count, since the loop below indexes values by the criteria's
        // positions.
        ASSERT_EQ (criteria.size(), (int) c.values.size()) << c.field << " " << c.operatorId << " " << c.text;

        for (int i = 0; i < criteria.size(); ++i)
        {
            EXPECT_EQ (criteria[i]->field, c.field);
            EXPECT_EQ (criteria[i]->type, c.type);
            EXPECT_EQ (criteria[i]->datatype, juce::String (c.field) == "Channels" ? 1 : 2);
            EXPECT_EQ (criteria[i]->value, c.values[(size_t) i]) << c.text;
        }
    }

    // Several rows give their criteria in display order.
    component.getCriteriaHolder().addRow();
    advancedFindSettle();
    fill (row (0), "Description", 9, "rain wind");
    fill (row (1), "Mood", 1, "calm");
    juce::StringArray values;
    for (auto* c : component.buildSearchCriteria())
        values.add (c->field + "=" + c->value);
    // The first row splits into two criteria, and both come before the second row's single one.
    EXPECT_EQ (values, juce::StringArray ("Description=rain", "Description=wind", "Mood=calm"));
}

TEST_F (AdvancedFindTest, IsEmptyClearsAndDisablesTheValueUntilAnotherOperatorIsChosen)
{
    fill (row(), "Description", 25, "");
    row().getValueEditor().setText ("left over", false);
    // Goes through another operator because choosing the id that is already selected is no change
    // and would notify nobody. Only a fresh choice of 25 can clear the leftover text.
    row().getOperatorMenu().setSelectedId (1, juce::sendNotificationSync);
    row().getOperatorMenu().setSelectedId (25, juce::sendNotificationSync);
    EXPECT_EQ (row().getValueEditor().getText(), "");
    EXPECT_FALSE (row().getValueEditor().isEnabled());

    const auto criteria = component.buildSearchCriteria();
    ASSERT_EQ (criteria.size(), 1);
    EXPECT_EQ (criteria[0]->type, 24);
    // The criterion itself holds an empty value, but its var form leaves the property out for type
    // 24.
    EXPECT_FALSE (criteria[0]->toVar().hasProperty ("value"));

    row().getOperatorMenu().setSelectedId (9, juce::sendNotificationSync);
    EXPECT_TRUE (row().getValueEditor().isEnabled());
    // The editor is usable again, but the text that was cleared doesn't come back.
    EXPECT_EQ (row().getValueEditor().getText(), "");
}

TEST_F (AdvancedFindTest, TheOnlyRowCannotBeRemovedAndOnlyTheLastRowShowsItsPlus)
{
    auto& holder = component.getCriteriaHolder();
    EXPECT_FALSE (row().getMinusButton().isVisible());
    EXPECT_TRUE (row().getPlusButton().isVisible());
    // The holder refuses the removal itself, so the rule doesn't rest on the hidden minus button
    // alone.
    holder.removeRow (&row());
    EXPECT_EQ (holder.getNumRows(), 1);

    row().getPlusButton().triggerClick();
    // triggerClick only posts the click, so the new row appears once messages have run.
    ASSERT_TRUE (qltest::waitUntil ([&holder] { return holder.getNumRows() == 2; }));
    // Each row takes 48 pixels, 40 of its own and a gap of 8, below a top margin of 8. Two rows
    // make 104, and the second starts at 8 + 48 = 56.
    EXPECT_EQ (holder.getHeight(), 8 + 48 * 2);
    EXPECT_EQ (row (1).getBounds(), juce::Rectangle<int> (8, 56, holder.getWidth() - 16, 40));
    EXPECT_TRUE (row (0).getMinusButton().isVisible());
    EXPECT_FALSE (row (0).getPlusButton().isVisible());
    EXPECT_TRUE (row (1).getMinusButton().isVisible());
    EXPECT_TRUE (row (1).getPlusButton().isVisible());

    // Removes the upper row, so the former second row becomes row 0. As the only one left it must
    // lose its minus button, which is why row() is asked again below.
    row (0).getMinusButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&holder] { return holder.getNumRows() == 1; }));
    EXPECT_FALSE (row().getMinusButton().isVisible());
    EXPECT_EQ (holder.getHeight(), 8 + 48);
}

TEST_F (AdvancedFindTest, ReturnAsksForTheSearchAndEscapeForClosing)
{
    int searches = 0, cancels = 0;
    component.searchRequested.connect ([&searches] { ++searches; });
    component.cancelRequested.connect ([&cancels] { ++cancels; });

    auto& editor = row().getValueEditor();
    // The keys are handed straight to the editor, so the test needs neither a window nor keyboard
    // focus. The counts are read only after posted messages have run.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    advancedFindSettle();
    EXPECT_EQ (searches, 1);
    EXPECT_EQ (cancels, 1);
}

TEST (AdvancedFindFields, IgnoredFieldsAreLeftOutAndDisplayNamesAreReportedAsFieldNames)
{
    qltest::SearchLibrarySupport support;
    // The Lua table has to be set before loadDisplayMappings reads it, and both have to happen
    // before the component is built, because its first row fills the field menu then.
    luaL_dostring (QLLua::getInstance()->getLuaState(),
                   "qlmodifiers = { IgnoredFields = { 'Notes' }, DisplayMappings = { Description = 'Summary' } }");
    support.app->loadDisplayMappings();

    auto model = std::make_shared<AdvancedFindFixedModel>();
    AdvancedFindComponent component ("advancedFindComponent", model);
    auto& fields = component.getCriteriaHolder().getRow (0)->getFieldMenu();

    juce::StringArray texts;
    for (int i = 0; i < fields.getNumItems(); ++i)
        texts.add (fields.getItemText (i) + "#" + juce::String (fields.getItemId (i)));
    // Ids keep the positions in the model's full list: Notes is left out and leaves a gap at 3.
    // Description shows its mapped text but keeps id 2.
    EXPECT_EQ (texts, juce::StringArray ({ "Filename#1", "Summary#2", "Channels#4", "Mood#5" }));

    fields.setSelectedId (2, juce::sendNotificationSync);
    advancedFindSettle();
    component.getCriteriaHolder().getRow (0)->getValueEditor().setText ("rain", false);
    const auto criteria = component.buildSearchCriteria();
    ASSERT_EQ (criteria.size(), 1);
    // The criterion carries the model's field name, not the "Summary" shown in the menu, so a
    // search doesn't depend on the display mapping.
    EXPECT_EQ (criteria[0]->field, "Description");

    // The Lua state belongs to a singleton, so the global would otherwise stay set for tests that
    // run later in the same process.
    luaL_dostring (QLLua::getInstance()->getLuaState(), "qlmodifiers = nil");
}

TEST (AdvancedFindFields, TheLibraryModelOffersTextColumnsThenTheTwoNumbers)
{
    qltest::SearchLibrary library;
    MyAdvancedFindComponentTestModel model (&library);
    EXPECT_TRUE (model.isAvailable());

    const auto names = model.getFieldNames();
    // Guards the two indexes counted from the end below.
    ASSERT_GE (names.size(), 3);
    EXPECT_TRUE (names.contains ("Description"));
    EXPECT_EQ (names[names.size() - 2], "Channels");
    EXPECT_EQ (names[names.size() - 1], "SampleRate");

    struct Case { const char* field; int datatype; };
    // Only the exact spellings count as numbers: "samplerate" and an empty name fall back to text.
    for (const auto& c : { Case { "Channels", 1 }, Case { "SampleRate", 1 }, Case { "Description", 2 },
                           Case { "samplerate", 2 }, Case { "", 2 } })
        EXPECT_EQ (model.getDataType (c.field), c.datatype) << c.field;

    // Value lists for the facet fields that hold values, fetched once.
    EXPECT_TRUE (model.getValueListFields().contains ("Library"));
    const auto libraries = model.getValueList ("Library");
    ASSERT_NE (libraries, nullptr);
    EXPECT_TRUE (libraries->contains ("Nature"));
    // Comparing shared pointers compares addresses, so equality means that the second call
    // returned the very same list rather than a new one with equal contents.
    EXPECT_EQ (model.getValueList ("Library"), libraries);
    EXPECT_EQ (model.getValueList ("library"), nullptr) << "field names are compared exactly";
    EXPECT_EQ (model.getValueList ("Description"), nullptr);

    // Rebinding empties the caches; without a controller nothing is offered.
    model.setDatabaseController (nullptr);
    EXPECT_FALSE (model.isAvailable());
    EXPECT_TRUE (model.getFieldNames().isEmpty());
    EXPECT_TRUE (model.getValueListFields().isEmpty());
    EXPECT_EQ (model.getValueList ("Library"), nullptr);

    auto shared = std::make_shared<MyAdvancedFindComponentTestModel> (nullptr);
    AdvancedFindComponent component ("advancedFindComponent", shared);
    // A model without a controller still gets its first row, with an empty field menu, and
    // building criteria from it gives an empty result.
    EXPECT_EQ (component.getCriteriaHolder().getRow (0)->getFieldMenu().getNumItems(), 0);
    EXPECT_TRUE (component.buildSearchCriteria().isEmpty());
}

TEST (AdvancedFindWindow, OkReportsTheCriteriaOnlyWhenThereAreAnyAndAlwaysHides)
{
    // Comes before anything else because this test shows a real window.
    qltest::prepareXServer();
    qltest::SearchLibrarySupport support;
    auto model = std::make_shared<AdvancedFindFixedModel>();
    AdvancedFindWindow window (model);
    window.centreWithSize (600, 300);
    window.setVisible (true);
    advancedFindSettle();

    EXPECT_EQ (window.getName(), "Advanced Find");
    EXPECT_EQ (window.getTitleBarHeight(), 25);
    auto& content = window.getContent();
    // The button is 60 by 25, flush with the right edge and 5 pixels above the bottom.
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (content.getWidth() - 60, content.getHeight() - 30, 60, 25));

    int reports = 0;
    SearchCriteria reported;
    // Keeps a copy of the criteria, so they can be examined after the callback has returned.
    window.resultCallback = [&] (const SearchCriteria& criteria) { ++reports; reported = criteria; };

    // "contains" with an empty value box gives nothing: the window hides without a search.
    content.getOkButton().triggerClick();
    // Hiding is what the test waits for in each case, since it happens with or without a report.
    ASSERT_TRUE (qltest::waitUntil ([&window] { return ! window.isVisible(); }));
    EXPECT_EQ (reports, 0);

    window.setVisible (true);
    // This pointer is used through all the later showings, which works because hiding the window
    // keeps its rows.
    auto* row = content.getCriteriaComponent().getCriteriaHolder().getRow (0);
    row->getValueEditor().setText ("door", false);
    content.getOkButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&window] { return ! window.isVisible(); }));
    ASSERT_EQ (reports, 1);
    ASSERT_EQ (reported.size(), 1);
    EXPECT_EQ (reported[0]->value, "door");
    EXPECT_EQ (content.getCriteriaComponent().buildSearchCriteria()[0]->value, "door") << "rows survive hiding";

    // Return in a value box searches, Escape and Cancel only hide.
    window.setVisible (true);
    // "door" is still in the editor, so this search has a criterion and raises the count to 2.
    row->getValueEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qltest::waitUntil ([&window] { return ! window.isVisible(); }));
    EXPECT_EQ (reports, 2);

    window.setVisible (true);
    row->getValueEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qltest::waitUntil ([&window] { return ! window.isVisible(); }));
    window.setVisible (true);
    content.getCancelButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&window] { return ! window.isVisible(); }));
    window.setVisible (true);
    // Called directly rather than through a posted click, so the window is hidden on return and no
    // wait is needed.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    // Still 2: Escape, Cancel and the close button reported nothing, although the row held a value
    // that would have given a criterion.
    EXPECT_EQ (reports, 2);
}

} // namespace
