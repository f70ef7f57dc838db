/*
 * Drives the duration filter editor from code over a new settings tree in each test. Typed text
 * and the chosen mode end up in the tree's "timesearch" child, while buildFilter() turns the
 * active mode into a var with a label and its criteria. Tests that set toggles or fields directly
 * call updateActiveMode() before buildFilter(); button clicks arrive later, through the message
 * loop.
 */
#include "../SearchTestSupport.h"

#include "search/filters/QLTimeSearch.h"


TEST (QLTimeSearch, FirstUseIsBetweenAndOkWithEmptyFieldsStoresZeros)
{
    juce::ValueTree prefs ("v5Prefs");
    QLTimeSearch editor (prefs);
    EXPECT_EQ (editor.getBounds().getWidth(), 350);
    EXPECT_EQ (editor.getBounds().getHeight(), 160);
    EXPECT_TRUE (editor.getBetweenToggle().getToggleState());
    EXPECT_FALSE (editor.getLessToggle().getToggleState());

    // Stays void until finished reports true, so isObject() below also tells that the posted click
    // has arrived.
    juce::var filter;
    editor.finished.connect ([&] (bool ok) { if (ok) filter = editor.buildFilter(); });
    editor.getOkButton().triggerClick();
    ASSERT_TRUE (qltest::waitUntil ([&] { return filter.isObject(); }));

    const auto settings = prefs.getChildWithName ("timesearch");
    EXPECT_EQ (settings["active"].toString(), "b");
    EXPECT_EQ (settings["rangestart"].toString(), "0");
    EXPECT_EQ (settings["rangeend"].toString(), "0");
    EXPECT_EQ (filter["dur"]["labl"].toString(), ">=0 <=0");
    // Comparing the JSON text fixes the order of the criteria and their properties, and that
    // "value" is the string "0", not a number.
    EXPECT_EQ (juce::JSON::toString (filter["dur"]["items"], true),
               R"([{"field": "_Time", "type": 3, "datatype": 2, "value": "0"}, {"field": "_Time", "type": 4, "datatype": 2, "value": "0"}])");
}

TEST (QLTimeSearch, LessThanGivesOneCriterionWithItsCaptionFirst)
{
    juce::ValueTree prefs ("v5Prefs");
    QLTimeSearch editor (prefs);
    editor.getLessToggle().setToggleState (true, juce::sendNotificationSync);
    editor.getLessField().setText ("30");
    editor.updateActiveMode();

    EXPECT_EQ (juce::JSON::toString (editor.buildFilter(), true),
               R"({"dur": {"labl": "<=30", "items": [{"field": "_Time", "type": 4, "datatype": 2, "value": "30"}]}})");

    // The same editor changes mode here; the 30 typed earlier must not show up in the new label.
    editor.getGreaterToggle().setToggleState (true, juce::sendNotificationSync);
    editor.getGreaterField().setText ("2.5");
    editor.updateActiveMode();
    EXPECT_EQ (editor.buildFilter()["dur"]["labl"].toString(), ">=2.5");
}

TEST (QLTimeSearch, FieldsTakeSixCharactersOfDigitsAndPointsAsTyped)
{
    juce::ValueTree prefs ("v5Prefs");
    QLTimeSearch editor (prefs);
    auto& field = editor.getRangeStartField();
    // In a juce::TextEditor, inserted text passes the input filter, which setText() bypasses, so
    // this imitates typing. Of seven digits the first six stay.
    field.insertTextAtCaret ("1234567");
    EXPECT_EQ (field.getText(), "123456");
    field.setText ({});
    // The letter is dropped but both points stay: the field restricts characters and does not
    // check for a valid number.
    field.insertTextAtCaret ("1a.2.3");
    EXPECT_EQ (field.getText(), "1.2.3");
    EXPECT_EQ (prefs.getChildWithName ("timesearch")["rangestart"].toString(), "1.2.3");

    editor.updateActiveMode();
    EXPECT_EQ (editor.buildFilter()["dur"]["items"][0]["value"].toString(), "1.2.3");
}

TEST (QLTimeSearch, CancelKeepsTheEditsButBuildsNoFilter)
{
    juce::ValueTree prefs ("v5Prefs");
    int filters = 0;
    {
        // The inner scope destroys this editor, so the second one can know the edits only from the
        // tree.
        QLTimeSearch editor (prefs);
        editor.getGreaterToggle().setToggleState (true, juce::sendNotificationSync);
        editor.getGreaterField().setText ("12");
        editor.finished.connect ([&] (bool ok) { if (ok) ++filters; });
        editor.getCancelButton().triggerClick();
        ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    }
    EXPECT_EQ (filters, 0);

    // The next editor starts where the user left off.
    QLTimeSearch again (prefs);
    EXPECT_TRUE (again.getGreaterToggle().getToggleState());
    EXPECT_EQ (again.getGreaterField().getText(), "12");
    EXPECT_EQ (prefs.getChildWithName ("timesearch")["active"].toString(), "g");
}

TEST (QLTimeSearch, NoChosenModeGivesAnEmptyFilter)
{
    juce::ValueTree prefs ("v5Prefs");
    // A stored but unknown mode does not fall back to between, as a missing one does.
    prefs.getOrCreateChildWithName ("timesearch", nullptr).setProperty ("active", "x", nullptr);
    QLTimeSearch editor (prefs);
    EXPECT_FALSE (editor.getBetweenToggle().getToggleState());

    const auto filter = editor.buildFilter();
    EXPECT_FALSE (filter["dur"].hasProperty ("labl"));
    EXPECT_TRUE (filter["dur"]["items"].isVoid());
}

TEST (QLTimeSearch, TheLayoutFollowsTheRows)
{
    juce::ValueTree prefs ("v5Prefs");
    QLTimeSearch editor (prefs);
    // Rows are 25 high and 35 apart (y 10, 45, 80). OK ends at 345 of 350; Cancel ends at 285, 10
    // before OK starts.
    EXPECT_EQ (editor.getLessToggle().getBounds(), juce::Rectangle<int> (10, 10, 95, 25));
    EXPECT_EQ (editor.getLessField().getBounds(), juce::Rectangle<int> (105, 10, 60, 25));
    EXPECT_EQ (editor.getRangeStartField().getBounds(), juce::Rectangle<int> (100, 45, 60, 25));
    EXPECT_EQ (editor.getRangeEndField().getBounds(), juce::Rectangle<int> (190, 45, 60, 25));
    EXPECT_EQ (editor.getGreaterField().getBounds(), juce::Rectangle<int> (125, 80, 60, 25));
    EXPECT_EQ (editor.getOkButton().getBounds(), juce::Rectangle<int> (295, 130, 50, 20));
    EXPECT_EQ (editor.getCancelButton().getBounds(), juce::Rectangle<int> (215, 130, 70, 20));
}
