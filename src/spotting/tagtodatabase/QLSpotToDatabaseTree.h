#pragma once

#include "QLJuce.h"

#include <memory>

/*
    The field assignment list of Tag to Database as a value-tree model, usable without a window.

    The root is a "choices" tree; its children are the field rows and below them the value nodes,
    all of type "item" with a "name". A field row with textentry = 1 is a text entry whose single
    child holds the typed text; any other row is a set of choices. A value node is assigned when
    its "checked" is true; "rename" = 1 asks the panel to rename the node's row in place.
*/
namespace QLSpotToDatabaseTree
{
    const juce::Identifier choicesType ("choices"), itemType ("item");
    const juce::Identifier nameId ("name"), textEntryId ("textentry"), checkedId ("checked"), renameId ("rename");

    /** The names of the fields that are text entries when the preferences list none. */
    juce::StringArray defaultTextEntryNames();

    /** Keeps the checks consistent after a node became checked: every other node below the
        node's parent (siblings, their subtrees, the node's own children) is unchecked, and so is
        every other child of each ancestor up to the field row. Other fields are not touched. */
    void applyCheckRule (juce::ValueTree checkedNode, juce::UndoManager* undo);

    /** The assignments: for every checked node (depth first, a node before its children) the
        field row's name and the "/"-joined names below it. A later node of a field replaces an
        earlier one; keys ignore case. Null when nothing is checked. */
    std::shared_ptr<juce::StringPairArray> collectEntries (const juce::ValueTree& root);

    /** Unchecks every node (not undoable). */
    void clearChecked (juce::ValueTree root);

    /** Sorts the children of every node, recursively, by name in natural order. */
    void sortByName (juce::ValueTree node, juce::UndoManager* undo);
    /** Sorts only the node's own children. */
    void sortChildrenByName (juce::ValueTree node, juce::UndoManager* undo);

    /** The list as JSON: a node without children is its name, one with children an object whose
        single property (its name) holds the array of its children. */
    juce::var toList (const juce::ValueTree& root);
    /** Appends what a parsed list holds below the node (not undoable, all unchecked). */
    void fromList (const juce::var& value, juce::ValueTree node);

    /** The pieces of a pasted text: newlines become carriage returns and the text is split at
        them, double quotes grouping a piece; empty pieces are kept. */
    juce::StringArray splitPastedText (const juce::String& text);
    /** Inserts one value per piece just before the row's last child (appended when it has none),
        in one undo transaction "Paste Entries from Clipboard". */
    void pasteIntoField (juce::ValueTree field, const juce::StringArray& pieces, juce::UndoManager* undo);

    /** A new value node with the name set through the undo manager. */
    juce::ValueTree makeValue (const juce::String& name, juce::UndoManager* undo);
}
