/*
 * Cuts a text into tokens, colours the misspelt ones and hangs a clickable suggestion bubble under
 * each of those. The text is a property of the value tree "history": replacing, ignoring and
 * learning write properties in undo transactions, and the tree's listener reacts by calling
 * rebuild(), so undo and redo take the same path. rebuild() makes the tokens, then layoutText()
 * gives them rectangles and new bubbles; no reference to an old token or bubble may be used after
 * such a change. An inline editor opens over the token at editIndex, and Tab moves it along.
 */
#include "tags/spellcheck/QLSpellCheckSuggestions.h"

#include "app/preferences/QLApplication.h"
#include "foundation/text/QLICUConverter.h"
#include "tags/spelling/SSCELookupWord.h"

namespace
{
const juce::Identifier textId ("text"), oldStringId ("oldstring"), newStringId ("newstring"), ignoreId ("ignore"),
                       ignoreWordId ("ignoreword"), lexId ("lex"), learnId ("learn"), learnWordId ("learnword");

/** Tokens of these characters are skipped by the keyboard's word-to-word moves. */
bool isPunctuationToken (const juce::String& text)
{
    // One such character anywhere is enough, so a token "3.5" is skipped as a whole.
    return text.containsAnyOf (" ,();.-[]\"");
}

/** The panel's rule: three letters or more, no digit or underscore, a best suggestion that is
    not the word itself, and for a contraction one that does not begin with its stem. */
bool isMisspeltSegment (const SSCELookupWord& spelling, const juce::String& word)
{
    // The cheap tests come first and spare short words, numbers and identifiers the lexicon
    // lookup.
    if (word.length() < 3 || word.containsAnyOf ("0123456789_"))
        return false;
    const auto best = spelling.getBestSuggestion (word);
    // No suggestion means the word is left alone, and so does one that differs only in case, such
    // as "paris" for "Paris".
    if (best.isEmpty() || QLICUConverter::compareIgnoreCase (best, word) == 0)
        return false;
    // For "don't" the stem is "don", so a best suggestion of "don" does not mark the word. With
    // the apostrophe in front the stem is empty, which every suggestion begins with, so such a
    // word is not marked either.
    const int apostrophe = word.lastIndexOfChar ('\'');
    return ! (apostrophe >= 0 && best.startsWith (word.substring (0, apostrophe)));
}
}

// Asked by moveToNext() before replacements are left behind. Being a static function object, it
// can be exchanged for another way of asking; this one has no callback, so it blocks until the
// user has chosen and returns true for OK.
std::function<bool (const juce::String&, const juce::String&)> QLSpellCheckSuggestions::confirmMoveOn =
    [] (const juce::String& title, const juce::String& message)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message, {}, {}, nullptr, nullptr);
};

//==================================================================================================
QLSpellCheckSuggestionComponent::QLSpellCheckSuggestionComponent (QLSpellCheckSuggestions& owner, int index,
                                                                  const juce::String& misspelt,
                                                                  const juce::StringArray& choices)
    : panel (owner), tokenIndex (index), word (misspelt), suggestions (choices)
{
    setAllowedPlacement (juce::BubbleComponent::below);
    setAlpha (0.5f);
    // A bubble lets every click through unless told otherwise: this one is clicked.
    setInterceptsMouseClicks (true, false);
}

void QLSpellCheckSuggestionComponent::getContentSize (int& width, int& height)
{
    width = 100;
    height = 30;
}

void QLSpellCheckSuggestionComponent::paintContent (juce::Graphics& g, int width, int height)
{
    // A bubble without suggestions stays blank, and a left click on it does nothing; its menu
    // still offers learning and ignoring.
    if (suggestions.isEmpty())
        return;
    g.setColour (juce::Colours::black);
    // One line at a minimum scale of 1.0: a suggestion too long for the fixed 100 pixels is cut
    // off with dots, not squeezed.
    g.drawFittedText (suggestions[0], 0, 0, width, height, juce::Justification::centred, 1, 1.0f);
}

void QLSpellCheckSuggestionComponent::mouseEnter (const juce::MouseEvent&)
{
    // Bubbles of neighbouring words can overlap, so the one under the mouse comes to the front;
    // false leaves the keyboard focus where it is.
    setAlpha (1.0f);
    toFront (false);
}

void QLSpellCheckSuggestionComponent::mouseExit (const juce::MouseEvent&)  { setAlpha (0.5f); }

void QLSpellCheckSuggestionComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (1, TRANS ("Learn Word"));
        menu.addItem (2, TRANS ("Ignore Word"));
        menu.addSeparator();
        // Suggestions start at id 5, clear of the two fixed commands and of 0, which the menu
        // returns when dismissed.
        for (int i = 0; i < suggestions.size(); ++i)
            menu.addItem (5 + i, suggestions[i]);
        // The menu is asynchronous, and any layout in the meantime deletes this bubble; the safe
        // pointer then turns null and the choice is dropped.
        juce::Component::SafePointer<QLSpellCheckSuggestionComponent> safe (this);
        menu.showMenuAsync ({}, [safe] (int result)
        {
            if (safe != nullptr)
                safe->menuItemChosen (result);
        });
    }
    else if (event.mods.isLeftButtonDown() && ! suggestions.isEmpty())
    {
        panel.replace (tokenIndex, suggestions[0]);   // deletes this bubble: nothing after it
    }
}

// Turns a menu id back into an action: 7 is the third suggestion, index 2. Each action can rebuild
// the panel and delete this bubble, so no member may be touched after the call.
void QLSpellCheckSuggestionComponent::menuItemChosen (int result)
{
    if (result == 1)
        panel.learn (word);
    else if (result == 2)
        panel.ignore (word);
    else if (result >= 5 && result - 5 < suggestions.size())
        panel.replace (tokenIndex, suggestions[result - 5]);
}

//==================================================================================================
QLSpinner::QLSpinner()
{
    // Clicks pass through to whatever lies beneath the animation.
    setInterceptsMouseClicks (false, false);
    startTimer (20);
}

void QLSpinner::paint (juce::Graphics& g)
{
    // The standard look-and-feel derives the animation's phase from the clock, so no frame counter
    // is kept here.
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (0xff555555), 0, 0, getWidth(), getHeight());
}

//==================================================================================================
namespace
{
// Keeps keyboard traversal inside the panel: a move to the next or previous component becomes a
// move of the inline editor, and the panel itself is returned as the target. With no token being
// edited the move does nothing, and the focus still stays here.
class SpellCheckTraverser : public juce::ComponentTraverser
{
public:
    explicit SpellCheckTraverser (QLSpellCheckSuggestions& owner) : panel (owner) {}

    juce::Component* getDefaultComponent (juce::Component*) override  { return &panel; }
    juce::Component* getNextComponent (juce::Component*) override      { panel.traverse (true); return &panel; }
    juce::Component* getPreviousComponent (juce::Component*) override  { panel.traverse (false); return &panel; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override  { return { &panel }; }

private:
    QLSpellCheckSuggestions& panel;
};
}

QLSpellCheckSuggestions::QLSpellCheckSuggestions()
    : spelling (std::make_unique<SSCELookupWord>())
{
    setWantsKeyboardFocus (true);
    inlineEditor.setMultiLine (false);
    inlineEditor.setFont (juce::Font (15.0f));
    inlineEditor.addListener (this);
    // Added hidden; openEditor() places it over a token and shows it.
    addChildComponent (inlineEditor);
    history.addListener (this);
}

// The listeners come off and the bubbles, which hold a reference to the panel, go before the
// members are destroyed, so nothing can call back into a half-destroyed panel.
QLSpellCheckSuggestions::~QLSpellCheckSuggestions()
{
    spinner = nullptr;
    history.removeListener (this);
    bubbles.clear();
    inlineEditor.removeListener (this);
}

void QLSpellCheckSuggestions::setText (const juce::String& text)
{
    originalText = text;
    // A property set to the value it already has sends no change message, so this case is noted
    // beforehand and rebuilt by hand below.
    const bool same = history.getProperty (textId).toString() == text && history.hasProperty (textId);
    history.setProperty (textId, text, &undoManager);
    // Loading a text is not a user's edit: with the history cleared, undo cannot step back into
    // the previous text.
    undoManager.clearUndoHistory();
    if (same || tokens.isEmpty())
        rebuild();
}

bool QLSpellCheckSuggestions::hasMisspeltWords() const
{
    for (const auto& token : tokens)
        if (token.misspelt)
            return true;
    return false;
}

bool QLSpellCheckSuggestions::hasUncommittedReplacements() const
{
    // replace() writes "oldstring" without the undo manager, so the property outlives setText();
    // it is the cleared undo history that makes the answer false for a newly loaded text.
    return undoManager.canUndo() && history.hasProperty (oldStringId);
}

// Makes the tokens anew from the tree's text and ends with a layout. It runs inside the tree's
// change message, so it has finished by the time a setProperty() on "text" returns.
void QLSpellCheckSuggestions::rebuild()
{
    currentText = history.getProperty (textId).toString();
    attributed = {};
    tokens.clearQuick();

    juce::Array<juce::Range<int>> segments;
    // The segments have to cover the spaces and punctuation too: replace() joins the tokens back
    // into the whole text, and a character outside every segment would be lost there.
    QLICUConverter::forEachWord (currentText, [&segments] (int start, int end) { segments.add ({ start, end }); });

    for (int i = 0; i < segments.size(); ++i)
    {
        const auto word = currentText.substring (segments[i].getStart(), segments[i].getEnd());
        SpellCheckToken token;
        token.misspelt = isMisspeltSegment (*spelling, word);
        if (token.misspelt)
            for (const auto& suggestion : spelling->getSuggestions (word))
                token.suggestions.add (QLICUConverter::applyCaseStyle (word, suggestion));

        // Neighbours differ in opacity, so each token lays out as a run of its own.
        const auto colour = juce::Colour (token.misspelt ? misspeltColour : 0xff000000).withAlpha (i % 2 == 0 ? 0.9f : 1.0f);
        token.text.append (word, juce::Font (15.0f), colour);
        // The same words go into the attributed text in the same order, so a character position in
        // the layout can be traced to its token by adding up lengths, as tokenAt() does.
        attributed.append (word, juce::Font (15.0f), colour);
        tokens.add (token);
    }
    layoutText();
}

// Gives the tokens their rectangles in panel coordinates and replaces all the bubbles. Before the
// panel has a width the rectangles stay empty; the layout that follows the first resize fills
// them.
void QLSpellCheckSuggestions::layoutText()
{
    textArea = getLocalBounds().reduced (10);
    // The tokens may be new, so an index into the earlier list must not survive.
    editIndex = -1;
    if (getWidth() > 0)
        layout.createLayout (attributed, (float) textArea.getWidth());

    for (auto& token : tokens)
        token.bounds = {};

    // A run is one token's (neighbours differ in colour), found by the characters it stands for:
    // a line that ends where a token ends adds a run that stands for none, and a space at the
    // end of a line draws nothing, so runs and tokens do not pair up one by one.
    if (getWidth() > 0)
        for (auto& line : layout)
        {
            const auto lineY = line.getLineBoundsY();
            for (auto* run : line.runs)
            {
                if (run->glyphs.isEmpty())
                    continue;
                const int index = tokenAt (run->stringRange.getStart());
                if (index < 0)
                {
                    jassertfalse;   // more runs than tokens
                    break;
                }
                const auto runX = run->getRunBoundsX();
                // The line's vertical range already includes its origin, while a run's horizontal
                // range does not, hence the added x. With a text area at x 10, a line origin of 0
                // and a run from 24 to 54, the box spans 34 to 64.
                const auto box = juce::Rectangle<float> (line.lineOrigin.x + runX.getStart(), lineY.getStart(), runX.getLength(),
                                                         lineY.getLength())
                                     .translated ((float) textArea.getX(), (float) textArea.getY());
                auto& bounds = tokens.getReference (index).bounds;
                // A token broken over two lines ends up with the rectangle that encloses both
                // pieces.
                bounds = bounds.isEmpty() ? box : bounds.getUnion (box);
            }
        }

    // Bubbles carry their token's index, so they are made anew with each layout and never outlast
    // the list they index.
    bubbles.clear();
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& token = tokens.getReference (i);
        if (! token.misspelt)
            continue;
        auto* bubble = bubbles.add (new QLSpellCheckSuggestionComponent (*this, i, token.getText(), token.suggestions));
        // Added before it is positioned: a bubble with a parent reads the point in the parent's
        // coordinates, one without a parent as a place on the screen.
        addAndMakeVisible (bubble);
        bubble->setPosition (juce::Point<int> ((int) token.bounds.getCentreX(), (int) token.bounds.getBottom()), 10);
        // While the spinner has the panel disabled, a resize must not bring the bubbles back.
        bubble->setVisible (isEnabled());
    }
    if (spinner != nullptr)
        spinner->setCentrePosition (getLocalBounds().getCentre());
    repaint();
}

// Adds up token lengths until the character falls inside one. With tokens of 3, 1 and 4
// characters, character 3 belongs to token 1 and character 4 to token 2; 8 lies past the end and
// gives -1.
int QLSpellCheckSuggestions::tokenAt (int character) const
{
    int start = 0;
    for (int i = 0; i < tokens.size(); ++i)
    {
        const int length = tokens.getReference (i).getText().length();
        if (character < start + length)
            return i;
        start += length;
    }
    return -1;
}

void QLSpellCheckSuggestions::resized()
{
    layoutText();
}

void QLSpellCheckSuggestions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // A disabled panel shows only its background and the spinner on top of it.
    if (! isEnabled())
        return;
    layout.draw (g, textArea.toFloat());
}

//==================================================================================================
void QLSpellCheckSuggestions::replace (int tokenIndex, const juce::String& newWord)
{
    if (! juce::isPositiveAndBelow (tokenIndex, tokens.size()))
        return;
    // A copy, because the tokens are thrown away when the text changes.
    const auto oldWord = tokens.getReference (tokenIndex).getText();
    juce::String text;
    for (int i = 0; i < tokens.size(); ++i)
        text << (i == tokenIndex ? newWord : tokens.getReference (i).getText());

    spelling->setReplacement (oldWord, newWord);
    undoManager.beginNewTransaction (TRANS ("Replace Word"));
    // Written outside the undo manager so that undoing the text leaves the pair in place: undo()
    // and redo() read it afterwards. Replacing "teh" by "the" keeps "teh" and "the" here.
    history.setProperty (oldStringId, oldWord, nullptr);
    history.setProperty (newStringId, newWord, nullptr);
    // Must come last. It rebuilds the tokens and deletes the bubbles, and newWord may refer to a
    // suggestion held by either of them.
    history.setProperty (textId, text, &undoManager);
}

void QLSpellCheckSuggestions::ignore (const juce::String& word)
{
    juce::Logger::writeToLog ("Ignoring Word:" + word);
    const bool temporary = (bool) QLApplication::getInstance()->v5Prefs.getProperty ("tempLex", true);
    undoManager.beginNewTransaction (TRANS ("Ignore Word"));
    // Three properties in one transaction, so a single undo takes them all back. "ignore" is set
    // last because the listener acts on it and needs "lex" by then; that step also deletes the
    // bubble whose word may have been passed in.
    history.setProperty (ignoreWordId, word, &undoManager);
    history.setProperty (lexId, temporary ? "temp" : "perm", &undoManager);
    history.setProperty (ignoreId, word, &undoManager);
}

void QLSpellCheckSuggestions::learn (const juce::String& word)
{
    juce::Logger::writeToLog ("Learning Word:" + word);
    undoManager.beginNewTransaction (TRANS ("Learn Word"));
    // "learnword" is a second copy of the word: when an undo has removed "learn", the listener can
    // still read there what to unlearn. As in ignore(), the property that triggers the work comes
    // last.
    history.setProperty (learnWordId, word, &undoManager);
    history.setProperty (learnId, word, &undoManager);
}

// Carries out what the tree records. A property that is present comes from an action or its redo,
// one that is gone from an undo; the helper properties match no branch, so writing them has no
// effect of its own.
void QLSpellCheckSuggestions::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree listener also hears about changes in subtrees.
    if (tree != history)
        return;

    if (property == textId)
    {
        rebuild();
    }
    else if (property == ignoreId)
    {
        // An undo takes the transaction's changes back last first: "lex" and "ignoreword" still
        // hold their values when "ignore" goes.
        const bool permanent = history.getProperty (lexId, "temp").toString() == "perm";
        if (history.hasProperty (ignoreId))
        {
            const auto word = history.getProperty (ignoreId).toString();
            if (permanent)
                spelling->ignoreWordPermanently (word);
            else
                spelling->ignoreWord (word);
            spelling->removeReplacement (word);
        }
        else
        {
            const auto word = history.getProperty (ignoreWordId).toString();
            // Without the undo manager, which is in the middle of an undo at this point and must
            // not be given new actions.
            history.removeProperty (ignoreWordId, nullptr);
            if (permanent)
                spelling->unignoreWordPermanently (word);
            else
                spelling->unignoreWord (word);
        }
        rebuild();
    }
    else if (property == learnId)
    {
        if (history.hasProperty (learnId))
        {
            const auto word = history.getProperty (learnId).toString();
            spelling->learnWord (word);
            spelling->removeReplacement (word);
        }
        else
        {
            // After the first "learn" of a word is undone, "learn" is already gone but "learnword"
            // still names the word.
            const auto word = history.getProperty (learnWordId).toString();
            history.removeProperty (learnWordId, nullptr);
            spelling->unlearnWord (word);
        }
        rebuild();
    }
}

// Ignores the first misspelt word or all of them, each in a transaction of its own, so each is
// undone separately.
void QLSpellCheckSuggestions::ignoreMisspelt (bool onlyFirst)
{
    // The words first: every ignore rebuilds the tokens.
    juce::StringArray words;
    int met = 0;
    for (const auto& token : tokens)
        if (token.misspelt)
        {
            ++met;
            // Every misspelt token is counted even when only the first is taken, since the count
            // decides below whether to move on.
            if (! onlyFirst || words.isEmpty())
                words.add (token.getText());
        }
    for (const auto& word : words)
        ignore (word);
    // A count of one means nothing misspelt was left besides the word just ignored. Replacements
    // still waiting to be committed hold the panel on this text.
    if (met == 1 && ! hasUncommittedReplacements() && moveOn)
        moveOn();
}

void QLSpellCheckSuggestions::learnFirst()
{
    juce::String word;
    int met = 0;
    // The count goes up only for misspelt tokens, and the word is taken while it is still 0. With
    // three of them the first is learnt, the count is 3 and the panel stays.
    for (const auto& token : tokens)
        if (token.misspelt && met++ == 0)
            word = token.getText();
    if (met == 0)
        return;
    learn (word);
    if (met == 1 && ! hasUncommittedReplacements() && moveOn)
        moveOn();
}

void QLSpellCheckSuggestions::replaceMisspelt (bool onlyFirst)
{
    // Each replacement rebuilds the tokens and a replaced word is no longer misspelt; the scan
    // goes on from the token after it.
    for (int i = 0; i < tokens.size(); ++i)
    {
        // This reference dies in replace(), which rebuilds the list; nothing below may use it
        // after that call.
        const auto& token = tokens.getReference (i);
        if (! token.misspelt || token.suggestions.isEmpty())
            continue;
        const auto before = tokens.size();
        replace (i, token.suggestions[0]);
        if (onlyFirst)
            return;
        // With 5 tokens, replacing token 2 by a suggestion of three segments gives 7: i becomes 4,
        // and the loop's own step leads to 5, where the former token 3 now stands.
        i += tokens.size() - before;   // a replacement of several segments moves the rest on
    }
}

void QLSpellCheckSuggestions::editFirstMisspelt()
{
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens.getReference (i).misspelt)
        {
            openEditor (i);
            return;
        }
}

void QLSpellCheckSuggestions::moveToNext()
{
    // The question is asked only when there is something to lose; a refusal leaves everything as
    // it is.
    if (hasUncommittedReplacements()
        && ! confirmMoveOn (TRANS ("Uncommitted Changes"), TRANS ("Are you sure you want to move on without saving?")))
        return;
    if (moveOn)
        moveOn();
}

void QLSpellCheckSuggestions::commitText()
{
    if (commit)
        commit();
}

void QLSpellCheckSuggestions::commitAll()
{
    // Words without a suggestion stay as they are and are committed with the rest.
    replaceMisspelt (false);
    repaint();
    commitText();
}

void QLSpellCheckSuggestions::undo()
{
    // The tree's listener runs inside this call, so the tokens already show the restored text when
    // it returns. The replacement registered with the lookup is not part of the tree and is taken
    // back separately.
    undoManager.undo();
    if (history.hasProperty (oldStringId))
        spelling->removeReplacement (history.getProperty (oldStringId).toString());
}

void QLSpellCheckSuggestions::redo()
{
    undoManager.redo();
    // The counterpart of undo(): the tree brings the text back, and the pair kept by replace()
    // registers the replacement again.
    if (history.hasProperty (oldStringId) && history.hasProperty (newStringId))
        spelling->setReplacement (history.getProperty (oldStringId).toString(), history.getProperty (newStringId).toString());
}

//==================================================================================================
void QLSpellCheckSuggestions::showSpinner()
{
    spinner = std::make_unique<QLSpinner>();
    spinner->setSize (50, 50);
    spinner->setCentrePosition (getLocalBounds().getCentre());
    addAndMakeVisible (*spinner);
    // Disabling makes paint() leave out the text and layoutText() keep new bubbles hidden; the
    // bubbles that already exist are hidden by the loop below.
    setEnabled (false);
    for (auto* bubble : bubbles)
        bubble->setVisible (false);
    repaint();
}

// Opens the inline editor over a token with its text selected, so typing replaces the word. Any
// token can be edited, misspelt or not.
void QLSpellCheckSuggestions::openEditor (int tokenIndex)
{
    if (! juce::isPositiveAndBelow (tokenIndex, tokens.size()))
        return;
    editIndex = tokenIndex;
    const auto& token = tokens.getReference (tokenIndex);
    inlineEditor.setText (token.getText(), false);
    inlineEditor.selectAll();
    // Five pixels on each side make room for the editor's frame, then the box is rounded outwards:
    // x 30.4 to 55.6 grows to 25.4 to 60.6 and becomes 25 to 61.
    inlineEditor.setBounds (token.bounds.expanded (5.0f).getSmallestIntegerContainer());
    inlineEditor.setVisible (true);
    // Only a component that is showing can take the focus, so this follows setVisible().
    inlineEditor.grabKeyboardFocus();
}

void QLSpellCheckSuggestions::hideEditor()
{
    inlineEditor.setVisible (false);
}

void QLSpellCheckSuggestions::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Index and text are taken before the replacement, whose layout sets editIndex back to -1.
    const auto index = editIndex;
    const auto text = inlineEditor.getText();
    hideEditor();
    replace (index, text);
}

void QLSpellCheckSuggestions::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // With no index, Tab has no word to start from and a pending asynchronous update opens
    // nothing.
    editIndex = -1;
    hideEditor();
}

// Moves editIndex to the neighbouring word, wrapping at the ends. In "red fox", with the tokens
// "red", " " and "fox", Tab from 0 starts at 1, skips the space and stops at 2; Tab from 2 wraps
// to 0.
void QLSpellCheckSuggestions::traverse (bool forwards)
{
    if (editIndex < 0 || tokens.isEmpty())
        return;
    const int count = tokens.size();
    int start = editIndex + (forwards ? 1 : -1);
    if (start >= count)
        start = 0;
    if (start < 0)
        start = count - 1;

    // Stands as the result when the scan meets only punctuation up to the end of the list.
    int found = start;
    for (int i = start; forwards ? i < count : i >= 0; i += forwards ? 1 : -1)
        if (! isPunctuationToken (tokens.getReference (i).getText()))
        {
            found = i;
            break;
        }
    editIndex = found;
    // During a focus move the panel itself takes the focus after this returns, so the editor opens
    // from the message queue and takes it last. Several quick moves are merged into one opening,
    // at the final index.
    triggerAsyncUpdate();
}

void QLSpellCheckSuggestions::handleAsyncUpdate()
{
    // A click, Escape or a new layout may have cleared the index since the update was requested.
    if (editIndex >= 0)
        openEditor (editIndex);
}

std::unique_ptr<juce::ComponentTraverser> QLSpellCheckSuggestions::createFocusTraverser()
{
    return std::make_unique<SpellCheckTraverser> (*this);
}

bool QLSpellCheckSuggestions::keyPressed (const juce::KeyPress& key)
{
    // The key counts as handled even without a callback, so it does not travel on to the parent.
    if (key == juce::KeyPress::upKey)
    {
        if (goBack)
            goBack();
        return true;
    }
    // Key presses are compared with their modifiers, so Shift+Tab needs a test of its own.
    // Returning true keeps the default focus move from running as well.
    if (key == juce::KeyPress::tabKey || key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0))
    {
        traverse (! key.getModifiers().isShiftDown());
        return true;
    }
    return false;
}

// Offers only what the undo manager can do at the moment. The transaction's name is part of the
// item, as in "Undo Replace Word"; the ids 1 and 2 are the ones mouseDown() acts on.
juce::PopupMenu QLSpellCheckSuggestions::createUndoMenu() const
{
    juce::PopupMenu menu;
    if (undoManager.canUndo())
        menu.addItem (1, TRANS ("Undo") + " " + TRANS (undoManager.getUndoDescription()));
    if (undoManager.canRedo())
        menu.addItem (2, TRANS ("Redo") + " " + TRANS (undoManager.getRedoDescription()));
    return menu;
}

void QLSpellCheckSuggestions::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        // The panel may be gone by the time the menu is answered.
        juce::Component::SafePointer<QLSpellCheckSuggestions> safe (this);
        createUndoMenu().showMenuAsync ({}, [safe] (int result)
        {
            if (safe == nullptr)
                return;
            if (result == 1)
                safe->undo();
            else if (result == 2)
                safe->redo();
        });
        return;
    }
    // A plain click beside the editor closes it without applying its text.
    editIndex = -1;
    hideEditor();
}

// The token rectangles and the event position are both in panel coordinates, so they compare
// directly; a double click outside every token does nothing.
void QLSpellCheckSuggestions::mouseDoubleClick (const juce::MouseEvent& event)
{
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens.getReference (i).bounds.contains (event.position))
        {
            openEditor (i);
            return;
        }
}
