#include "spotting/tagtodatabase/QLSpotToDatabaseRows.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "spotting/tagtodatabase/QLSpotToDatabaseTree.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace assign = QLSpotToDatabaseTree;

namespace
{
    const juce::Colour rowTextColour (0xffd3d3d3);

    std::unique_ptr<QLInterfaceButton> makeHeaderButton (const juce::String& name, const juce::String& image,
                                                         const juce::String& tooltip, int size, int inset)
    {
        auto button = std::make_unique<QLInterfaceButton> (name, false);
        QLInterfaceButtonStyle style;
        style.normalPath = QLCustomization::getInstance()->getPath (image);
        style.toggledOnColour = 0xff8ce8fc;
        style.fillColour = 0xffffffff;
        style.outlineColour = 0;
        style.width = style.height = size;
        style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
        style.placement = juce::Justification::centred;
        button->setStyle (style, false);
        button->setTooltip (tooltip);
        return button;
    }

    void addButtonNode (QLFlexNode* row, juce::Component* button, float rightMargin = 0.0f)
    {
        auto* node = row->appendNewChild (button, 20.0f);
        node->setMargin (QLFlexNode::Edge::Right, rightMargin);
    }

    /** The tree view row that a row component sits on, found from where it is (the component
        outlives no item, but asking the view keeps it from holding one). */
    juce::TreeViewItem* itemUnder (juce::Component& row)
    {
        auto* view = row.findParentComponentOfClass<juce::TreeView>();
        if (view == nullptr)
            return nullptr;

        const auto centre = view->getLocalPoint (&row, row.getLocalBounds().getCentre());
        return view->getItemAt (centre.y);
    }

    void selectAndMaybeDrag (juce::Component& row, const juce::MouseEvent& e, bool dragging)
    {
        auto* item = itemUnder (row);
        if (item == nullptr || ! item->canBeSelected())
            return;

        if (! dragging)
        {
            item->setSelected (true, ! e.mods.isCommandDown() && ! e.mods.isShiftDown());
            return;
        }

        if (e.getDistanceFromDragStart() > 5)
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&row); container != nullptr && ! container->isDragAndDropActive())
                container->startDragging (item->getDragSourceDescription(), item->getOwnerView());
    }
}

//==============================================================================
QLHeaderComponent::QLHeaderComponent (const juce::ValueTree& fieldRow, juce::UndoManager* undo)
    : node (fieldRow), undoManager (undo), layout (nullptr, &QLFlexNode::freeRecursive)
{
    if (! (bool) (int) node.getProperty (assign::textEntryId, 0))
    {
        menuButton = makeHeaderButton ("headermenu", "menu", {}, 15, 4);
        addButton = makeHeaderButton ("additem", "plus", TRANS ("Add an Item"), 20, 5);
        trashButton = makeHeaderButton ("trash", "trash", TRANS ("Remove this Field"), 20, 5);
        menuButton->clicked.connect ([this] (bool) { showFieldMenu(); });
        addButton->clicked.connect ([this] (bool) { addItem(); });
        trashButton->clicked.connect ([this] (bool) { trashField(); });

        for (auto* button : { menuButton.get(), addButton.get(), trashButton.get() })
            addAndMakeVisible (button);
    }

    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Row);
    layout->appendNewChild()->setFlexGrow (1.0f);

    if (menuButton != nullptr)
    {
        addButtonNode (layout.get(), menuButton.get());
        addButtonNode (layout.get(), addButton.get());
        addButtonNode (layout.get(), trashButton.get(), 10.0f);
    }
}

QLHeaderComponent::~QLHeaderComponent() = default;

void QLHeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (rowTextColour);
    g.drawText (node[assign::nameId].toString(), 10, 0, getWidth() - 10, getHeight(), juce::Justification::centredLeft, false);
}

void QLHeaderComponent::resized()
{
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layout.get(), 0, 0, false);
}

void QLHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showFieldMenu();
}

juce::PopupMenu QLHeaderComponent::buildFieldMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (addItemToField, TRANS ("Add Item to this Field"));
    menu.addItem (deleteField, TRANS ("Delete this Field"));
    menu.addItem (pasteFromClipboard, TRANS ("Paste from Clipboard"));
    return menu;
}

void QLHeaderComponent::showFieldMenu()
{
    juce::Component::SafePointer<QLHeaderComponent> safe (this);
    buildFieldMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->handleFieldMenuResult (result);
    });
}

void QLHeaderComponent::handleFieldMenuResult (int result)
{
    // The row may be rebuilt under us by the edits below: work on a copy of the node.
    auto field = node;
    auto* undo = undoManager;

    if (result == addItemToField)
    {
        if (undo != nullptr)
            undo->beginNewTransaction();

        auto value = assign::makeValue (TRANS ("Untitled Item"), undo);
        field.addChild (value, 0, undo);
        value.setProperty (assign::renameId, 1, undo);
    }
    else if (result == deleteField)
    {
        field.getParent().removeChild (field, undo);
    }
    else if (result == pasteFromClipboard)
    {
        assign::pasteIntoField (field, assign::splitPastedText (juce::SystemClipboard::getTextFromClipboard()), undo);
    }
}

void QLHeaderComponent::addItem()
{
    auto value = assign::makeValue (TRANS ("Untitled Item"), undoManager);
    node.addChild (value, 0, undoManager);
    value.setProperty (assign::renameId, 1, nullptr);
}

void QLHeaderComponent::trashField()
{
    auto field = node;
    auto* undo = undoManager;

    if (QLAlertPresenter::askOkCancel (TRANS ("Delete this Field"),
                                       TRANS ("This will remove this field and its contents from being a choice in this list.  "
                                              "Are you sure you want to continue?")))
        field.getParent().removeChild (field, undo);
}

//==============================================================================
QLSpotToDatabaseCheckbox::QLSpotToDatabaseCheckbox (const juce::ValueTree& valueNode, juce::UndoManager* undo)
    : node (valueNode), undoManager (undo)
{
    if (! node.hasProperty (assign::checkedId))
        node.setProperty (assign::checkedId, false, undoManager);

    toggle.setLookAndFeel (&look);
    toggle.getToggleStateValue().referTo (node.getPropertyAsValue (assign::checkedId, undoManager));
    toggle.setBounds (0, 0, 20, 20);
    addAndMakeVisible (toggle);
}

QLSpotToDatabaseCheckbox::~QLSpotToDatabaseCheckbox()
{
    toggle.setLookAndFeel (nullptr);
}

void QLSpotToDatabaseCheckbox::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        juce::Component::SafePointer<QLSpotToDatabaseCheckbox> safe (this);
        buildRowMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
        {
            if (safe != nullptr)
                safe->handleRowMenuResult (result);
        });
        return;
    }

    node.setProperty (assign::checkedId, true, undoManager);
    selectAndMaybeDrag (*this, e, false);
}

void QLSpotToDatabaseCheckbox::mouseDoubleClick (const juce::MouseEvent&)
{
    // The clicks of a double click have already checked the value: it ends unchecked.
    node.setProperty (assign::checkedId, ! (bool) node.getProperty (assign::checkedId, false), undoManager);
}

juce::PopupMenu QLSpotToDatabaseCheckbox::buildRowMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    menu.addItem (newItem, TRANS ("New Item"));
    menu.addItem (rename, TRANS ("Rename"));
    menu.addItem (deleteItem, TRANS ("Delete Item"));
    return menu;
}

void QLSpotToDatabaseCheckbox::handleRowMenuResult (int result)
{
    auto value = node;
    auto parent = node.getParent();
    auto* undo = undoManager;

    if (result == newItem && parent.isValid())
    {
        auto added = assign::makeValue (TRANS ("Untitled"), undo);
        parent.addChild (added, 0, undo);
        added.setProperty (assign::renameId, 1, nullptr);
    }
    else if (result == rename)
    {
        value.setProperty (assign::renameId, 1, nullptr);
    }
    else if (result == deleteItem && parent.isValid())
    {
        parent.removeChild (value, undo);
    }
}

//==============================================================================
QLSpotToDatabaseEntryItem::QLSpotToDatabaseEntryItem (const juce::ValueTree& valueNode, juce::UndoManager* undo)
    : node (valueNode), undoManager (undo)
{
    if (! node.hasProperty (assign::checkedId))
        node.setProperty (assign::checkedId, false, undoManager);

    toggle.setLookAndFeel (&look);
    toggle.getToggleStateValue().referTo (node.getPropertyAsValue (assign::checkedId, undoManager));
    addAndMakeVisible (toggle);

    label.getTextValue().referTo (node.getPropertyAsValue (assign::nameId, nullptr));
    label.setEditable (true, true, false);
    label.setColour (juce::Label::textColourId, rowTextColour);
    label.setColour (juce::Label::textWhenEditingColourId, rowTextColour);
    label.setColour (juce::Label::outlineColourId, rowTextColour.withAlpha (0.4f));
    label.setColour (juce::TextEditor::highlightedTextColourId, rowTextColour.withAlpha (0.4f));
    label.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    addAndMakeVisible (label);
}

QLSpotToDatabaseEntryItem::~QLSpotToDatabaseEntryItem()
{
    toggle.setLookAndFeel (nullptr);
}

void QLSpotToDatabaseEntryItem::resized()
{
    toggle.setBounds (0, 5, 20, 20);
    label.setBounds (27, 5, juce::jmax (0, getWidth() - 32), juce::jmax (0, getHeight() - 10));
}
