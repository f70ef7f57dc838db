/*
 * Lays out two lists side by side, the children of a value tree on the left and those of the
 * selected child on the right, with buttons that add, delete and paste. Selecting a tag makes
 * setDetailTree replace the right list's model. Edits go into the shared tree, whose listener
 * callbacks sort after a rename, refresh the lists after renames and additions, and schedule an
 * asynchronous onChange. The layout is a tree of flex nodes built in the constructor, recalculated
 * in resized and freed in the destructor.
 */
#include "search/metatags/QLMasterDetailEditor.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "search/metatags/MetaTagModel.h"
#include "search/metatags/QLEditComponent.h"
#include "search/metatags/QLMetatagClipboard.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/layout/QLYogaResizableLayoutBar.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 metatagListColour = 0xff323030;
constexpr juce::uint32 metatagEditorColour = 0xff433f3f;

// An undefined width leaves the node's width to the layout. The context is the component that the
// node places; once inserted, the node is released together with the root.
QLFlexNode* metatagNode (juce::Component* component, float width = QLFlexNode::undefined)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);

    if (! QLFlexNode::isUndefined (width))
        node->setWidth (width);

    return node;
}

QLFlexNode* metatagButtonRow (QLFlexNode::Justify justify)
{
    auto* row = QLFlexNode::create();
    row->setHeight (25.0f);
    row->setMargin (QLFlexNode::Edge::All, 2.0f);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setJustifyContent (justify);
    return row;
}

void metatagStyleList (juce::ListBox& list)
{
    list.setRowHeight (18);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (metatagListColour));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (metatagEditorColour));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (metatagEditorColour));
}

/** The sorter juce::ValueTree::sort takes, over compareMetatagNames. */
struct MetatagNameOrder
{
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        return compareMetatagNames (a, b);
    }
};
}

// Compares character codes, so case matters: "Zoo" (Z is 90) comes before "apple" (a is 97).
// "Rock" comes before "Rocks" because its terminating 0 is less than s. The loop ends at the first
// difference or when both end together, so neither string is read past its terminator.
int compareMetatagNames (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto first = a["name"].toString(), second = b["name"].toString();
    auto p = first.getCharPointer(), q = second.getCharPointer();
    for (;;)
    {
        const auto x = p.getAndAdvance(), y = q.getAndAdvance();
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

QLMasterDetailEditor::QLMasterDetailEditor (const juce::ValueTree& tree)
    : metatags (tree)
{
    showMenu = [] (juce::PopupMenu& menu, std::function<void (int)> chosen)
    {
        menu.showMenuAsync (juce::PopupMenu::Options(), [chosen] (int id) { chosen (id); });
    };

    tagModel = std::make_unique<MetaTagModel> (metatags, "tag", [this] (const juce::ValueTree& tag) { setDetailTree (tag); });
    tagModel->setListBox (&tagList);
    tagList.setModel (tagModel.get());
    tagList.setMultipleSelectionEnabled (false);
    metatagStyleList (tagList);
    entryList.setMultipleSelectionEnabled (true);
    metatagStyleList (entryList);

    pasteButton = std::make_unique<QLInterfaceButton> ("clipboard", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("clipboard");
    style.fillColour = 0xffd0d0d0;
    style.width = 25;
    style.height = 25;
    pasteButton->setStyle (style, false);
    pasteButton->setTooltip ("Paste from Clipboard");
    pasteButton->clicked.connect ([this] (bool) { pasteIntoSelectedField(); });

    addTagButton.onClick = [this] { addTag(); };
    deleteTagButton.onClick = [this] { deleteSelectedTags(); };
    addEntryButton.onClick = [this] { addEntry(); };
    deleteEntryButton.onClick = [this] { deleteSelectedEntries(); };

    for (auto* child : std::initializer_list<juce::Component*> { &tagList, &entryList, &addTagButton, &deleteTagButton,
                                                                 &addEntryButton, &deleteEntryButton, pasteButton.get() })
        addAndMakeVisible (child);

    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Row);
    root->setFlex (1.0f);

    // The columns share the width 0.2 to 0.8, but at the initial 600 pixels a fifth is only 120,
    // so the minimum of 200 applies on the left.
    auto* left = QLFlexNode::create();
    left->setFlex (0.2f);
    left->setMinWidth (200.0f);
    auto* tagNode = metatagNode (&tagList);
    tagNode->setFlex (1.0f);
    tagNode->setMargin (QLFlexNode::Edge::Top, 20.0f);
    auto* tagButtons = metatagButtonRow (QLFlexNode::Justify::FlexStart);
    tagButtons->insertChild (metatagNode (&addTagButton, 25.0f), 0);
    tagButtons->insertChild (metatagNode (&deleteTagButton, 25.0f), 1);
    left->insertChild (tagNode, 0);
    left->insertChild (tagButtons, 1);

    auto* right = QLFlexNode::create();
    right->setFlex (0.8f);
    right->setMinWidth (200.0f);
    auto* entryNode = metatagNode (&entryList);
    entryNode->setFlex (1.0f);
    entryNode->setMargin (QLFlexNode::Edge::Top, 20.0f);
    auto* entryButtons = metatagButtonRow (QLFlexNode::Justify::FlexEnd);
    auto* pasteNode = metatagNode (pasteButton.get(), 25.0f);
    pasteNode->setMargin (QLFlexNode::Edge::Right, 10.0f);
    entryButtons->insertChild (pasteNode, 0);
    entryButtons->insertChild (metatagNode (&addEntryButton, 25.0f), 1);
    entryButtons->insertChild (metatagNode (&deleteEntryButton, 25.0f), 2);
    right->insertChild (entryNode, 0);
    right->insertChild (entryButtons, 1);

    resizeBar = std::make_unique<QLYogaResizableLayoutBar> (left, right, true);
    addAndMakeVisible (*resizeBar);
    auto* barNode = metatagNode (resizeBar.get(), 8.0f);
    barNode->setMargin (QLFlexNode::Edge::Left, 3.0f);
    barNode->setMargin (QLFlexNode::Edge::Right, 3.0f);

    root->insertChild (left, 0);
    root->insertChild (barNode, 1);
    root->insertChild (right, 2);

    metatags.addListener (this);
    // setSize calls resized, which needs the finished node tree, so it comes last.
    setSize (600, 500);
}

QLMasterDetailEditor::~QLMasterDetailEditor()
{
    metatags.removeListener (this);
    cancelPendingUpdate();
    // The list boxes keep raw model pointers, so they let go of the models before these are
    // destroyed. The nodes are raw pointers too and are freed by hand from the root down.
    entryList.setModel (nullptr);
    tagList.setModel (nullptr);
    QLFlexNode::freeRecursive (root);
}

juce::Button& QLMasterDetailEditor::getAddTagButton() noexcept       { return addTagButton; }
juce::Button& QLMasterDetailEditor::getDeleteTagButton() noexcept    { return deleteTagButton; }
juce::Button& QLMasterDetailEditor::getAddEntryButton() noexcept     { return addEntryButton; }
juce::Button& QLMasterDetailEditor::getDeleteEntryButton() noexcept  { return deleteEntryButton; }

void QLMasterDetailEditor::setDetailTree (const juce::ValueTree& tag)
{
    // The list box is detached before the old model is deleted, as it holds only a raw pointer.
    // The new model shares the tag's data, so its edits reach metatags and its listeners.
    entryList.setModel (nullptr);
    entryModel.reset();

    if (tag.isValid())
    {
        entryModel = std::make_unique<MetaTagModel> (tag, "entry", nullptr);
        entryList.setModel (entryModel.get());
        entryModel->setListBox (&entryList);
    }

    entryList.updateContent();
    entryList.repaint();
}

// A list box has components only for rows on screen, so callers refresh the list and select the
// row, which scrolls it into view, before coming here.
void QLMasterDetailEditor::startRenameOfRow (juce::ListBox& list, int row)
{
    auto* component = dynamic_cast<QLEditComponent*> (list.getComponentForRowNumber (row));
    jassert (component != nullptr);

    if (component != nullptr)
        component->showEditor();
}

void QLMasterDetailEditor::insertTag (const juce::String& name, bool rename)
{
    juce::ValueTree tag ("tag");
    // The name is set before the tag joins the tree, so valueTreePropertyChanged does not sort it
    // away and it is still row 0 for the selection and the rename below. A later rename moves it
    // to its sorted place.
    tag.setProperty ("name", name, nullptr);
    metatags.addChild (tag, 0, nullptr);
    tagList.updateContent();
    tagList.selectRow (0);

    if (rename)
        startRenameOfRow (tagList, 0);
}

void QLMasterDetailEditor::addTag()
{
    if (fieldNames.isEmpty())
    {
        insertTag ("Untitled", true);
        return;
    }

    juce::PopupMenu menu;
    juce::StringArray offered;

    for (auto& name : fieldNames)
        if (! metatags.getChildWithProperty ("name", name).isValid())
        {
            // Ids are positions among the offered names, counted from 1. With field names A, B, C
            // and a tag B already there, A gets 1 and C gets 2, and choosing 2 inserts offered[1],
            // which is C. A dismissed menu gives 0 and inserts nothing.
            offered.add (name);
            menu.addItem (offered.size(), name);
        }

    juce::Component::SafePointer<QLMasterDetailEditor> safeThis (this);
    showMenu (menu, [safeThis, offered] (int id)
    {
        if (safeThis != nullptr && id >= 1 && id <= offered.size())
            safeThis->insertTag (offered[id - 1], false);
    });
}

// The rows are collected first and then removed from the highest down: with 1 and 3 selected,
// removing 1 first would leave 3 pointing at what was row 4. The parent is a copied handle, so the
// removals act on the real tree.
void QLMasterDetailEditor::removeSelectedRows (juce::ListBox& list, juce::ValueTree parent)
{
    juce::Array<int> rows;

    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        rows.add (list.getSelectedRow (i));

    rows.sort();

    for (int i = rows.size(); --i >= 0;)
    {
        jassert (rows[i] < parent.getNumChildren());

        if (rows[i] < parent.getNumChildren())
            parent.removeChild (rows[i], nullptr);
    }

    // The old row numbers would now select other items. For the tag list, clearing them also
    // reports an invalid tag and so empties the right list.
    list.deselectAllRows();
    list.updateContent();
}

void QLMasterDetailEditor::deleteSelectedTags()
{
    if (! QLAlertPresenter::askOkCancel ("Delete", "Are you sure you want to delete this item"))
        return;

    removeSelectedRows (tagList, metatags);
}

void QLMasterDetailEditor::addEntry()
{
    if (tagList.getNumSelectedRows() != 1 || entryModel == nullptr)
        return;

    juce::ValueTree entry ("entry");
    entry.setProperty ("name", "Untitled", nullptr);
    auto tag = entryModel->getTree();
    tag.addChild (entry, 0, nullptr);
    entryList.updateContent();
    entryList.selectRow (0);
    startRenameOfRow (entryList, 0);
}

void QLMasterDetailEditor::deleteSelectedEntries()
{
    if (entryModel != nullptr)
        removeSelectedRows (entryList, entryModel->getTree());
}

void QLMasterDetailEditor::pasteIntoSelectedField()
{
    const auto row = tagList.getSelectedRow (0);

    if (! juce::isPositiveAndBelow (row, metatags.getNumChildren()))
    {
        QLAlertPresenter::showMessage ("No Selection", "Select a field from the left side of the panel to paste items into.",
                                       QLAlert::Icon::info);
        return;
    }

    const auto items = QLMetatagClipboard::currentItems();

    if (items.isEmpty())
    {
        QLAlertPresenter::showMessage ("No Content",
                                       "Your clipboard needs to have more than one item separated by carriage returns.",
                                       QLAlert::Icon::info);
        return;
    }

    auto tag = metatags.getChild (row);

    // Pasted entries follow the existing ones in clipboard order and are sorted in only by the
    // next rename of an entry of that tag.
    for (auto& item : items)
    {
        juce::ValueTree entry ("entry");
        entry.setProperty ("name", item, nullptr);
        tag.appendChild (entry, nullptr);
    }
}

void QLMasterDetailEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (metatagEditorColour));
}

void QLMasterDetailEditor::resized()
{
    root->setWidth ((float) getWidth());
    root->setHeight ((float) getHeight());
    // Sizes and positions are calculated for the whole tree first, then applied to the components
    // held as contexts.
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (root, 0, 0, false);
}

void QLMasterDetailEditor::valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property)
{
    if (property != juce::Identifier ("name"))
        return;

    auto parent = child.getParent();

    if (parent.isValid())
    {
        // Sorting changes the order and no property, so it does not call this method again. It
        // runs before the refresh so that the rows bind to their new children. Passing false lets
        // equal names change places.
        MetatagNameOrder order;
        parent.sort (order, nullptr, false);
    }

    if (child.hasType ("tag"))
    {
        tagList.updateContent();
        tagList.repaint();
    }
    else if (child.hasType ("entry"))
    {
        entryList.updateContent();
        entryList.repaint();
    }
    else
    {
        jassertfalse;
    }

    triggerAsyncUpdate();
}

void QLMasterDetailEditor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    tagList.updateContent();
    entryList.updateContent();
    // Several changes before the message loop runs give one onChange: pasting 50 items triggers
    // this 50 times and reports once.
    triggerAsyncUpdate();
}

void QLMasterDetailEditor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // removeSelectedRows refreshes its list itself after the last removal, so only the report is
    // scheduled here.
    triggerAsyncUpdate();
}

void QLMasterDetailEditor::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    triggerAsyncUpdate();
}

void QLMasterDetailEditor::handleAsyncUpdate()
{
    if (onChange != nullptr)
        onChange (metatags);
}
