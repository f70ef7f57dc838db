/*
 * Walks the array backwards and inserts each tree at the same index, ahead of the one placed
 * before it, so with an index inside the child list the trees end in array order.
 */
#include "sampler/pages/treeitems/QLTreeItemMoves.h"

void moveSelectedTreeItems (juce::TreeView& view, const juce::Array<juce::ValueTree>& trees, juce::ValueTree newParent,
                            int insertIndex, juce::UndoManager* undoManager)
{
    // Taken before the first removal changes the rows.
    const auto openness = view.getOpennessState (false);

    for (int i = trees.size(); --i >= 0;)
    {
        auto tree = trees.getReference (i);
        auto oldParent = tree.getParent();

        // A tree never goes under itself or under one of its own descendants.
        if (! oldParent.isValid() || tree == newParent || newParent.isAChildOf (tree))
            continue;

        // With children A B C D and index 3, moving B lowers the index to 2, so B lands between C
        // and D.
        if (oldParent == newParent && oldParent.indexOf (tree) < insertIndex)
            --insertIndex;

        oldParent.removeChild (tree, undoManager);
        newParent.addChild (tree, insertIndex, undoManager);
    }

    if (openness != nullptr)
        view.restoreOpennessState (*openness, false);
}
