#pragma once

#include "QLJuce.h"

#include "spotting/tagtodatabase/ToggleLookAndFeel.h"

#include <memory>

class QLFlexNode;
class QLInterfaceButton;

/*
    The row components of the Tag to Database list, made by its tree items for the visible rows
    only: a field row's header, a choice's checkbox and a text entry's typed value. Each keeps
    its own reference to the node it shows and edits it through the panel's undo manager.
*/

/** A field row: its name on black, and for a set of choices the menu, add and trash buttons.
    A right click or the menu button opens the field menu (add, delete, paste). */
class QLHeaderComponent : public juce::Component
{
public:
    QLHeaderComponent (const juce::ValueTree& fieldRow, juce::UndoManager* undo);
    ~QLHeaderComponent() override;

    enum FieldMenuItem { addItemToField = 3, deleteField = 4, pasteFromClipboard = 6 };

    juce::PopupMenu buildFieldMenu() const;
    void handleFieldMenuResult (int result);
    /** The add button: a new value "Untitled Item" first in the row, to be renamed. */
    void addItem();
    /** The trash button: asks, then removes the row. */
    void trashField();

    QLInterfaceButton* getMenuButton() const noexcept  { return menuButton.get(); }
    QLInterfaceButton* getAddButton() const noexcept   { return addButton.get(); }
    QLInterfaceButton* getTrashButton() const noexcept { return trashButton.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void showFieldMenu();

    juce::ValueTree node;
    juce::UndoManager* undoManager;
    std::unique_ptr<QLInterfaceButton> menuButton, addButton, trashButton;
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;

    JUCE_DECLARE_NON_COPYABLE (QLHeaderComponent)
};

/** A choice: a toggle bound to its "checked". A click checks it (a double click therefore
    leaves it unchecked); a right click offers New Item, Rename and Delete Item. */
class QLSpotToDatabaseCheckbox : public juce::Component
{
public:
    QLSpotToDatabaseCheckbox (const juce::ValueTree& valueNode, juce::UndoManager* undo);
    ~QLSpotToDatabaseCheckbox() override;

    enum RowMenuItem { newItem = 1, rename = 2, deleteItem = 3 };

    juce::PopupMenu buildRowMenu() const;
    void handleRowMenuResult (int result);
    juce::ToggleButton& getToggle() noexcept  { return toggle; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    juce::ValueTree node;
    juce::UndoManager* undoManager;
    ToggleLookAndFeel look;
    juce::ToggleButton toggle;

    JUCE_DECLARE_NON_COPYABLE (QLSpotToDatabaseCheckbox)
};

/** A text entry's typed value: a toggle bound to its "checked" and an editable label bound to
    its name. */
class QLSpotToDatabaseEntryItem : public juce::Component
{
public:
    QLSpotToDatabaseEntryItem (const juce::ValueTree& valueNode, juce::UndoManager* undo);
    ~QLSpotToDatabaseEntryItem() override;

    juce::Label& getLabel() noexcept         { return label; }
    juce::ToggleButton& getToggle() noexcept { return toggle; }

    void resized() override;

private:
    juce::ValueTree node;
    juce::UndoManager* undoManager;
    ToggleLookAndFeel look;
    juce::ToggleButton toggle;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE (QLSpotToDatabaseEntryItem)
};
