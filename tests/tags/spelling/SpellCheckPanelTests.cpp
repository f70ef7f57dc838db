/*
 * Drives the suggestions panel directly, calling its methods and passing it key presses without a
 * window. Text goes in through setText and is split into tokens; replacing, ignoring and learning
 * then change the tokens, the shared lexicons and the undo history together. The panel reports
 * outward through its moveOn, commit and goBack callbacks, which the fixture counts. Several tests
 * hold an SSCELookupWord of their own to see what the panel did to the shared words and
 * replacements.
 */
#include "SpellingTestLexicons.h"

#include "tags/spellcheck/QLSpellCheckSuggestions.h"

namespace
{
// The hook for the confirmation question is static, so it outlasts a panel and is swapped for the
// length of a test. The lexicons are declared first and so are destroyed last, after the panel
// that uses them.
struct SpellCheckPanelTest : public ::testing::Test
{
    qltest::SpellingTestLexicons lexicons;
    std::unique_ptr<QLSpellCheckSuggestions> panel;
    int moves = 0, commits = 0, backs = 0;
    // Saved by the member initialiser, before the constructor body installs its own function.
    std::function<bool (const juce::String&, const juce::String&)> previousConfirm = QLSpellCheckSuggestions::confirmMoveOn;
    juce::StringArray asked;
    // Refusal is the default: a test that expects a move past the question has to set this to
    // true.
    bool answer = false;

    SpellCheckPanelTest()
    {
        qltest::SpellingTestLexicons::clearIgnoreLists();
        // Records the question and answers from the fixture in place of a dialog. It captures
        // this, so it must not stay installed once the fixture is gone.
        QLSpellCheckSuggestions::confirmMoveOn = [this] (const juce::String& title, const juce::String& message)
        {
            asked.add (title + " / " + message);
            return answer;
        };
        // Ignored words go to the temporary list unless a test switches the preference.
        lexicons.app->v5Prefs.setProperty ("tempLex", true, nullptr);
        makePanel();
    }

    ~SpellCheckPanelTest() override
    {
        panel = nullptr;
        QLSpellCheckSuggestions::confirmMoveOn = previousConfirm;
        lexicons.app->v5Prefs.removeProperty ("tempLex", nullptr);
    }

    // Gives a panel with no history and no pending replacements. The counters belong to the
    // fixture and carry on, so a test that calls this again goes on from its earlier totals.
    void makePanel()
    {
        panel = std::make_unique<QLSpellCheckSuggestions>();
        panel->setSize (600, 200);
        panel->moveOn = [this] { ++moves; };
        panel->commit = [this] { ++commits; };
        panel->goBack = [this] { ++backs; };
    }

    // In text order with repeats kept: a text with "teh" twice gives it twice.
    juce::StringArray misspelt() const
    {
        juce::StringArray words;
        for (const auto& token : panel->getTokens())
            if (token.misspelt)
                words.add (token.getText());
        return words;
    }
};

TEST_F (SpellCheckPanelTest, TokensAlternateOpacityAndMisspeltOnesAreRedWithABubble)
{
    panel->setText ("the teh cat");
    const auto& tokens = panel->getTokens();
    // Spaces are tokens too: "the", " ", "teh", " ", "cat", which puts the misspelt word at index
    // 2.
    ASSERT_EQ (tokens.size(), 5);
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto colour = tokens[i].text.getAttribute (0).colour;
        // 0.9 of 255 is 229.5, so the stored alpha is 229 or 230, which reads back as about 0.898
        // or 0.902. The tolerance covers both, and likewise a half for the bubble below.
        EXPECT_NEAR (colour.getFloatAlpha(), i % 2 == 0 ? 0.9f : 1.0f, 0.005f) << i;   // 8-bit alpha
        // Alpha is set to full on both sides so that only the colour is compared: opaque black for
        // ordinary tokens.
        EXPECT_EQ (colour.withAlpha (1.0f).getARGB(), i == 2 ? QLSpellCheckSuggestions::misspeltColour : 0xff000000u) << i;
    }
    EXPECT_EQ (misspelt(), juce::StringArray ("teh"));
    ASSERT_EQ (panel->getBubbles().size(), 1);
    auto* bubble = panel->getBubbles()[0];
    int w = 0, h = 0;
    bubble->getContentSize (w, h);
    EXPECT_EQ (w, 100);
    EXPECT_EQ (h, 30);
    EXPECT_NEAR (bubble->getAlpha(), 0.5f, 0.005f);
    EXPECT_EQ (bubble->getSuggestions()[0], "the");
    // Layout is done by the time setText returns; no message has to be delivered first.
    EXPECT_FALSE (tokens[2].bounds.isEmpty());
}

TEST_F (SpellCheckPanelTest, FileNamesSplitAtTheDotAndContractionsOfAKnownStemAreOrdinary)
{
    panel->setText ("teh.wav");
    juce::StringArray texts;
    for (const auto& token : panel->getTokens())
        texts.add (token.getText());
    // The dot is a token of its own, so the name can be corrected while the extension stays.
    EXPECT_EQ (texts, juce::StringArray ({ "teh", ".", "wav" }));

    // "hello" is in the dictionary, which carries "hello's". The other two contain the misspelt
    // "teh", but a digit or an underscore exempts the whole token.
    panel->setText ("hello's 12teh teh_x");
    EXPECT_TRUE (misspelt().isEmpty());
    EXPECT_EQ (panel->getText(), "hello's 12teh teh_x");
}

TEST_F (SpellCheckPanelTest, ReplaceUndoAndRedoRestoreTextAndRememberedReplacement)
{
    SSCELookupWord spelling;
    panel->setText ("teh cat");
    // The first argument is the token index. The choice is remembered as the replacement for "teh"
    // as well, so undo and redo have two things to restore.
    panel->replace (0, "ten");   // not the engine's own first choice
    EXPECT_EQ (panel->getText(), "ten cat");
    EXPECT_TRUE (panel->hasUncommittedReplacements());
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "ten");

    panel->undo();
    EXPECT_EQ (panel->getText(), "teh cat");
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "the");
    EXPECT_TRUE (panel->canRedo());

    panel->redo();
    EXPECT_EQ (panel->getText(), "ten cat");
    EXPECT_EQ (spelling.getBestSuggestion ("teh"), "ten");
    spelling.removeReplacement ("teh");
}

TEST_F (SpellCheckPanelTest, UndoingAnIgnoreUsesTheLexiconItWasAddedToEvenAfterTheModeChanged)
{
    panel->setText ("rian wnid");
    ASSERT_EQ (misspelt(), juce::StringArray ({ "rian", "wnid" }));

    // The panel was made while the temporary mode was on, so the permanent list is used below only
    // if the mode is read when the word is ignored.
    lexicons.app->v5Prefs.setProperty ("tempLex", false, nullptr);
    panel->ignoreOne();
    EXPECT_EQ (moves, 0);   // another misspelt word is left
    SSCELookupWord spelling;
    EXPECT_TRUE (spelling.isCorrect ("rian"));
    EXPECT_TRUE (SSCELookupWord::permanentIgnoreFile().loadFileAsString().contains ("rian"));
    EXPECT_EQ (misspelt(), juce::StringArray ("wnid"));

    // The mode now names the other list. Undo must still take "rian" out of the permanent one, or
    // the word would stay ignored there.
    lexicons.app->v5Prefs.setProperty ("tempLex", true, nullptr);
    panel->undo();
    EXPECT_FALSE (spelling.isCorrect ("rian"));
    EXPECT_FALSE (SSCELookupWord::permanentIgnoreFile().loadFileAsString().contains ("rian"));
    EXPECT_EQ (misspelt(), juce::StringArray ({ "rian", "wnid" }));

    panel->ignoreAll();
    EXPECT_TRUE (misspelt().isEmpty());
    EXPECT_EQ (moves, 0);   // two were ignored
}

TEST_F (SpellCheckPanelTest, IgnoringTheOnlyWordMovesOnUnlessAReplacementIsUncommitted)
{
    // "rian" is the only misspelt word, so ignoring it leaves nothing to do and the panel moves on
    // by itself.
    panel->setText ("rian cat");
    panel->ignoreOne();
    EXPECT_EQ (moves, 1);

    makePanel();
    panel->setText ("teh wnid");
    // Replaces the first misspelt word by its first suggestion but does not commit it. Moving on
    // after the ignore below would drop that replacement, so the panel stays.
    panel->replaceOne();
    ASSERT_EQ (misspelt(), juce::StringArray ("wnid"));
    panel->ignoreOne();
    EXPECT_EQ (moves, 1);   // stays until committed or moved on with confirmation
}

TEST_F (SpellCheckPanelTest, MovingOnWithUncommittedReplacementsAsksFirst)
{
    panel->setText ("teh cat");
    // Nothing has been replaced yet, so no question is asked.
    panel->moveToNext();
    EXPECT_EQ (moves, 1);
    EXPECT_TRUE (asked.isEmpty());

    panel->replaceOne();
    answer = false;
    panel->moveToNext();
    // Comparing the whole array also shows that the question came exactly once.
    EXPECT_EQ (asked, juce::StringArray ("Uncommitted Changes / Are you sure you want to move on without saving?"));
    EXPECT_EQ (moves, 1);
    answer = true;
    panel->moveToNext();
    EXPECT_EQ (moves, 2);
}

TEST_F (SpellCheckPanelTest, CommitAllReplacesEveryMisspeltWordByItsFirstSuggestionThenCommits)
{
    panel->setText ("teh cat teh");
    // Both occurrences are replaced first, then commit is called once for the whole text, not once
    // for each word.
    panel->commitAll();
    EXPECT_EQ (panel->getText(), "the cat the");
    EXPECT_EQ (commits, 1);
}

TEST_F (SpellCheckPanelTest, TabDoesNothingBeforeAnEditThenSkipsPunctuationAndWraps)
{
    panel->setText ("teh, cat (tea) rain");
    // No word is being edited, so there is no place to step from and the index stays at -1.
    panel->traverse (true);
    EXPECT_EQ (panel->getEditIndex(), -1);

    panel->editFirstMisspelt();
    EXPECT_EQ (panel->getEditIndex(), 0);
    EXPECT_TRUE (panel->getInlineEditor().isVisible());
    EXPECT_EQ (panel->getInlineEditor().getText(), "teh");

    juce::StringArray visited;
    // Four steps for four words: starting at "teh" they pass the comma, the spaces and the
    // brackets, stop at correct words too, and end at "teh" again.
    for (int i = 0; i < 4; ++i)
    {
        panel->traverse (true);
        visited.add (panel->getTokens()[panel->getEditIndex()].getText());
    }
    EXPECT_EQ (visited, juce::StringArray ({ "cat", "tea", "rain", "teh" }));
    // Backwards from the first word wraps to the last.
    panel->traverse (false);
    EXPECT_EQ (panel->getTokens()[panel->getEditIndex()].getText(), "rain");

    // Return in the editor replaces the word it holds.
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the moves' own openings first
    panel->openEditor (0);
    panel->getInlineEditor().setText ("the", false);
    // A juce::TextEditor reports Return through a posted message, so the text is checked only
    // after the next delivery.
    panel->getInlineEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (panel->getText(), "the, cat (tea) rain");
    EXPECT_FALSE (panel->getInlineEditor().isVisible());
}

TEST_F (SpellCheckPanelTest, LearnUpArrowTheUndoMenuAndTheSpinner)
{
    panel->setText ("hellp");
    ASSERT_EQ (misspelt(), juce::StringArray ("hellp"));
    // The only misspelt word is settled by learning it, so the panel moves on as it does after an
    // ignore.
    panel->learnFirst();
    EXPECT_EQ (moves, 1);
    SSCELookupWord spelling;
    EXPECT_TRUE (spelling.isCorrect ("hellp"));
    auto menu = panel->createUndoMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ("Undo Learn Word"));

    panel->undo();
    EXPECT_FALSE (spelling.isCorrect ("hellp"));
    menu = panel->createUndoMenu();
    items.clear();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    // The action has changed sides: the undo entry is gone and only its redo is listed.
    EXPECT_EQ (items, juce::StringArray ("Redo Learn Word"));

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (backs, 1);

    panel->showSpinner();
    ASSERT_NE (panel->getSpinner(), nullptr);
    EXPECT_EQ (panel->getSpinner()->getBounds().getCentre(), panel->getLocalBounds().getCentre());
    // Being disabled is what marks a waiting panel; the worker tests rely on it to tell a finished
    // panel from one still showing its old text.
    EXPECT_FALSE (panel->isEnabled());
    for (auto* bubble : panel->getBubbles())
        EXPECT_FALSE (bubble->isVisible());
}
}

namespace
{
// A panel narrower than its text (in a small window) wraps it: every word keeps its own place
// on its line, in reading order, and each misspelt one has its bubble under it, which takes the
// mouse rather than letting it through to the panel.
TEST_F (SpellCheckPanelTest, WrappedWordsKeepTheirPlacesAndEachBubbleTakesTheMouseUnderItsWord)
{
    panel->setSize (128, 400);
    // getComponentAt finds nothing in an invisible component, so the mouse check at the end needs
    // this.
    panel->setVisible (true);
    panel->setText ("the cat teh rain wind heavy water teh sound");
    const auto& tokens = panel->getTokens();
    // The measuring font has to match the one the panel draws with, since the widths are compared
    // to within 1.5 pixels.
    const juce::Font font (15.0f);
    juce::Rectangle<float> previous;
    juce::Array<juce::Rectangle<float>> misspelt;
    for (const auto& token : tokens)
    {
        if (token.getText().trim().isEmpty())
            continue;
        EXPECT_NEAR (token.bounds.getWidth(), font.getStringWidthFloat (token.getText()), 1.5f) << token.getText();
        // A word either starts on a lower line than the one before, or has the same top and starts
        // at or after its right edge. The half pixel allows for rounding.
        EXPECT_TRUE (previous.isEmpty() || token.bounds.getY() >= previous.getBottom() - 0.5f
                     || (token.bounds.getY() == previous.getY() && token.bounds.getX() >= previous.getRight() - 0.5f))
            << token.getText() << " at " << token.bounds.toString() << " after " << previous.toString();
        previous = token.bounds;
        if (token.misspelt)
            misspelt.add (token.bounds);
    }
    // The last word starts below the first one's line, so the text really takes more than one
    // line.
    EXPECT_GT (previous.getY(), tokens.getFirst().bounds.getBottom()) << "the text wraps";

    ASSERT_EQ (panel->getBubbles().size(), 2);
    ASSERT_EQ (misspelt.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        auto* bubble = panel->getBubbles()[i];
        const auto word = misspelt[i].toNearestInt();
        // Bubbles have whole-pixel bounds while words do not, so one pixel of rounding is allowed.
        // Bubble and word are paired by index, both in reading order.
        EXPECT_GE (bubble->getY(), word.getBottom() - 1) << i;
        EXPECT_TRUE (bubble->getBounds().getHorizontalRange().intersects (word.getHorizontalRange())) << i;
        EXPECT_EQ (panel->getComponentAt (bubble->getBounds().getCentre()), bubble) << i;
    }
}
}
