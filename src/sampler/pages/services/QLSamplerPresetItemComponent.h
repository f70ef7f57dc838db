#pragma once

#include "QLJuce.h"

/**
    The row of a preset tree item: the node's texts laid out in the columns of the root item's
    column layout ("Name" shows the file name without extension, any other column the preset's tag
    of that type). Clicks go to the tree (the item selects, opens and runs its commands). Owned by
    the tree view's row.
*/
class QLSamplerPresetItemComponent : public juce::Component,
                                     private juce::ValueTree::Listener
{
public:
    QLSamplerPresetItemComponent (const juce::ValueTree& node, juce::UndoManager* undoManager, juce::TreeViewItem* item);
    ~QLSamplerPresetItemComponent() override;

    /** The column texts as shown, in column order. */
    juce::StringArray getColumnTexts() const;
    /** The column widths in use (from the root item's layout), in column order. */
    juce::Array<int> getColumnWidths() const;

    /** The row menu's command: clears the preset's "Category" through the browser panel. */
    void clearCategory();

    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree getColumns() const;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { repaint(); }

    juce::ValueTree node;
    juce::UndoManager* undoManager;
    juce::TreeViewItem* item;

    JUCE_DECLARE_NON_COPYABLE (QLSamplerPresetItemComponent)
};
