#pragma once

#include "sampler/pages/treeitems/QLGenericTreeItem.h"

#include <functional>

/**
    One row of the sampler window's transfer list, bound to one recording or render of the
    engine's transfer-list tree ("file_path", "exists", "metadata", "recid"). A row shows the
    file's name (the text after the last "/" or "\"), greyed out while "exists" is not 1; a right
    click offers "Reveal this recording" and, from the page's command manager, "Rename a
    Recording" and, for a file with stored settings, "Recall Settings"; a double click hands the
    row's path to the root's fileCallback. Rows are dragged as "samplertransfer" descriptions
    (out of the window they become files: see filesForExternalDrag) and accept no drops.

    The page makes the root item over the transfer-list tree and gives it fileCallback and the
    command manager; the sub-items find both on the root. The tree view owns the items. Message
    thread only.
*/
class SamplerTransferTreeViewItem : public QLGenericTreeItem<SamplerTransferTreeViewItem>
{
public:
    enum { revealItemId = 1, renameCommandId = 16415, recallCommandId = 16424 };

    SamplerTransferTreeViewItem (const juce::ValueTree& tree, juce::UndoManager* undo);

    /** Set on the root only: what a double-clicked row's path is handed to. */
    std::function<void (const juce::String& filePath)> fileCallback;
    /** Set on the root only: the page's command manager, which gives the rename and recall
        items of the row menu (none when null). */
    juce::ApplicationCommandManager* commandManager = nullptr;

    /** The text a row shows for a path: what follows its last "/" or "\" (all of it when it
        has neither). */
    static juce::String displayName (const juce::String& filePath);

    /** What a drag of transfer rows out of the window carries: for a "samplertransfer"
        description, the "file_path" of each selected row of the tree, in selection order, that
        is not empty and exists as a file; empty for any other drag or without a tree. */
    static juce::StringArray filesForExternalDrag (const juce::var& description, const juce::TreeView* tree);

    /** The row menu (see above). */
    juce::PopupMenu createItemMenu();
    /** What choosing the menu's own item does: reveals the file, or says it is gone. */
    void itemMenuChosen (int result);

    int getItemHeight() const override  { return 15; }
    bool canBeSelected() const override { return true; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override  { return false; }
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override  { return false; }
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int) override {}

private:
    SamplerTransferTreeViewItem* getRootTransferItem();
};
