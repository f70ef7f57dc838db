#pragma once

#include "QLJuce.h"

#include <memory>

class QLTagCallbackSource;

/**
    The row of a tag tree item: the node's name, yellow under the mouse. A tag (a node below
    a group; the groups are the children of the tag tree's root) can be assigned to the current preset:
    at once by a double click, or through the right-click menu "Assign the tag '<name>' to the
    Ferrite preset/patch", offered only while the browser says a preset can take a tag. The
    assignment names the group and the path below it, top down, joined by ">": Classic under
    Rock under Genre gives {"Genre": "Rock>Classic"}. The browser's callbacks are found on the
    first item up the tree that has them. Owned by the tree view's row.
*/
class QLTagItemComponent : public juce::Component,
                           private juce::ValueTree::Listener
{
public:
    enum { assignItemId = 1 };

    /** The undo manager is the tree item's and only kept for it. */
    QLTagItemComponent (const juce::ValueTree& node, juce::UndoManager* undoManager, juce::TreeViewItem* item);
    ~QLTagItemComponent() override;

    /** What the menu assigns: the names from the tag up through the ancestors that have a
        "name", the last of them the group; void for a group or a node outside a tag tree. */
    juce::var getTagEdit() const;
    /** What a double click assigns: the names of the tag and of every ancestor up to the tag
        tree's root (the "tagpresets" node, else the top of the tree; empty where missing); the
        one below the root's is the group. Void, with an assertion, for a group directly under
        the root. */
    juce::var getDoubleClickTagEdit() const;

    /** Whether the browser lets a tag be assigned now (a preset is selected). */
    bool canAssign() const;
    /** The right-click menu: item 1 for a tag while it can be assigned, else empty. */
    juce::PopupMenu createMenu() const;
    /** What a choice of the menu does: 1 assigns the tag. */
    void menuItemChosen (int result);

    /** The laid-out name's bounds (its top is above 0: the text sits on the baseline at 0). */
    juce::Rectangle<float> getTextBounds() const noexcept  { return textBounds; }
    /** The label over the name a tag has (for the editor to edit it), hidden; null for a group. */
    juce::Label* getNameLabel() const noexcept  { return nameLabel.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    bool isTag() const;
    void layOutName();
    const QLTagCallbackSource* findCallbacks() const;
    void assign (const juce::var& edit) const;

    std::unique_ptr<juce::Label> nameLabel;
    juce::ValueTree node;
    juce::UndoManager* undoManager;
    juce::TreeViewItem* item;
    juce::Font font { 10.0f };
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> textBounds;

    JUCE_DECLARE_NON_COPYABLE (QLTagItemComponent)
};
