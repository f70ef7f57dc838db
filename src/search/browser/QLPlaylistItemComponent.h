#pragma once

#include "QLJuce.h"

class QLPlaylistItem;

/**
    The row of one playlist: its name, a highlight while result rows are dragged over it, the
    playlist menu (delete, rename) on a right-click and a plain click to pick it. Picks, drops
    and renames go to the QLPlaylistComponent it sits in. Made by its QLPlaylistItem and owned
    by the tree view.
*/
class QLPlaylistItemComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    enum MenuItem { deletePlaylistItem = 1, renamePlaylistItem = 2 };

    QLPlaylistItemComponent (QLPlaylistItem& item, const juce::ValueTree& node);

    const juce::ValueTree& getNode() const noexcept  { return node; }
    QLPlaylistItem& getItem() const noexcept  { return item; }
    bool isDragHovering() const noexcept  { return dragOver; }

    /** The row's menu: the name as a section header, then delete and rename. */
    juce::PopupMenu createMenu() const;

    /** Only rows dragged from the results list are taken. */
    static bool isPlaylistDrag (const juce::var& description);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    QLPlaylistItem& item;
    juce::ValueTree node;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE (QLPlaylistItemComponent)
};
