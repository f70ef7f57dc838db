#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class SSCELookupWord;
class QLSpellCheckSuggestions;

/** One segment of the checked text: its text and colour, and for a misspelt one its
    suggestions (in its capitalisation) and where it was laid out. */
struct SpellCheckToken
{
    juce::AttributedString text;
    juce::StringArray suggestions;
    bool misspelt = false;
    juce::Rectangle<float> bounds;

    juce::String getText() const  { return text.getText(); }
};

/** The bubble under a misspelt word: its first suggestion (a click takes it), half opaque until
    the mouse is over it; a right click offers "Learn Word", "Ignore Word" and every suggestion. */
class QLSpellCheckSuggestionComponent : public juce::BubbleComponent
{
public:
    QLSpellCheckSuggestionComponent (QLSpellCheckSuggestions& panel, int tokenIndex,
                                     const juce::String& word, const juce::StringArray& suggestions);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** What a choice of the right-click menu does (1 learn, 2 ignore, 5 on: a suggestion). */
    void menuItemChosen (int result);

    const juce::StringArray& getSuggestions() const noexcept  { return suggestions; }
    juce::String getWord() const                               { return word; }

private:
    QLSpellCheckSuggestions& panel;
    int tokenIndex;
    juce::String word;
    juce::StringArray suggestions;
};

/** The busy indicator while the walk moves on: the look-and-feel's spinning wait, redrawn
    every 20 ms. */
class QLSpinner : public juce::Component,
                  private juce::Timer
{
public:
    QLSpinner();
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override  { repaint(); }
};

/**
    One record's text in the spell checker: the words in order, misspelt ones in red with a
    suggestion bubble under each. The user replaces, edits, ignores and learns words, each an
    undoable step of the panel's own history; the worker's commands drive the actions and its
    three callbacks (commit, move on, go back) take the panel's text on.

    The spell-check worker makes one per record shown and owns it. Message thread only.
*/
class QLSpellCheckSuggestions : public juce::Component,
                                private juce::ValueTree::Listener,
                                private juce::TextEditor::Listener,
                                private juce::AsyncUpdater
{
public:
    QLSpellCheckSuggestions();
    ~QLSpellCheckSuggestions() override;

    std::function<void()> commit, moveOn, goBack;

    void setText (const juce::String& text);
    juce::String getText() const  { return currentText; }
    juce::String getOriginalText() const  { return originalText; }

    bool hasMisspeltWords() const;
    bool canUndo() const  { return undoManager.canUndo(); }
    bool canRedo() const  { return undoManager.canRedo(); }
    bool hasUncommittedReplacements() const;

    // The worker's commands.
    void ignoreOne()    { ignoreMisspelt (true); }
    void ignoreAll()    { ignoreMisspelt (false); }
    void learnFirst();
    void replaceOne()   { replaceMisspelt (true); }
    void replaceAll()   { replaceMisspelt (false); }
    void editFirstMisspelt();
    void moveToNext();
    void commitText();
    void commitAll();
    void undo();
    void redo();

    // What the bubbles and the inline editor do.
    void replace (int tokenIndex, const juce::String& newWord);
    void ignore (const juce::String& word);
    void learn (const juce::String& word);
    void openEditor (int tokenIndex);

    void showSpinner();
    QLSpinner* getSpinner() const noexcept  { return spinner.get(); }

    const juce::Array<SpellCheckToken>& getTokens() const noexcept  { return tokens; }
    const juce::OwnedArray<QLSpellCheckSuggestionComponent>& getBubbles() const noexcept  { return bubbles; }
    juce::TextEditor& getInlineEditor() noexcept  { return inlineEditor; }
    int getEditIndex() const noexcept             { return editIndex; }
    juce::ValueTree getHistory() const            { return history; }
    juce::UndoManager& getUndoManager() noexcept  { return undoManager; }

    /** The right-click menu's items: "Undo …" (1) and "Redo …" (2) as they apply. */
    juce::PopupMenu createUndoMenu() const;

    /** Whether the Ok/Cancel box asked before moving on with uncommitted replacements was
        answered Ok; the system's box unless a test replaces it. */
    static std::function<bool (const juce::String& title, const juce::String& message)> confirmMoveOn;

    /** Moves the edit index to the next (or previous) word, skipping spaces and punctuation. */
    void traverse (bool forwards);

    static constexpr juce::uint32 backgroundColour = 0xffd3d3d3, misspeltColour = 0xffff0000;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;

private:
    void rebuild();
    void layoutText();
    /** The token that holds a character of the text (the tokens in order), -1 past the end. */
    int tokenAt (int character) const;
    void ignoreMisspelt (bool onlyFirst);
    void replaceMisspelt (bool onlyFirst);
    void hideEditor();
    juce::String lexiconForUndo() const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void handleAsyncUpdate() override;

    juce::String originalText, currentText;
    juce::ValueTree history { "history" };
    juce::UndoManager undoManager;
    juce::Array<SpellCheckToken> tokens;
    juce::AttributedString attributed;
    juce::TextLayout layout;
    juce::Rectangle<int> textArea;
    juce::OwnedArray<QLSpellCheckSuggestionComponent> bubbles;
    juce::TextEditor inlineEditor;
    int editIndex = -1;
    std::unique_ptr<QLSpinner> spinner;
    std::unique_ptr<SSCELookupWord> spelling;

    JUCE_DECLARE_NON_COPYABLE (QLSpellCheckSuggestions)
};
