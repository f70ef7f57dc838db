/*
 * Completes the word at the caret of a text field from a floating list. Each text change runs
 * through textEditorTextChanged, which finds the word with wordAt, stores its range in wordRange,
 * asks the provider for candidates and fills the popup; insertWord later replaces exactly that
 * stored range. The popup is a desktop window of its own rather than a child, so focus has to be
 * tested on both, and a timer does this while the list is open. Choices and dismissals end in the
 * popup's deletion, so it posts them to the message loop instead of calling back at once.
 */
#include "tags/suggest/TypeaheadEditor.h"

#include "foundation/text/QLICUConverter.h"
#include "tags/spelling/SSCELookupWord.h"

std::function<bool()> TypeaheadEditor::foregroundCheck = [] { return juce::Process::isForegroundProcess(); };

//==================================================================================================
juce::StringArray RDBProvider::getWords (const juce::String& text)
{
    if (text.isEmpty())
        return words;
    juce::StringArray matches;
    // A match may start anywhere in the word: "oo" finds both "Door" and "Wood".
    for (const auto& word : words)
        if (word.containsIgnoreCase (text))
            matches.add (word);
    return matches;
}

juce::StringArray SSCEProvider::getWords (const juce::String& text)
{
    const SSCELookupWord spelling;
    return spelling.getCompletions (text);
}

//==================================================================================================
void ContextAwareTextEditor::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event)
{
    juce::TextEditor::addPopupMenuItems (menu, event);

    // The iterator only walks forwards, so the flag is overwritten at each item and ends up
    // describing the last one. An empty menu gets no separator, which would otherwise be its first
    // entry.
    bool endsWithSeparator = false;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        endsWithSeparator = items.getItem().isSeparator;
    if (menu.getNumItems() > 0 && ! endsWithSeparator)
        menu.addSeparator();

    if (menuItems)
        menuItems (menu);
}

void ContextAwareTextEditor::performPopupMenuAction (int menuItemID)
{
    // Without a menuAction even the learn id goes to the base class, like the standard items.
    if (menuItemID == learnItemId && menuAction)
        menuAction();
    else
        juce::TextEditor::performPopupMenuAction (menuItemID);
}

//==================================================================================================
TypeaheadPopupMenu::TypeaheadPopupMenu (TypeaheadEditor& owner, int fontHeight)
    : juce::ComponentMovementWatcher (&owner)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    list.setModel (this);
    // A height of 0 means that setFontHeight was not called; the list box then keeps its default
    // row height. A height of 20 gives rows of 25.
    if (fontHeight > 0)
        list.setRowHeight (fontHeight + 5);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    list.getViewport()->setScrollBarsShown (false, false);
    addAndMakeVisible (list);
}

TypeaheadPopupMenu::~TypeaheadPopupMenu()
{
    // The list is a member and outlives this body, so it must let go of the model before the rest
    // of this object is destroyed.
    list.setModel (nullptr);
}

// The margin of 2 lets the black fill from paint show as a border.
void TypeaheadPopupMenu::resized()               { list.setBounds (getLocalBounds().reduced (2)); }
void TypeaheadPopupMenu::paint (juce::Graphics& g)  { g.fillAll (juce::Colours::black); }
int TypeaheadPopupMenu::getNumRows()              { return words.size(); }

void TypeaheadPopupMenu::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the last one to fill its visible area.
    if (row >= words.size())
        return;
    g.fillAll (juce::Colour (selected ? 0xff555555 : 0xffe2e2e2));
    g.setColour (juce::Colour (selected ? 0xffe2e2e2 : 0xff555555));
    g.setFont (juce::Font ((float) height * 0.7f));
    g.drawText (words[row], 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void TypeaheadPopupMenu::choose (int row)
{
    if (row < 0 || row >= words.size())
        return;
    // The word is copied now because the list may be refilled before the message arrives; the safe
    // pointer covers the case that the popup is gone by then.
    juce::Component::SafePointer<TypeaheadPopupMenu> safe (this);
    const auto word = words[row];
    juce::MessageManager::callAsync ([safe, word]
    {
        if (safe != nullptr && safe->onChosen)
            safe->onChosen (word);
    });
}

void TypeaheadPopupMenu::dismissLater()
{
    juce::Component::SafePointer<TypeaheadPopupMenu> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && safe->onDismiss)
            safe->onDismiss();
    });
}

void TypeaheadPopupMenu::listBoxItemClicked (int row, const juce::MouseEvent&)  { choose (row); }
void TypeaheadPopupMenu::returnKeyPressed (int row)                            { choose (row); }

void TypeaheadPopupMenu::componentMovedOrResized (bool wasMoved, bool)
{
    // A change of size alone leaves the list open.
    if (wasMoved)
        dismissLater();
}

void TypeaheadPopupMenu::componentVisibilityChanged()  { dismissLater(); }

// Keeps the width and fits the height to the rows: at a row height of 25, 3 words give 75 and 14
// words give 250, the rest being reached by scrolling. The list goes back to its top because the
// old scroll position belongs to other words.
void TypeaheadPopupMenu::setWords (const juce::StringArray& newWords)
{
    words = newWords;
    list.updateContent();
    setSize (getWidth(), juce::jmin (words.size(), maximumRows) * list.getRowHeight());
    list.scrollToEnsureRowIsOnscreen (0);
    repaint();
}

// Row 0 is selected before the list takes the focus, so Return chooses the first word straight
// away.
void TypeaheadPopupMenu::focusList()
{
    toFront (true);
    list.selectRow (0);
    list.grabKeyboardFocus();
}

//==================================================================================================
TypeaheadEditor::TypeaheadEditor (bool typeAheadOn)
    : provider (std::make_unique<SSCEProvider>()), typeAhead (typeAheadOn)
{
    addAndMakeVisible (field);
    field.addListener (this);
    // A key listener sees a key before the field does, which is how Down, Escape and Return are
    // taken away from normal editing.
    field.addKeyListener (this);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff96bcd8));
    field.menuItems = [this] (juce::PopupMenu& menu) { addMenuItems (menu); };
    field.menuAction = [this] { runMenuAction(); };
}

TypeaheadEditor::~TypeaheadEditor()
{
    stopTimer();
    // Deleting the popup also cancels what it has posted, since the safe pointers in those
    // messages become null.
    popup = nullptr;
    field.removeListener (this);
    field.removeKeyListener (this);
}

juce::String TypeaheadEditor::getText() const  { return field.getText(); }

void TypeaheadEditor::setText (const juce::String& text, bool notify)
{
    field.setText (text, false);
    // The field's own notification comes later, on the message loop; a completion asked for now
    // sees the text it was given.
    if (notify)
        textEditorTextChanged (field);
}

// setFont only affects text added later, so the present text is restyled separately. An open popup
// keeps its row height; the next one uses the new value.
void TypeaheadEditor::setFontHeight (int height)
{
    fontHeight = height;
    field.setFont (field.getFont().withHeight ((float) height));
    field.applyFontToAllText (field.getFont().withHeight ((float) height));
}

// Null is allowed: it gives no candidates and no extra menu items.
void TypeaheadEditor::setProvider (std::unique_ptr<TypeAheadProvider> newProvider)
{
    provider = std::move (newProvider);
}

void TypeaheadEditor::selectNameWithoutExtension()
{
    const auto text = field.getText();
    const int dot = text.lastIndexOfChar ('.');
    // "boom.wav" selects 0 to 4 and "a.b.wav" selects 0 to 3. Without a dot the empty range clears
    // the selection and puts the caret at the start.
    field.setHighlightedRegion (dot >= 0 ? juce::Range<int> (0, dot) : juce::Range<int>());
}

void TypeaheadEditor::dismissPopup()
{
    popup = nullptr;
    stopTimer();
}

bool TypeaheadEditor::hasFocus() const
{
    if (! foregroundCheck())
        return false;
    return hasKeyboardFocus (true) || (popup != nullptr && popup->hasKeyboardFocus (true));
}

// With words at 0-3 and 4-8, caret 4 gives an empty range when typing, since nothing of the second
// word is before it, but 4-8 for the menu. Where words touch, as 0-3 and 3-6, caret 3 gives the
// first when typing and the second for the menu.
juce::Range<int> TypeaheadEditor::wordAt (const juce::String& text, int caret, bool forMenu)
{
    juce::Range<int> taken;
    QLICUConverter::forEachWord (text, [&] (int start, int end)
    {
        if ((forMenu ? start <= caret : start < caret) && caret <= end)
            taken = { start, end };
    });
    return taken;
}

void TypeaheadEditor::textEditorTextChanged (juce::TextEditor&)
{
    if (! typeAhead)
        return;

    const auto text = field.getText();
    // No word at the caret leaves an empty range, which then fails the length test and closes the
    // list.
    wordRange = wordAt (text, field.getCaretPosition(), false);
    const auto word = text.substring (wordRange.getStart(), wordRange.getEnd());
    if (word.length() < 2)
    {
        dismissPopup();
        return;
    }

    const auto words = provider != nullptr ? provider->getWords (word) : juce::StringArray();
    if (words.isEmpty())
    {
        dismissPopup();
        return;
    }
    if (! isShowing())
        return;
    // An open popup is reused from one keystroke to the next and only its words change.
    if (popup == nullptr)
        showPopup();
    popup->setWords (words);
}

void TypeaheadEditor::showPopup()
{
    popup = std::make_unique<TypeaheadPopupMenu> (*this, fontHeight);
    popup->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popup->setVisible (true);

    const auto screen = getScreenBounds();
    // The height of 100 is provisional: setWords replaces it right after. The width is the
    // editor's less 3 on each side, so 200 gives 194, and it never goes negative.
    popup->setBounds (screen.getX() + 3, screen.getBottom() + 5, screen.getWidth() < 7 ? 0 : screen.getWidth() - 6, 100);
    popup->onDismiss = [this] { dismissPopup(); };
    popup->onChosen = [this] (const juce::String& word) { insertWord (word); };
    popup->addKeyListener (this);
    field.grabKeyboardFocus();
    startTimer (200);
}

// For "old dor x" with range 4-7, choosing "door" gives "old door x" and a caret at 4 + 4 + 2 =
// 10, the end of the text. The text is set without notification so that the inserted word does not
// open a new list. The timer keeps running, so a later loss of focus is still reported.
void TypeaheadEditor::insertWord (const juce::String& word)
{
    const auto text = field.getText();
    const auto after = text.substring (wordRange.getEnd());
    field.setText (text.substring (0, wordRange.getStart()) + word + after, false);
    field.setCaretPosition (wordRange.getStart() + word.length() + after.length());
    popup = nullptr;
    field.grabKeyboardFocus();
}

bool TypeaheadEditor::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &field)
    {
        // These comparisons match the plain key only; with a modifier held, the key is left to the
        // field.
        if (key == juce::KeyPress::downKey)
        {
            if (popup != nullptr)
                popup->focusList();
            return true;
        }
        if (key == juce::KeyPress::escapeKey)
        {
            if (popup != nullptr)
                dismissPopup();
            else if (onEscape)
                onEscape();
            return true;
        }
        if (key == juce::KeyPress::returnKey)
        {
            if (onReturn)
                onReturn();
            return true;
        }
        return false;
    }

    if (popup != nullptr && (origin == popup.get() || popup->isParentOf (origin)))
    {
        // Typing goes on in the field, past its own Down, Escape and Return rules.
        field.toFront (true);
        field.grabKeyboardFocus();
        popup->getList().deselectAllRows();
        return field.juce::TextEditor::keyPressed (key);
    }
    return false;
}

void TypeaheadEditor::timerCallback()
{
    if (! foregroundCheck())
        dismissPopup();
    if (hasKeyboardFocus (true) || (popup != nullptr && popup->hasKeyboardFocus (true)))
        return;
    // Closing first also stops the timer, so one loss of focus is reported once from here.
    dismissPopup();
    if (onFocusLost)
        onFocusLost();
}

// Concerns the focus of this component itself; that of the inner field is watched by the timer.
void TypeaheadEditor::focusLost (FocusChangeType)
{
    if (popup != nullptr && ! popup->hasKeyboardFocus (true))
        popup = nullptr;
    if (onFocusLost)
        onFocusLost();
}

void TypeaheadEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == this)
        dismissPopup();
}

void TypeaheadEditor::resized()
{
    field.setBounds (getLocalBounds());
}

void TypeaheadEditor::addMenuItems (juce::PopupMenu& menu)
{
    // Cleared first, so a menu without a learn item leaves runMenuAction nothing to learn.
    contextWord.clear();
    if (provider == nullptr || ! typeAhead)
        return;

    if (auto* list = dynamic_cast<RDBProvider*> (provider.get()))
    {
        int id = 100;
        for (const auto& word : list->getWordList())
            menu.addItem (id++, word);
        return;
    }

    if (dynamic_cast<SSCEProvider*> (provider.get()) != nullptr)
    {
        const auto text = field.getText();
        const auto range = wordAt (text, field.getCaretPosition(), true);
        // Kept in a member so that the action learns the word named in the menu, even if the caret
        // has moved since.
        contextWord = text.substring (range.getStart(), range.getEnd());
        if (contextWord.length() > 2)
        {
            const SSCELookupWord spelling;
            const auto best = spelling.getBestSuggestion (contextWord);
            // A best suggestion that differs by more than case is the sign of a misspelling;
            // "Door" against "door" adds no item.
            if (best.isNotEmpty() && QLICUConverter::compareIgnoreCase (best, contextWord) != 0)
                menu.addItem (ContextAwareTextEditor::learnItemId, "Learn:" + contextWord);
        }
    }
}

void TypeaheadEditor::runMenuAction()
{
    if (contextWord.isEmpty())
        return;
    SSCELookupWord spelling;
    spelling.learnWord (contextWord);
}
