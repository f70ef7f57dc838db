#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

class QLAudioScannerValueTree;
class QLFlexNode;

/**
    The scan results panel ("UPDATED ITEMS"): the folders in which the background scan found new
    or changed files, as a tree of tick boxes, and "SYNC TO DATABASE", which hands the ticked
    folders to the controller. Ticking a folder ticks everything below it; a parent is ticked
    exactly while all its children are. A ticked folder is sent alone, without its sub-folders,
    as its path from the top of the scan's folder tree.

    Made by the controller when results are first shown and kept in its "Sync to Database"
    window; setTrees gives it fresh results each time.
*/
class QLAudioScannerComponent : public juce::Component,
                                private juce::ValueTree::Listener,
                                private juce::Button::Listener
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    QLAudioScannerComponent();
    ~QLAudioScannerComponent() override;

    /** The ticked folder paths, when the button is pressed. */
    boost::function<void (SharedStrings)> syncCallback;

    /** updatedTree is the scan's whole folder tree, folderTree the node of it to show; every
        shown folder starts ticked. */
    void setTrees (const juce::ValueTree& updatedTree, const juce::ValueTree& folderTree);

    /** The ticked folders, as the button would send them. */
    juce::StringArray getTickedPaths() const;

    juce::TextButton& getSyncButton() noexcept  { return syncButton; }
    juce::TreeView& getTreeView() noexcept      { return treeView; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct FreeLayout { void operator() (QLFlexNode*) const; };

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void buttonClicked (juce::Button*) override;
    void applyTick (juce::ValueTree node);

    juce::TreeView treeView;
    juce::TextButton syncButton { "SYNC TO DATABASE" };
    std::unique_ptr<QLAudioScannerValueTree> rootItem;
    juce::ValueTree folderTree, updatedTree;
    juce::UndoManager undoManager;
    std::unique_ptr<QLFlexNode, FreeLayout> layout;

    JUCE_DECLARE_NON_COPYABLE (QLAudioScannerComponent)
};
