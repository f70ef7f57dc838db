#pragma once

#include "QLJuce.h"

/**
    The row of a tag tree item: the tag's name, and on a right click the menu that assigns the tag
    to the selected preset ("Assign the tag", offered only while the browser says a preset is
    selected). The edit names the tag's family (the first-level node above it) and the tag path
    below it, top down, joined by ">": JETS under AIRCRAFT in Category gives {"Category":
    "AIRCRAFT>JETS"}. The browser's callbacks are found on the first item up the tree that has them.
    Owned by the tree view's row.
*/
class QLTagItemComponent : public juce::Component,
                           private juce::ValueTree::Listener
{
public:
    QLTagItemComponent (const juce::ValueTree& node, juce::UndoManager* undoManager, juce::TreeViewItem* item);
    ~QLTagItemComponent() override;

    /** The edit this tag applies; void for a family node or a node outside a tag tree. */
    juce::var getTagEdit() const;

    /** Whether the browser lets a tag be assigned now (a preset is selected). */
    bool canAssign() const;
    /** The row's menu: item 1 "Assign the tag" when the tag can be assigned, else empty. */
    juce::PopupMenu createMenu() const;
    /** What a choice of the menu does: 1 assigns the tag. */
    void menuItemChosen (int result);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { repaint(); }

    juce::ValueTree node;
    juce::UndoManager* undoManager;
    juce::TreeViewItem* item;

    JUCE_DECLARE_NON_COPYABLE (QLTagItemComponent)
};
