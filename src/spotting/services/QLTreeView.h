#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>

class QLCFArray;
class QLFileConversion;
class QLTreeBase;

/**
    The spot-list tree view: rows (QLDBTreeItem) over the spot-list nodes under a root node.
    The application controller holds it (not owned) for the commands that reach the spot list;
    the spotting panel (QLSpottingContent) binds its notices and request slots.
*/
class QLTreeView : public juce::TreeView,
                   private juce::AsyncUpdater,
                   private juce::ValueTree::Listener
{
public:
    QLTreeView();
    ~QLTreeView() override;

    /** Shows the node's tree (null shows nothing). */
    void setSpotRoot (std::shared_ptr<QLTreeBase> root);
    std::shared_ptr<QLTreeBase> getSpotRoot() const  { return spotRoot; }

    /** The spot item that came from the library record, an invalid tree when none does. */
    virtual juce::ValueTree findItemByRecId (int /*recordId*/)  { return {}; }
    /** The folder new spot items go into; invalid when none is selected. */
    virtual juce::ValueTree getTargetFolder()  { return {}; }
    virtual void refreshSelectedFolder()  {}
    /** Adds the sounds selected in the results table to the current folder. */
    virtual void addSpotItemsFromMetadata (juce::TableListBox& results)  { juce::ignoreUnused (results); }
    /** The title of the current folder; empty when none is selected. */
    virtual juce::String getSelectedTitle()  { return {}; }

    /** The trees of the selected rows, top to bottom. */
    juce::Array<juce::ValueTree> getSelectedTrees() const;
    /** Sets "flag" of every selected item to the value and stores it. */
    void setSelectionTransferred (bool transferred);
    /** 0 when no selected item is transferred, 1 when all are, 2 when mixed. */
    int getSelectionTransferredState() const;
    /** Tells the bound notices that the selection changed, and its transferred state. */
    void selectionDidChange();

    /** Transfers and spots the selected nodes (the spotting library's run); false when no run
        is installed or it stopped early. */
    bool transferAndSpotSelection();
    using TransferRunner = std::function<bool (QLTreeView& view, const juce::Array<juce::ValueTree>& selection)>;
    /** Installed at start-up by the library that owns the spot-list transfer. */
    static TransferRunner& transferRunner();

    /** A click on the background deselects every row when the view and its parents are enabled. */
    void mouseDown (const juce::MouseEvent& e) override;

    // Notices (bound by the spotting panel).
    std::function<void (int state)> transferredStateChanged;
    std::function<void()> selectionChanged;
    std::function<void (bool swapped)> folderSwapped;

    // Request slots (bound by the spotting panel).
    std::function<boost::shared_ptr<QLCFArray> (int)> soundsRequest;
    std::function<std::shared_ptr<QLFileConversion> (int)> converterRequest;
    std::function<std::shared_ptr<QLTreeBase>()> rootRequest;
    /** Where a stored source path is read now; empty when nowhere. */
    std::function<juce::String (const juce::String& storedPath)> sourcePathRequest;

    /** Set by the main content: loads the player's sound afresh (the content binds it to the
        controller's loader with an empty sound). */
    std::function<void()> loadSound;

private:
    void handleAsyncUpdate() override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override         { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override  { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override          { triggerAsyncUpdate(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { repaint(); }

    void rebuildRows();

    std::shared_ptr<QLTreeBase> spotRoot;
    juce::ValueTree shownTree, rowState { "state" };
    std::unique_ptr<juce::TreeViewItem> rootItem;

    JUCE_DECLARE_NON_COPYABLE (QLTreeView)
};

/** Sets the item's "flag" and stores it for its track. */
void setTransferredFlagAction (bool value, QLTreeBase& item);

/** A menu of the tree's descendants, folders with children as sub-menus: ids from the shared
    counter in depth-first order (a folder's after its children's), each mapped to its "recid". */
juce::PopupMenu buildSpotTreeMenu (const juce::ValueTree& tree, int& counter, std::map<int, int>& idToRecId);
