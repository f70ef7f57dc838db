#pragma once

#include "spotting/spotlists/QLTreeBase.h"

#include <map>
#include <memory>

class QLDraggableTreeViewItem;
class QLTreeView;

/** The row metrics every spot-list row shares; the spotting panel is their only writer. */
struct spotRowMetrics
{
    /** 18 pixels until the panel sets its own. */
    static int getRowHeight() noexcept;
    static void setRowHeight (int height) noexcept;
    /** -1: as wide as the view. */
    static int getRowWidth() noexcept;
    static void setRowWidth (int width) noexcept;
};

/**
    A row of the spot-list view over one spot-list node, whose ownership it shares. Sub-rows are
    made when the row opens (one display node over each child tree) and dropped when it closes;
    the openness of folders is kept in the spot manager's map by record id.
*/
class QLDBTreeItem : public juce::TreeViewItem
{
public:
    QLDBTreeItem (std::shared_ptr<QLTreeBase> nodeToShow, juce::ValueTree columns = {});
    ~QLDBTreeItem() override;

    std::shared_ptr<QLTreeBase> getTreeNode() const  { return node; }
    const juce::ValueTree& getTree() const noexcept  { return tree; }
    const juce::ValueTree& getColumns() const noexcept  { return columns; }
    bool isFolderRow() const  { return tree.hasType ("f"); }
    QLTreeView* getSpotView() const;

    bool mightContainSubItems() override  { return isFolderRow(); }
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override  { return spotRowMetrics::getRowWidth(); }
    int getItemHeight() const override  { return spotRowMetrics::getRowHeight(); }
    bool canBeSelected() const override  { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override {}
    void paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area,
                               juce::Colour backgroundColour, bool isMouseOver) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override  { return tree["title"]; }
    bool isInterestedInFileDrag (const juce::StringArray&) override  { return true; }
    void filesDropped (const juce::StringArray& files, int insertIndex) override;

    /** Makes the sub-rows again from the tree's children. */
    void buildSubItems();

    /** The row component made last, or nullptr once it is gone; the tree view owns it. */
    QLDraggableTreeViewItem* getRowComponent() const noexcept;

private:
    // The tree view deletes the row from TreeViewItem's destructor, after this item's own part is
    // gone, so the row cannot report its end back to this item: it is watched instead.
    juce::Component::SafePointer<QLDraggableTreeViewItem> rowComponent;
    std::shared_ptr<QLTreeBase> node;
    juce::ValueTree columns, tree;

    JUCE_DECLARE_NON_COPYABLE (QLDBTreeItem)
};

/**
    The component of one spot-list row: the icon, the title and the visible columns, the drop
    indicator, the inline rename editor, the super-note call-out and the context menu; it starts
    drags of the selection and takes drops from the results list and from the view itself.
*/
class QLDraggableTreeViewItem : public juce::Component,
                                public juce::DragAndDropTarget,
                                public juce::TextEditor::Listener,
                                private juce::AsyncUpdater
{
public:
    QLDraggableTreeViewItem (std::shared_ptr<QLTreeBase> node, QLDBTreeItem& owner, juce::ValueTree columns);
    ~QLDraggableTreeViewItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** Opens the inline title editor over the row. */
    void startRename();
    /** Takes the editor's text as the title when it is new and not empty, and closes it. */
    void finishRename();
    juce::TextEditor* getEditor() const noexcept  { return editor.get(); }
    /** The modal super-note call-out. */
    void editSuperNote();
    /** Shift extends from the selection, the command key toggles, else only this row. */
    void selectWithModifiers (const juce::ModifierKeys& mods);

    /** Where a drop at y lands: the folder tree and the index in it (-1: at its end). */
    std::pair<juce::ValueTree, int> dropTargetFor (int y) const;
    /** The context menu (ids 65529, 65530, 65533, 65534, "Move to..." entries from 20481). */
    juce::PopupMenu buildContextMenu (std::map<int, int>& moveTargets);
    void handleContextMenuResult (int result, const std::map<int, int>& moveTargets);

    bool isDragIndicatorShown() const noexcept  { return dragOver; }
    QLDBTreeItem& getOwnerItem() const noexcept  { return owner; }

    /** The shared "folderalt" and "waveform" paths. */
    static const juce::Path& getFolderIcon();
    static const juce::Path& getSoundIcon();

private:
    void handleAsyncUpdate() override  { repaint(); }
    juce::String columnText (const juce::ValueTree& column) const;
    bool isDraggedNode() const;

    std::shared_ptr<QLTreeBase> node;
    QLDBTreeItem& owner;
    juce::ValueTree columns;
    std::unique_ptr<juce::TextEditor> editor;
    bool dragOver = false, dragStarted = false, pendingSelection = false;
    juce::Point<int> dragPosition;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QLDraggableTreeViewItem)
};
