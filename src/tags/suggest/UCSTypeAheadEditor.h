#pragma once

#include "tags/suggest/UCSCategoryIndex.h"

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLUCSSuggestionComponent;

/**
    A one-line field in which the user types words of a UCS category: from the second character
    on, every change searches the editor's own category index (built once, in the constructor,
    from temp "catids") and offers the matching categories in a popup list. Choosing a row hands
    that category's "id" node (its "entry" children name every field of the row) to onChosen.

    Inline (the UCS chooser's header) the popup covers the editor's parent below the editor;
    floating (the results list's cell editor) it is a window of its own below the editor. While
    a popup is shown a 200 ms timer checks that the program is in front and that the field or the
    popup holds the keyboard focus. Message thread only.
*/
class UCSTypeAheadEditor : public juce::Component,
                           private juce::TextEditor::Listener,
                           private juce::KeyListener,
                           private juce::Timer
{
public:
    enum class Placement { inlinePopup, floating };

    static constexpr int focusCheckIntervalMs = 200;

    UCSTypeAheadEditor (Placement placement, const juce::String& languageCode);
    ~UCSTypeAheadEditor() override;

    /** The field or its popup no longer holds the focus, or (floating) the program went behind. */
    std::function<void()> onFocusLost;
    /** Escape while no popup is shown. */
    std::function<void()> onEscape;
    /** Return in the field or the popup. */
    std::function<void()> onReturn;
    /** A row was chosen: a copy of its "id" node. */
    std::function<void (const juce::ValueTree& idNode)> onChosen;

    void setFontHeight (float height);
    float getFontHeight() const noexcept  { return fontHeight; }
    /** Sets the text and runs the text-change handling (the suggestions) on it. */
    void setText (const juce::String& text);
    juce::String getText() const;
    /** Shown in light grey while the field is empty (several rows with different values, say). */
    void setTextToShowWhenEmpty (const juce::String& text);
    juce::String getTextToShowWhenEmpty() const;
    void selectAll();
    /** The code written into later results; the index keeps the language it was built with. */
    void setLanguageCode (const juce::String& code)  { languageCode = code; }
    juce::String getLanguageCode() const             { return languageCode; }

    void refreshSuggestions();
    /** Stops the focus timer and deletes the popup. */
    void dismissSuggestions();
    void dismissAndHide();

    /** Gives the field the keyboard focus and starts the focus timer. */
    void takeFocusAndStartTimer();
    bool isFocusTimerRunning() const  { return isTimerRunning(); }

    QLUCSSuggestionComponent* getSuggestions() const noexcept  { return popup.get(); }
    juce::TextEditor& getTextEditor() noexcept                 { return field; }
    UCSCategoryIndex& getIndex() noexcept                      { return *index; }

    /** Whether the program is in front; juce::Process::isForegroundProcess unless replaced
        (tests). Null puts the default back. */
    static void setForegroundCheck (std::function<bool()> check);

    /** Where a floating popup goes for an editor at editorScreenBounds on a display whose user
        area is userArea. */
    static juce::Rectangle<int> floatingPopupBounds (juce::Rectangle<int> editorScreenBounds, juce::Rectangle<int> userArea);

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void timerCallback() override;

    void handleTextChange();
    void showSuggestions (const juce::ValueTree& results);
    bool popupHasFocus() const;

    juce::TextEditor field { "ucseditor" };
    std::unique_ptr<QLUCSSuggestionComponent> popup;
    std::unique_ptr<UCSCategoryIndex> index;
    Placement placement;
    juce::String languageCode;
    float fontHeight = 25.0f;

    JUCE_DECLARE_NON_COPYABLE (UCSTypeAheadEditor)
};

/** The popup list of one results tree: a tree view of rows, one per matching category. */
class QLUCSSuggestionComponent : public juce::Component,
                                 public juce::ComponentMovementWatcher
{
public:
    QLUCSSuggestionComponent (const juce::ValueTree& results, juce::Component& watched);
    ~QLUCSSuggestionComponent() override;

    std::function<void()> onDismiss;
    std::function<void (const juce::ValueTree& idNode)> onChoose;

    /** With rows: gives the tree the focus and selects the first row alone. */
    void selectFirstSuggestion();

    juce::TreeView& getTreeView() noexcept          { return tree; }
    const juce::ValueTree& getResults() const noexcept  { return results; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

private:
    void dismissLater();

    juce::ValueTree results;
    juce::TreeView tree;
    std::unique_ptr<juce::TreeViewItem> root;
    juce::UndoManager undoManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QLUCSSuggestionComponent)
    JUCE_DECLARE_NON_COPYABLE (QLUCSSuggestionComponent)
};
