#pragma once

#include "QLJuce.h"

/** Moves the trees (the selected rows' trees of a tree view) under the new parent at the index,
    from the last to the first, through the undo manager. A tree without a parent, the new
    parent itself and any tree that holds the new parent stay where they are; the index is
    lowered by one for each tree moved from before it in the same parent. The view's openness
    is kept across the move. */
void moveSelectedTreeItems (juce::TreeView& view, const juce::Array<juce::ValueTree>& trees, juce::ValueTree newParent,
                            int insertIndex, juce::UndoManager* undoManager);
