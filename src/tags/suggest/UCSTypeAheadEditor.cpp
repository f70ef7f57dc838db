/*
 * Looks up UCS categories while the user types and lists the matches as rows under the field,
 * handing a copy of the chosen row's node to onChosen. Each text change goes through
 * handleTextChange, which turns the text into a query, searches the index and has showSuggestions
 * build a new popup from the results. The popup is either a child of the editor's parent or a
 * desktop window; both are closed through dismissSuggestions. Tree items and their row components
 * share the result nodes, and a "selected" property on the node carries the selection from one to
 * the other. A timer watches focus and foreground state, because the focus may rest in the field
 * or in the popup.
 */
#include "tags/suggest/UCSTypeAheadEditor.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"

#include <mutex>

namespace
{
// The lock and the check live in functions so that they are created at first use, whatever the
// order of static initialisation.
std::mutex& ucsForegroundLock()
{
    static std::mutex lock;
    return lock;
}

std::function<bool()>& ucsForegroundCheck()
{
    static std::function<bool()> check;
    return check;
}

bool ucsProgramIsInFront()
{
    // The check is copied under the lock but called outside it, so a check that itself calls
    // setForegroundCheck cannot deadlock. An empty one falls back to JUCE's answer.
    std::function<bool()> check;
    {
        const std::lock_guard<std::mutex> guard (ucsForegroundLock());
        check = ucsForegroundCheck();
    }
    return check ? check() : juce::Process::isForegroundProcess();
}

juce::String ucsRowEntry (const juce::ValueTree& id, const juce::String& name)
{
    for (const auto& entry : id)
        if (entry.hasType ("entry") && entry["name"].toString() == name)
            return entry["value"].toString();

    return {};
}

// Names are looked up in upper case, so "Doors" asks for "UCS_DOORS". A category without an icon
// gets the transparent one, and with no customisation at all the path is empty.
juce::Path ucsCategoryIcon (const juce::String& category)
{
    auto customisation = QLCustomization::getInstance();

    if (customisation == nullptr)
        return {};

    auto path = customisation->getPath ("UCS_" + category.toUpperCase());
    return path.isEmpty() ? customisation->getPath ("ucs_transparent") : path;
}

//==============================================================================
// One row of the popup: icon, full name, explanation, synonyms and CatID of one "id" node.
class QLUCSSuggestionTreeViewComponent : public juce::Component,
                                         private juce::Value::Listener
{
public:
    QLUCSSuggestionTreeViewComponent (const juce::ValueTree& idNode, juce::TreeViewItem& owner, const juce::String& langCode,
                                      std::function<void (const juce::ValueTree&)> chooseRow)
        : node (idNode), item (owner), choose (std::move (chooseRow))
    {
        setWantsKeyboardFocus (true);
        // The node shares its data with the tree item's node, so a selection made there reaches
        // valueChanged here.
        selected.referTo (node.getPropertyAsValue ("selected", nullptr));
        selected.addListener (this);

        icon = ucsCategoryIcon (ucsRowEntry (node, "Category"));
        icon.applyTransform (icon.getTransformToScaleToFit (0.0f, 0.0f, 30.0f, 30.0f, true));

        const auto catId = ucsRowEntry (node, "CatID");
        catIdGlyphs.addLineOfText (juce::Font (14.0f), catId, 0.0f, 0.0f);

        // A language code of "de" reads "CategoryFull_de"; an empty code reads the plain
        // "CategoryFull".
        const auto fullKey = langCode.isNotEmpty() ? "CategoryFull_" + langCode : juce::String ("CategoryFull");
        text.setJustification (juce::Justification::topLeft);
        text.append (ucsRowEntry (node, fullKey) + "\r", juce::Font (15.0f, juce::Font::bold), juce::Colours::white);
        text.append (ucsRowEntry (node, "Explanations") + "\r", juce::Font (13.0f), juce::Colour (0xffbababa));
        text.append (ucsRowEntry (node, "Synonyms - Comma Separated") + "\r", juce::Font (12.0f), juce::Colour (0xff989898));
    }

    ~QLUCSSuggestionTreeViewComponent() override  { selected.removeListener (this); }

    // Line breaks depend on the width, so the text is laid out again at each resize. A row 400
    // wide and 60 high leaves 400 - 60 - 30 = 310 for the text; the minimum of 1 covers rows
    // narrower than their fixed parts.
    void resized() override
    {
        layout.createLayout (text, (float) juce::jmax (1, getWidth() - getHeight() - 30));
    }

    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds().toFloat();
        const bool isSelected = (bool) selected.getValue();

        // A selected row skips its own background so that the fill painted by the tree item
        // beneath shows through.
        if (! isSelected)
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff414141), 0.0f, juce::Colour (0xff373737), bounds.getHeight()));
            g.fillRoundedRectangle (bounds, 5.0f);
        }

        g.setColour (isSelected ? juce::Colour (0xfff2faa9) : juce::Colours::white);
        // A copy is moved to the right edge, because moving the member would push it 15 further
        // down at every paint.
        auto glyphs = catIdGlyphs;
        glyphs.moveRangeOfGlyphs (0, -1, (float) getWidth() - 10.0f - glyphs.getBoundingBox (0, -1, true).getRight(), 15.0f);
        glyphs.draw (g);

        layout.draw (g, juce::Rectangle<float> ((float) getHeight() + 10.0f, 3.0f,
                                                 juce::jmax (0.0f, bounds.getWidth() - (float) getHeight() - 10.0f), bounds.getHeight() - 3.0f));

        juce::Path block;
        // Only the left corners are rounded, to follow the row's outline; the right side is a
        // straight edge next to the text.
        block.addRoundedRectangle (0.0f, 0.0f, (float) getHeight() + 3.0f, bounds.getHeight(), 5.0f, 5.0f, true, false, true, false);
        g.setColour (juce::Colour (0xff808080));
        g.fillPath (block);

        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

        g.setColour (juce::Colours::white);
        g.fillPath (icon, juce::AffineTransform::translation (15.0f, 14.0f));
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        // The receiver gets a deep copy, so its changes do not reach the results on display.
        if (choose)
            choose (node.createCopy());
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Consuming Return here keeps it from reaching the popup's key listener, which would run
        // onReturn instead of choosing the row.
        if (key.getKeyCode() == juce::KeyPress::returnKey)
        {
            if (choose)
                choose (node.createCopy());
            return true;
        }

        return false;
    }

private:
    void valueChanged (juce::Value&) override
    {
        // The selected row takes the focus so that Return arrives at its own keyPressed.
        if ((bool) selected.getValue())
            grabKeyboardFocus();
        repaint();
    }

    juce::ValueTree node;
    juce::TreeViewItem& item;
    std::function<void (const juce::ValueTree&)> choose;
    juce::Value selected;
    juce::GlyphArrangement catIdGlyphs;
    juce::Path icon;
    juce::AttributedString text;
    juce::TextLayout layout;
};

//==============================================================================
// A node of the results tree; "id" nodes are rows, the results root holds them.
class QLUCSSuggestionTreeItem : public juce::TreeViewItem
{
public:
    QLUCSSuggestionTreeItem (const juce::ValueTree& n, const juce::String& langCode, std::function<void (const juce::ValueTree&)> chooseRow)
        : node (n), languageCode (langCode), choose (std::move (chooseRow))
    {
    }

    // An "id" node has children too, but they are its data fields and must not show up as rows.
    bool mightContainSubItems() override  { return node.getNumChildren() > 0 && ! node.hasType ("id"); }
    int getItemHeight() const override    { return 60; }
    bool canBeSelected() const override   { return node.hasType ("id"); }

    void itemOpennessChanged (bool isNowOpen) override
    {
        // Rows are made when the item opens; clearing first keeps a second opening from doubling
        // them.
        clearSubItems();

        if (isNowOpen)
            for (const auto& child : node)
                addSubItem (new QLUCSSuggestionTreeItem (child, languageCode, choose));
    }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        if (isSelected())
        {
            g.setColour (juce::Colour (0xff4d5c70));
            g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
        }
    }

    void itemSelectionChanged (bool isNowSelected) override
    {
        // This write is what tells the row component about the selection; the two have no direct
        // call between them.
        node.setProperty ("selected", isNowSelected, nullptr);
    }

    std::unique_ptr<juce::Component> createItemComponent() override
    {
        // The root has no row of its own, so it gets no component.
        if (! node.hasType ("id"))
            return nullptr;

        return std::make_unique<QLUCSSuggestionTreeViewComponent> (node, *this, languageCode, choose);
    }

private:
    juce::ValueTree node;
    juce::String languageCode;
    std::function<void (const juce::ValueTree&)> choose;
};
}

//==============================================================================
QLUCSSuggestionComponent::QLUCSSuggestionComponent (const juce::ValueTree& resultsTree, juce::Component& watched)
    : juce::ComponentMovementWatcher (&watched), results (resultsTree)
{
    setWantsKeyboardFocus (false);
    // handleTextChange has to put this property on the results before the popup is built, as it is
    // read only here.
    const auto langCode = results["langCode"].toString();
    root = std::make_unique<QLUCSSuggestionTreeItem> (results, langCode, [this] (const juce::ValueTree& id)
    {
        // onChoose is looked up at the moment of the choice, because it is assigned after
        // construction.
        if (onChoose)
            onChoose (id);
    });

    tree.setRootItemVisible (false);
    tree.setIndentSize (0);
    tree.setRootItem (root.get());
    // Opening the hidden root creates the rows; without it the list would stay empty.
    root->setOpen (true);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (tree);
}

QLUCSSuggestionComponent::~QLUCSSuggestionComponent()
{
    // The tree view does not own its root item, so it must drop the pointer before the item is
    // destroyed.
    tree.setRootItem (nullptr);
}

void QLUCSSuggestionComponent::selectFirstSuggestion()
{
    if (root == nullptr || root->getNumSubItems() == 0)
        return;

    // The tree takes the focus first; selecting the row then sets its "selected" property, on
    // which the row component takes the focus over.
    tree.grabKeyboardFocus();
    root->getSubItem (0)->setSelected (true, true);
}

void QLUCSSuggestionComponent::paint (juce::Graphics& g)
{
    // Inside a parent the content behind shines through a little; a window of its own is filled
    // with solid black.
    g.fillAll (getParentComponent() != nullptr ? juce::Colours::black.withAlpha (0.8f) : juce::Colours::black);
}

void QLUCSSuggestionComponent::resized()
{
    if (getParentComponent() != nullptr)
        tree.setBounds (getLocalBounds().reduced (20, 0));
    else
        tree.setBounds (getLocalBounds());
}

void QLUCSSuggestionComponent::dismissLater()
{
    // The watcher calls in the middle of the watched component's own change; the popup goes
    // once that is over.
    juce::WeakReference<QLUCSSuggestionComponent> weak (this);
    // The weak pointer turns this into a no-op when the popup has been closed or replaced in the
    // meantime.
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* popup = weak.get(); popup != nullptr && popup->onDismiss)
            popup->onDismiss();
    });
}

void QLUCSSuggestionComponent::componentMovedOrResized (bool wasMoved, bool wasResized)
{
    if (wasMoved || wasResized)
        dismissLater();
}

void QLUCSSuggestionComponent::componentPeerChanged()         {}
void QLUCSSuggestionComponent::componentVisibilityChanged()   { dismissLater(); }

//==============================================================================
UCSTypeAheadEditor::UCSTypeAheadEditor (Placement where, const juce::String& code)
    : placement (where), languageCode (code)
{
    setName ("UCSTypeAheadEditor");
    addAndMakeVisible (field);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff96bcd8));
    setFontHeight (25.0f);
    field.addListener (this);
    field.addKeyListener (this);

    juce::ValueTree catids;
    // Without an application the tree stays invalid and the index is built empty. The index copies
    // the tree, so later changes to it are not seen by this editor.
    if (auto application = QLApplication::getInstance())
        catids = application->temp.getChildWithName ("catids");

    index = buildUCSCategoryIndex (catids, languageCode);
}

UCSTypeAheadEditor::~UCSTypeAheadEditor()
{
    stopTimer();
    popup.reset();
    field.removeKeyListener (this);
    field.removeListener (this);
}

// The check is shared by all editors; passing an empty function brings back JUCE's own test.
void UCSTypeAheadEditor::setForegroundCheck (std::function<bool()> check)
{
    const std::lock_guard<std::mutex> guard (ucsForegroundLock());
    ucsForegroundCheck() = std::move (check);
}

void UCSTypeAheadEditor::setFontHeight (float height)
{
    fontHeight = height;
    field.setFont (juce::Font (height));
    field.applyFontToAllText (juce::Font (height));
}

void UCSTypeAheadEditor::setText (const juce::String& text)
{
    field.setText (text, false);
    // The field is set without notification, so the search is run directly and is finished when
    // this returns.
    handleTextChange();
}

juce::String UCSTypeAheadEditor::getText() const
{
    return field.getText();
}

void UCSTypeAheadEditor::setTextToShowWhenEmpty (const juce::String& text)
{
    field.setTextToShowWhenEmpty (text, juce::Colour (0xffd3d3d3));
}

juce::String UCSTypeAheadEditor::getTextToShowWhenEmpty() const
{
    return field.getTextToShowWhenEmpty();
}

void UCSTypeAheadEditor::selectAll()
{
    field.selectAll();
}

void UCSTypeAheadEditor::refreshSuggestions()
{
    handleTextChange();
}

void UCSTypeAheadEditor::dismissSuggestions()
{
    stopTimer();

    if (popup != nullptr)
    {
        popup->removeKeyListener (this);

        // Only an inline popup has a parent; a floating one leaves the desktop when it is deleted.
        if (auto* parent = popup->getParentComponent())
            parent->removeChildComponent (popup.get());

        popup.reset();
    }
}

void UCSTypeAheadEditor::dismissAndHide()
{
    dismissSuggestions();
    setVisible (false);
}

void UCSTypeAheadEditor::takeFocusAndStartTimer()
{
    field.grabKeyboardFocus();
    // The timer runs without a popup too, so losing the focus is reported even before anything was
    // typed.
    startTimer (focusCheckIntervalMs);
}

void UCSTypeAheadEditor::textEditorTextChanged (juce::TextEditor&)
{
    handleTextChange();
}

void UCSTypeAheadEditor::handleTextChange()
{
    const auto query = ucsCategoryQueryForText (field.getText());

    if (query.isEmpty())
    {
        dismissSuggestions();
        return;
    }

    // The index can be dereferenced unchecked because the build function never returns null.
    auto results = searchUCSCategoryIndex (*index, query);

    if (! results.isValid())
    {
        dismissSuggestions();
        return;
    }

    results.setProperty ("langCode", languageCode, nullptr);

    // Text set while the field is hidden or unfocused is searched but opens no popup.
    if (isShowing() && field.hasKeyboardFocus (true))
    {
        // A popup is tied to one results tree for life, so new results need a new popup.
        dismissSuggestions();
        showSuggestions (results);
    }
}

// An editor at (100, 200) of 300 x 30 in a 1920 x 1040 area at the origin starts as x 103, y 235,
// width 294, height 1040 - 265 - 50 = 725. Being under 600 wide, it grows by 306 on both sides to
// x -203, width 906, keeping its centre. Clipping to the area then leaves x 0, width 703.
juce::Rectangle<int> UCSTypeAheadEditor::floatingPopupBounds (juce::Rectangle<int> editor, juce::Rectangle<int> userArea)
{
    const int top = editor.getY() + editor.getHeight() + 5;
    juce::Rectangle<int> bounds (editor.getX() + 3, top, juce::jmax (0, editor.getWidth() - 6),
                                 juce::jmax (0, userArea.getHeight() - (top + editor.getHeight()) - 50));

    if (bounds.getWidth() < 600)
    {
        const int grow = 600 - bounds.getWidth();
        bounds = bounds.withX (bounds.getX() - grow).withWidth (bounds.getWidth() + 2 * grow);
    }

    const int left = juce::jmax (bounds.getX(), userArea.getX());
    const int right = juce::jmin (bounds.getRight(), userArea.getRight());
    return bounds.withX (left).withWidth (juce::jmax (0, right - left));
}

void UCSTypeAheadEditor::showSuggestions (const juce::ValueTree& results)
{
    if (placement == Placement::inlinePopup)
    {
        auto* parent = getParentComponent();
        auto* topLevel = getTopLevelComponent();

        if (parent == nullptr || topLevel == nullptr)
            return;

        // The inline popup watches the top-level component, not the editor, so changes to the
        // whole window close it. It fills the parent from the editor's bottom edge down: a parent
        // 500 high with the editor ending at 40 gives 460.
        popup = std::make_unique<QLUCSSuggestionComponent> (results, *topLevel);
        parent->addAndMakeVisible (*popup);
        popup->setBounds (0, getBottom(), parent->getWidth(), juce::jmax (0, parent->getHeight() - getBottom()));
    }
    else
    {
        const auto screen = getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screen.getCentre());
        // With no display found for the editor's centre, its own bounds stand in as the area.
        const auto userArea = display != nullptr ? display->userArea : screen;

        // The floating popup watches the editor itself, since its position was worked out from it.
        popup = std::make_unique<QLUCSSuggestionComponent> (results, *this);
        popup->setBounds (floatingPopupBounds (screen, userArea));
        popup->getTreeView().getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff555555));
        popup->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        popup->setVisible (true);
    }

    // Raised without activation; the focus stays with the field so that typing can go on.
    popup->toFront (false);
    popup->onDismiss = [this] { dismissSuggestions(); };
    // A choice only passes the node on: neither the text nor the popup changes here.
    popup->onChoose = [this] (const juce::ValueTree& id)
    {
        if (onChosen)
            onChosen (id);
    };
    popup->addKeyListener (this);
    field.grabKeyboardFocus();
    startTimer (focusCheckIntervalMs);
}

bool UCSTypeAheadEditor::popupHasFocus() const
{
    // Tested on its own because the popup is not a child of the field in either placement.
    return popup != nullptr && popup->hasKeyboardFocus (true);
}

bool UCSTypeAheadEditor::keyPressed (const juce::KeyPress& key)
{
    // A key that reaches the editor itself is treated as if typed in the field.
    return keyPressed (key, &field);
}

bool UCSTypeAheadEditor::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Only the key code is compared, so these keys match with modifiers held as well.
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::downKey)
    {
        if (popup != nullptr)
            popup->selectFirstSuggestion();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        // The first Escape closes the list; only the next one, with no list open, reaches
        // onEscape.
        if (popup != nullptr)
            dismissSuggestions();
        else if (onEscape)
            onEscape();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (onReturn)
            onReturn();
        return true;
    }

    // Typing on in the list goes on in the field.
    if (popup != nullptr && origin != nullptr && (origin == popup.get() || popup->isParentOf (origin)))
    {
        field.toFront (true);
        field.grabKeyboardFocus();
        // This calls the field's own handler without going through its key listeners, so it does
        // not come back here. If the key changes the text, the list is rebuilt from the new
        // results.
        return field.keyPressed (key);
    }

    return false;
}

void UCSTypeAheadEditor::textEditorFocusLost (juce::TextEditor&)
{
    // Moving into the list is not a loss of focus: the popup has to stay and the owner is not
    // told.
    if (popupHasFocus())
        return;

    dismissSuggestions();

    if (onFocusLost)
        onFocusLost();
}

void UCSTypeAheadEditor::timerCallback()
{
    if (! ucsProgramIsInFront())
    {
        // Dismissing also stops the timer, so going to the background is handled once. Only a
        // floating editor reports it as lost focus; an inline one just closes its list.
        dismissSuggestions();

        if (placement == Placement::floating && onFocusLost)
            onFocusLost();
        return;
    }

    if (! field.hasKeyboardFocus (true) && ! popupHasFocus())
    {
        dismissSuggestions();

        if (onFocusLost)
            onFocusLost();
    }
}

void UCSTypeAheadEditor::resized()
{
    field.setBounds (getLocalBounds());
    // The popup was placed from the old bounds, so it is closed rather than moved.
    dismissSuggestions();
}

void UCSTypeAheadEditor::mouseDown (const juce::MouseEvent&)
{
    dismissSuggestions();
}
