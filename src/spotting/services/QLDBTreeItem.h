#pragma once

#include "spotting/services/QLTreeBase.h"

#include <memory>

class QLDraggableTreeViewItem;

/**
    A row of the spot-list tree view over one spot-list node, whose ownership it shares. Rows
    of one view share a state tree (given by the creator); the row's own tree is the node's.
*/
class QLDBTreeItem : public juce::TreeViewItem
{
public:
    QLDBTreeItem (std::shared_ptr<QLTreeBase> nodeToShow, juce::ValueTree sharedState = {});
    ~QLDBTreeItem() override;

    std::shared_ptr<QLTreeBase> getTreeNode() const  { return node; }
    const juce::ValueTree& getTree() const noexcept  { return tree; }

    bool mightContainSubItems() override  { return node != nullptr && node->getNode().getNumChildren() > 0; }
    /** The spot-list row height, shared by every spot-list view. */
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    juce::String getUniqueName() const override;
    /** Sub-rows exist while the row is open, one per child of its tree. */
    void itemOpennessChanged (bool isNowOpen) override;
    void itemSelectionChanged (bool isNowSelected) override;
    /** Makes the sub-rows again from the tree's children. */
    void buildSubItems();

    /** The row component made last; the tree view owns it. */
    QLDraggableTreeViewItem* getRowComponent() const noexcept  { return rowComponent; }

    /** 18 pixels until the spotting panel sets its own. */
    static int getSpotRowHeight() noexcept;
    static void setSpotRowHeight (int height) noexcept;

private:
    QLDraggableTreeViewItem* rowComponent = nullptr;
    std::shared_ptr<QLTreeBase> node;
    juce::ValueTree state, tree;

    JUCE_DECLARE_NON_COPYABLE (QLDBTreeItem)
};

/** The component of one spot-list row: the node's icon and title, and the inline title editor
    while one is open (it then takes the whole row). */
class QLDraggableTreeViewItem : public juce::Component
{
public:
    QLDraggableTreeViewItem (std::shared_ptr<QLTreeBase> node, QLDBTreeItem& owner, juce::ValueTree state);
    ~QLDraggableTreeViewItem() override;

    /** Opens the inline title editor; it gets the keyboard focus in a message posted after this
        call, once the row is on screen. */
    void showEditor();
    juce::TextEditor* getEditor() const noexcept  { return editor.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The shared "folderalt" and "waveform" icons, held while any row exists. */
    static juce::Image getFolderIcon();
    static juce::Image getSoundIcon();
    /** How many rows hold the shared icons (tests). */
    static int getIconUsers() noexcept;

private:
    std::shared_ptr<QLTreeBase> node;
    QLDBTreeItem& owner;
    juce::ValueTree state;
    std::unique_ptr<juce::TextEditor> editor;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QLDraggableTreeViewItem)
};
