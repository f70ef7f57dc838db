/*
 * Tests the text editor that offers words in a popup list while the user types. The fixture puts
 * an editor on the desktop with a provider that logs its questions; typed text leads to a posted
 * change message, the provider is asked for the word at the caret, and its answer fills or closes
 * the popup. Key presses are handed in directly, with the component they come from, to follow
 * control between editor and list. Other tests cover the static word rules, the context menu with
 * its spelling items, and the focus timer.
 */
#include "QLTestSupport.h"

#include "../spelling/SpellingTestLexicons.h"
#include "tags/suggest/TypeaheadEditor.h"

namespace
{
/** A provider that records what it was asked and answers with fixed words. */
struct RecordingProvider : public TypeAheadProvider
{
    // Points to the fixture's log, not owned: the editor owns the provider and drops it when
    // another is set, while the log has to go on.
    juce::StringArray* asked;
    juce::StringArray words;
    RecordingProvider (juce::StringArray& log, juce::StringArray answer) : asked (&log), words (std::move (answer)) {}
    // The words come back whatever the text is, so these tests see the editor's behaviour and not
    // a provider's matching.
    juce::StringArray getWords (const juce::String& text) override  { asked->add (text); return words; }
};

/** An editor on the desktop, in front, with a provider of the test's. */
struct TypeaheadTest : public ::testing::Test
{
    std::unique_ptr<TypeaheadEditor> editor;
    juce::StringArray asked;
    // Saved by the initialiser, which runs before the constructor body replaces the check.
    std::function<bool()> previousForeground = TypeaheadEditor::foregroundCheck;

    TypeaheadTest()
    {
        // Set before the editor exists, so a test run behind another window does not look like a
        // lost foreground.
        TypeaheadEditor::foregroundCheck = [] { return true; };
        editor = std::make_unique<TypeaheadEditor> (true);
        editor->setBounds (100, 100, 300, 24);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setFontHeight (15);
    }

    ~TypeaheadTest() override
    {
        // The editor goes first: its provider points into the log, and its timer should not meet
        // the restored check.
        editor = nullptr;
        TypeaheadEditor::foregroundCheck = previousForeground;
    }

    void provide (const juce::StringArray& words)
    {
        // Takes effect at the next question; a list already open stays as it is until more text is
        // typed.
        editor->setProvider (std::make_unique<RecordingProvider> (asked, words));
    }

    /** Types as the user does: at the caret, then the field's change message. */
    void type (const juce::String& text)
    {
        editor->getEditor().insertTextAtCaret (text);
        // The change message is posted, so without this step the provider would not have been
        // asked yet. A failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE (qltest::deliverPostedMessages());
    }
};

TEST_F (TypeaheadTest, OneLetterAsksNothingTwoAskForTheWordAtTheCaret)
{
    provide ({ "rain" });
    type ("r");
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (editor->getPopup(), nullptr);
    type ("a");
    // One entry in the log: the single letter before it asked nothing.
    EXPECT_EQ (asked, juce::StringArray ("ra"));
    ASSERT_NE (editor->getPopup(), nullptr);

    type (" ");   // the word at the caret is the space: the list closes
    EXPECT_EQ (editor->getPopup(), nullptr);
}

TEST_F (TypeaheadTest, AChosenWordReplacesTheWholeWordAtTheCaretAndTheCaretGoesToTheEnd)
{
    provide ({ "rain" });
    editor->setText ("heavy rx wind", false);
    editor->getEditor().setCaretPosition (7);   // inside "rx": the whole word is completed
    // Selects the x, so the typed a replaces it and the caret ends at 8, right behind "ra".
    editor->getEditor().setHighlightedRegion ({ 7, 8 });
    editor->getEditor().insertTextAtCaret ("a");   // "heavy ra wind", caret after "ra"
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (editor->getText(), "heavy ra wind");
    EXPECT_EQ (editor->getWordRange(), juce::Range<int> (6, 8));
    ASSERT_NE (editor->getPopup(), nullptr);

    // Chooses row 0, the only word offered.
    editor->getPopup()->returnKeyPressed (0);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (editor->getText(), "heavy rain wind");
    // The caret goes to the end of the whole text, 15, not to the end of the new word at 10.
    EXPECT_EQ (editor->getEditor().getCaretPosition(), editor->getText().length());
    EXPECT_EQ (editor->getPopup(), nullptr);
}

TEST_F (TypeaheadTest, TheWordRangeRulesForTypingAndForTheMenu)
{
    EXPECT_EQ (TypeaheadEditor::wordAt ("heavy ra wind", 8, false), juce::Range<int> (6, 8));
    // Position 6 touches two ranges, the space at 5 to 6 and the word at 6 to 8. Typing takes the
    // one that ends at the caret, the menu the one that starts there.
    EXPECT_EQ (TypeaheadEditor::wordAt ("heavy ra wind", 6, false), juce::Range<int> (5, 6));   // the space
    EXPECT_EQ (TypeaheadEditor::wordAt ("heavy ra wind", 6, true), juce::Range<int> (6, 8));    // a later range wins
    // While typing, a range must begin before the caret, so at the very start there is no word.
    EXPECT_EQ (TypeaheadEditor::wordAt ("rain", 0, false), juce::Range<int>());
}

TEST_F (TypeaheadTest, AWordListMatchesAnywhereIgnoringCaseAndTheListIsAtMostTenRows)
{
    RDBProvider list;
    list.setWords ({ "Rain", "Brain", "Train" });
    EXPECT_EQ (list.getWords ("AI"), juce::StringArray ({ "Rain", "Brain", "Train" }));
    EXPECT_EQ (list.getWords ("rai"), juce::StringArray ({ "Rain", "Brain", "Train" }));
    EXPECT_EQ (list.getWords ("br"), juce::StringArray ("Brain"));
    // An empty text matches the whole list, in its own order.
    EXPECT_EQ (list.getWords (""), juce::StringArray ({ "Rain", "Brain", "Train" }));

    juce::StringArray many;
    for (int i = 0; i < 25; ++i)
        many.add ("word" + juce::String (i));
    provide (many);
    type ("wo");
    auto* popup = editor->getPopup();
    ASSERT_NE (popup, nullptr);
    const auto screen = editor->getScreenBounds();
    // The list is 3 narrower than the editor at each side, begins 5 below it, and shows ten rows
    // of 20 for the 25 words.
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (screen.getX() + 3, screen.getBottom() + 5, screen.getWidth() - 6, 10 * 20));
    EXPECT_EQ (popup->getList().getRowHeight(), 20);

    provide ({ "a1", "a2", "a3" });
    // Any letter will do: it makes the editor ask the new provider, and the height follows its
    // three words.
    type ("x");
    ASSERT_NE (editor->getPopup(), nullptr);
    EXPECT_EQ (editor->getPopup()->getHeight(), 3 * 20);

    provide ({});
    type ("y");
    EXPECT_EQ (editor->getPopup(), nullptr);   // no words: closed
}

TEST_F (TypeaheadTest, DownGoesToTheListALetterComesBackEscapeClosesThenCallsOnEscape)
{
    int escapes = 0;
    editor->onEscape = [&] { ++escapes; };
    provide ({ "rain", "rainbow" });
    type ("ra");
    ASSERT_NE (editor->getPopup(), nullptr);

    // The second argument names where the key came from; the same function serves the text field
    // and the list.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey), &editor->getEditor()));
    EXPECT_EQ (editor->getPopup()->getList().getSelectedRow(), 0);

    // A letter pressed in the list goes into the text, "ra" becoming "rai", and the row loses its
    // selection, so the user is typing again.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('i', {}, 'i'), editor->getPopup()));
    EXPECT_EQ (editor->getText(), "rai");
    EXPECT_EQ (editor->getPopup()->getList().getSelectedRow(), -1);

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &editor->getEditor()));
    EXPECT_EQ (editor->getPopup(), nullptr);
    // The first Escape is spent on closing the list; only the next one, with no list open, reaches
    // the owner.
    EXPECT_EQ (escapes, 0);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &editor->getEditor()));
    EXPECT_EQ (escapes, 1);
}

TEST_F (TypeaheadTest, WithTypeAheadOffNothingIsAskedAndTheMenuHasOnlyItsStandardItems)
{
    TypeaheadEditor plain (false);
    plain.setProvider (std::make_unique<RecordingProvider> (asked, juce::StringArray ("rain")));
    plain.setText ("rain", true);
    // Four letters and a provider would be enough for a question, so the empty log shows that the
    // constructor's flag turns it off.
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (plain.getPopup(), nullptr);

    juce::PopupMenu menu;
    plain.getEditor().addPopupMenuItems (menu, nullptr);
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        EXPECT_NE (items.getItem().itemID, ContextAwareTextEditor::learnItemId);
}

TEST_F (TypeaheadTest, TheMenuOffersLearnOnlyForAMisspeltWordOfThreeLettersOrMore)
{
    qltest::SpellingTestLexicons lexicons;
    qltest::SpellingTestLexicons::clearIgnoreLists();

    // Returns the text of the Learn item, or an empty string if the menu has none. It also leaves
    // the text and the caret in the editor, which the learning step below relies on.
    auto learnItem = [&] (const juce::String& text) -> juce::String
    {
        editor->setText (text, false);
        editor->getEditor().setCaretPosition (1);
        juce::PopupMenu menu;
        editor->getEditor().addPopupMenuItems (menu, nullptr);
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().itemID == ContextAwareTextEditor::learnItemId)
                return items.getItem().text;
        return {};
    };

    EXPECT_EQ (learnItem ("teh"), "Learn:teh");
    // "the" is spelt correctly and "te" has under three letters, so neither gets the item.
    EXPECT_EQ (learnItem ("the"), "");
    EXPECT_EQ (learnItem ("te"), "");

    // Called for its side effect: the menu action that follows learns the word at the caret.
    learnItem ("wombet");
    editor->getEditor().performPopupMenuAction (ContextAwareTextEditor::learnItemId);
    SSCELookupWord spelling;
    EXPECT_TRUE (spelling.isCorrect ("wombet"));

    // A word list's menu lists its words from id 100.
    auto list = std::make_unique<RDBProvider>();
    list->setWords ({ "Rain", "Wind" });
    editor->setProvider (std::move (list));
    juce::PopupMenu menu;
    editor->getEditor().addPopupMenuItems (menu, nullptr);
    juce::StringArray items;
    // Picks out the id range of the word entries, so other menu items do not count.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID >= 100 && it.getItem().itemID < 1000)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "100 Rain", "101 Wind" }));
}

TEST_F (TypeaheadTest, TheTimerClosesTheListAndReportsAFocusLossOrALostForeground)
{
    int losses = 0;
    editor->onFocusLost = [&] { ++losses; };
    provide ({ "rain" });
    type ("ra");
    ASSERT_NE (editor->getPopup(), nullptr);

    juce::TextEditor elsewhere;
    elsewhere.setBounds (500, 500, 100, 24);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);
    // Moves the focus to another window of the same program; the foreground check still says true,
    // so the focus alone causes the report.
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (qltest::waitUntil ([&] { return losses > 0; }));
    // The list is already closed by the time the first loss has been reported.
    EXPECT_EQ (editor->getPopup(), nullptr);
}

TEST_F (TypeaheadTest, SelectNameWithoutExtensionSelectsUpToTheLastDot)
{
    editor->setText ("rain.take.wav", false);
    editor->selectNameWithoutExtension();
    // The last dot is at 9, so "rain.take" is selected and ".wav" left out; the earlier dot does
    // not count.
    EXPECT_EQ (editor->getEditor().getHighlightedRegion(), juce::Range<int> (0, 9));
    editor->setText ("rain", false);
    editor->selectNameWithoutExtension();
    // Without a dot nothing is selected, not the whole name.
    EXPECT_TRUE (editor->getEditor().getHighlightedRegion().isEmpty());
}
}
