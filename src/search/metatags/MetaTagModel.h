#pragma once

#include "QLJuce.h"

#include <functional>

/** The list model of the metatag editor's two lists: the rows are the children of its tree (the
    tags of the metatag tree, or the entries of one tag), each shown by a `QLEditComponent`. It
    reports the selected child, starts renames on double-click and offers pasting clipboard items
    on right-click. Owned by the metatag editor; serves one list box. */
class MetaTagModel : public juce::ListBoxModel
{
public:
    /** childType: the type of the children a paste appends ("tag" or "entry"). */
    MetaTagModel (const juce::ValueTree& tree, const juce::Identifier& childType,
                  std::function<void (const juce::ValueTree&)> onSelection);

    void setListBox (juce::ListBox* box) noexcept  { listBox = box; }
    const juce::ValueTree& getTree() const noexcept  { return tree; }

    /** Shows the right-click menu and hands the chosen id on (tests answer it themselves). */
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> showMenu;

    /** Appends one child per item to the tree, in order. */
    void appendItems (const juce::StringArray& items);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    juce::ValueTree tree;
    juce::Identifier childType;
    std::function<void (const juce::ValueTree&)> selectionCallback;
    juce::ListBox* listBox = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MetaTagModel)
};
