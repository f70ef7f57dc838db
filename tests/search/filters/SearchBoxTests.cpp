/*
 * Exercises the search box with a real command manager whose first target only records what it is
 * asked to do. Text changes leave the box through the signals autosuggestText and summaryText,
 * which preferences can switch off. Return and escape raise fieldDone at once, but their commands
 * reach the recorder asynchronously, so tests wait for its list to grow before reading it.
 */
#include "../SearchTestSupport.h"

#include "search/filters/SearchBox.h"
#include "widgets/labels/QLUnicodeLabelInternal.h"

/** The command target behind the search box: records the commands it is asked to perform. */
struct SearchBoxCommandRecorder : public juce::ApplicationCommandTarget
{
    // Ends the chain of targets: a command the recorder does not list goes nowhere else from here.
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    // JUCE picks a target by looking for the command in this list, so a command left out here
    // would not reach perform().
    void getAllCommands (juce::Array<juce::CommandID>& c) override  { c.addArray ({ SearchBox::searchCommand, SearchBox::focusOnResultsCommand }); }
    // Flags of 0 leave the commands enabled; JUCE does not perform a disabled one.
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override  { info.setInfo ("Search", "Search the database", "Search", 0); }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        origins.add (info.originatingComponent);
        return true;
    }

    juce::Array<juce::CommandID> performed;
    juce::Array<juce::Component*> origins;
};

struct SearchBoxFixture : public ::testing::Test
{
    SearchBoxFixture()
    {
        // With a fixed first target, the manager does not search for one from the focused
        // component, so the tests need no keyboard focus.
        manager.setFirstCommandTarget (&recorder);
        box = std::make_unique<SearchBox> (&manager);
        box->setSize (100, 26);
        box->autosuggestText.connect ([this] (const juce::String& t) { suggested.add (t); });
        box->fieldDone.connect ([this] { ++done; });
    }
    // The box was given the manager's address, so it goes first. The recorder is declared before
    // the manager and therefore outlives it.
    ~SearchBoxFixture() override  { box.reset(); manager.setFirstCommandTarget (nullptr); }

    // Calls the change handler by hand after setting the text, so a test gets its signals before
    // this returns, without key events.
    void type (const juce::String& text)
    {
        box->getField()->setText (text, false);
        box->getField()->editorTextChanged();
    }

    searchtest::TemporaryApplication application;
    SearchBoxCommandRecorder recorder;
    juce::ApplicationCommandManager manager;
    std::unique_ptr<SearchBox> box;
    juce::StringArray suggested;
    int done = 0;
};

using SearchBoxTest = SearchBoxFixture;

TEST_F (SearchBoxTest, SuggestionsStartAtThreeCharacters)
{
    type ("ab");
    EXPECT_TRUE (suggested.isEmpty());
    type ("abc");
    EXPECT_EQ (suggested, juce::StringArray ("abc"));

    suggested.clear();
    type (juce::String::fromUTF8 ("Дом"));   // three letters, six bytes
    EXPECT_EQ (suggested, juce::StringArray (juce::String::fromUTF8 ("Дом")));

    suggested.clear();
    // Set while the box already exists, so the preference must take effect without building a new
    // one.
    application.app->v5Prefs.setProperty ("autosuggest", false, nullptr);
    type ("abcdef");
    EXPECT_TRUE (suggested.isEmpty());
}

TEST_F (SearchBoxTest, ReturnAndEscapeInvokeTheirCommandsFromTheField)
{
    box->getField()->editorReturnPressed();          // an empty field still searches
    box->getField()->escapeSignal();
    EXPECT_EQ (done, 2);
    EXPECT_TRUE (recorder.performed.isEmpty());      // asynchronous: after the key event

    ASSERT_TRUE (qltest::waitUntil ([this] { return recorder.performed.size() == 2; }));
    // Literal numbers pin the command IDs themselves; comparing with the constants would still
    // pass if their values changed.
    EXPECT_EQ (recorder.performed[0], 8213);
    EXPECT_EQ (recorder.performed[1], 8368);
    EXPECT_EQ (recorder.origins[0], box->getField());

    // submit() has the same effect as the return key: one more fieldDone at once, and command 8213
    // later.
    box->submit();
    EXPECT_EQ (done, 3);
    ASSERT_TRUE (qltest::waitUntil ([this] { return recorder.performed.size() == 3; }));
    EXPECT_EQ (recorder.performed[2], 8213);
}

TEST_F (SearchBoxTest, SelectAllIsACommandThatSelectsTheFieldsWholeText)
{
    juce::ApplicationCommandInfo info (0);
    box->getCommandInfo (juce::StandardApplicationCommandIDs::selectAll, info);
    EXPECT_EQ (info.shortName, "Select All");
    EXPECT_EQ (info.description, "Selects all text");
    EXPECT_EQ (info.categoryName, "Text Editor");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    EXPECT_NE (manager.getCommandForID (juce::StandardApplicationCommandIDs::selectAll), nullptr);

    box->setText ("door slam", false);
    EXPECT_TRUE (box->perform (juce::ApplicationCommandTarget::InvocationInfo (juce::StandardApplicationCommandIDs::selectAll)));
    // "door slam" has nine characters, and the end of a juce::Range is exclusive, hence 0 to 9.
    EXPECT_EQ (box->getField()->getEditor().getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_FALSE (box->perform (juce::ApplicationCommandTarget::InvocationInfo (SearchBox::searchCommand)));
    EXPECT_EQ (box->getText(), "door slam");
}

TEST_F (SearchBoxTest, ASlowLeftSummaryTurnsItselfOff)
{
    qltest::LogCapture log;
    juce::StringArray summaries;
    box->summaryText.connect ([&summaries] (const juce::String& t) { summaries.add (t); });
    application.app->v5Prefs.setProperty ("leftSummaryOnTextChange", true, nullptr);

    // White space is trimmed from both ends before the summary is sent, but the text inside is
    // kept.
    type ("  rain\t\n");
    EXPECT_EQ (summaries, juce::StringArray ("rain"));
    EXPECT_TRUE ((bool) application.app->v5Prefs.getProperty ("leftSummaryOnTextChange"));

    // This second slot sleeps inside the signal call, so the box sees the emission take 50 ms
    // longer than its limit.
    box->summaryText.connect ([] (const juce::String&) { juce::Thread::sleep (SearchBox::slowSummaryMilliseconds + 50); });
    type ("wind");
    EXPECT_FALSE ((bool) application.app->v5Prefs.getProperty ("leftSummaryOnTextChange"));
    EXPECT_TRUE (log.contains ("Turning off leftSummaryOnTextChange"));

    type ("rain");
    // "rain" and "wind" were recorded; the last "rain" is not, because the slow call before it
    // wrote false to the preference.
    EXPECT_EQ (summaries.size(), 2);
}

TEST_F (SearchBoxTest, TheFieldIsTheBoxsOnlyChild)
{
    ASSERT_EQ (box->getNumChildComponents(), 1);
    EXPECT_EQ (box->getField()->getName(), "searchField");
    // The field is 5 narrower and 4 lower than the 100 by 26 box.
    EXPECT_EQ (box->getField()->getBounds(), juce::Rectangle<int> (0, 0, 95, 22));
    box->setPlaceholder ("Search");
    EXPECT_EQ (box->getField()->getEditor().getTextToShowWhenEmpty(), "Search");
}

TEST_F (SearchBoxTest, EachEscapeKeyPressInTheFieldReachesTheBoxOnce)
{
    auto& editor = box->getField()->getEditor();
    // A press handled by both the editor and the box would give two commands, so two presses would
    // end with four instead of two.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qltest::waitUntil ([this] { return recorder.performed.size() == 1; }));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qltest::waitUntil ([this] { return recorder.performed.size() == 2; }));
    qltest::runMessageLoopFor (30);   // shows that no third command follows

    EXPECT_EQ (done, 2);
    EXPECT_EQ (recorder.performed, (juce::Array<juce::CommandID> { 8368, 8368 }));
}
