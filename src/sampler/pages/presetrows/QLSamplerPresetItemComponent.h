#pragma once

#include "QLJuce.h"

#include <memory>

class QLSamplerTagHolder;

/**
    The row of a preset tree item, laid out in the columns of the browser's column layout
    (children with "name" and "width", found on the item or the first item above it that has
    one): the "Name" column shows the preset's name (a preset file's name without its
    extension), every other column the preset's tag of that column in a QLSamplerTagHolder.
    A folder row carries the folder icon; a selected row is tinted blue. Changing a column's
    "width" lays every row out again. Clicks go to the tree (the item selects, opens and runs
    its commands) and to the tags (their "Remove Tag" menu). Owned by the tree view's row.
*/
class QLSamplerPresetItemComponent : public juce::Component,
                                     private juce::ValueTree::Listener
{
public:
    /** The undo manager is the tree item's and only kept for it. */
    QLSamplerPresetItemComponent (const juce::ValueTree& presetTree, juce::UndoManager* undoManager, juce::TreeViewItem* item);
    ~QLSamplerPresetItemComponent() override;

    juce::TreeViewItem* getTreeItem() const noexcept  { return item; }
    const juce::ValueTree& getColumns() const noexcept  { return columns; }
    /** The holder of a tag column; null for "Name" and for unknown columns. */
    QLSamplerTagHolder* getHolder (const juce::String& columnName) const;

    /** The column texts as shown, in column order (a tag column's tags joined by spaces). */
    juce::StringArray getColumnTexts() const;
    /** The column widths in use, in column order. */
    juce::Array<int> getColumnWidths() const;
    /** The shown name, as laid out for the "Name" column. */
    juce::String getName() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class IconReference;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    int getIndentOffset() const;

    std::unique_ptr<IconReference> icon;
    juce::ValueTree presetTree;
    juce::ValueTree columns;
    juce::UndoManager* undoManager;
    juce::TreeViewItem* item;
    juce::HashMap<juce::String, std::shared_ptr<QLSamplerTagHolder>> holders { 101 };
    juce::TextLayout nameLayout;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPresetItemComponent)
};
