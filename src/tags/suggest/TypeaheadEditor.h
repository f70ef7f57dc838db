#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/** Where a type-ahead editor's candidates come from. */
class TypeAheadProvider
{
public:
    virtual ~TypeAheadProvider() = default;
    virtual juce::StringArray getWords (const juce::String& text) = 0;
};

/** A fixed word list: the words that contain the text, ignoring case, in list order (every
    word for an empty text). The field editors install one with a metadata field's words. */
class RDBProvider : public TypeAheadProvider
{
public:
    void setWords (const juce::StringArray& newWords)  { words = newWords; }
    const juce::StringArray& getWordList() const noexcept  { return words; }
    juce::StringArray getWords (const juce::String& text) override;

private:
    juce::StringArray words;
};

/** Completions from the spelling service; the default provider. */
class SSCEProvider : public TypeAheadProvider
{
public:
    juce::StringArray getWords (const juce::String& text) override;
};

/** A text editor whose right-click menu its owner can extend: the extra items are added after
    the standard ones (and a separator), and item 1000 runs the owner's action. */
class ContextAwareTextEditor : public juce::TextEditor
{
public:
    ContextAwareTextEditor() : juce::TextEditor ({}, 0) {}

    std::function<void (juce::PopupMenu&)> menuItems;
    std::function<void()> menuAction;

    void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event) override;
    void performPopupMenuAction (int menuItemID) override;

    static constexpr int learnItemId = 1000;
};

class TypeaheadEditor;

/** The floating list of candidates under a type-ahead editor: at most ten rows of the editor's
    font height + 5, the selected row dark on light. A click or Return chooses a row; a move or a
    visibility change of the editor dismisses the list. Owned by its editor. */
class TypeaheadPopupMenu : public juce::Component,
                           public juce::ListBoxModel,
                           private juce::ComponentMovementWatcher
{
public:
    TypeaheadPopupMenu (TypeaheadEditor& owner, int fontHeight);
    ~TypeaheadPopupMenu() override;

    std::function<void()> onDismiss;
    std::function<void (const juce::String&)> onChosen;

    void setWords (const juce::StringArray& words);
    void focusList();

    const juce::StringArray& getWords() const noexcept  { return words; }
    juce::ListBox& getList() noexcept                     { return list; }

    void resized() override;
    void paint (juce::Graphics&) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    static constexpr int maximumRows = 10;

private:
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    /** The callbacks delete this list: they run once the list's own call has returned. */
    void choose (int row);
    void dismissLater();

    juce::ListBox list;
    juce::StringArray words;

    JUCE_DECLARE_NON_COPYABLE (TypeaheadPopupMenu)
};

/**
    A one-line text field that completes the word at the caret: after each change it asks its
    provider for candidates of that word (two characters or more) and lists them under the field;
    a choice replaces the word. Down moves into the list, a letter typed there comes back to the
    field, Escape closes the list and then calls onEscape, Return calls onReturn. Its right-click
    menu offers "Learn:" and the word for a misspelt word of three letters or more (spelling
    provider) or the provider's words (word list).

    Made by the floating field editor and by script-built panels ("autocomplete"); message
    thread only.
*/
class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        private juce::Timer
{
public:
    explicit TypeaheadEditor (bool typeAhead);
    ~TypeaheadEditor() override;

    std::function<void()> onFocusLost, onEscape, onReturn;

    juce::String getText() const;
    /** With notify, the change completes like typing. */
    void setText (const juce::String& text, bool notify);
    void setFontHeight (int height);
    void setProvider (std::unique_ptr<TypeAheadProvider> provider);
    TypeAheadProvider* getProvider() const noexcept  { return provider.get(); }
    /** Selects the text up to its last "."; nothing without one. */
    void selectNameWithoutExtension();
    void dismissPopup();
    /** The program is in front and the editor, its field or its list holds the keyboard focus. */
    bool hasFocus() const;

    ContextAwareTextEditor& getEditor() noexcept            { return field; }
    TypeaheadPopupMenu* getPopup() const noexcept           { return popup.get(); }
    juce::Range<int> getWordRange() const noexcept          { return wordRange; }
    juce::String getContextWord() const                     { return contextWord; }
    bool isTypeAheadOn() const noexcept                     { return typeAhead; }

    /** Whether the program is the foreground process; JUCE's unless a test replaces it. */
    static std::function<bool()> foregroundCheck;

    /** The word range that holds the caret: typing takes start < caret <= end, the menu
        start <= caret <= end; a later range replaces an earlier one. */
    static juce::Range<int> wordAt (const juce::String& text, int caret, bool forMenu);

    void textEditorTextChanged (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void focusLost (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

private:
    void timerCallback() override;
    void showPopup();
    void insertWord (const juce::String& word);
    void addMenuItems (juce::PopupMenu& menu);
    void runMenuAction();

    ContextAwareTextEditor field;
    std::unique_ptr<TypeaheadPopupMenu> popup;
    std::unique_ptr<TypeAheadProvider> provider;
    juce::Range<int> wordRange;
    int fontHeight = 0;
    juce::String contextWord;
    bool typeAhead;

    JUCE_DECLARE_NON_COPYABLE (TypeaheadEditor)
};
