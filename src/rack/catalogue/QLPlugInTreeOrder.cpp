/*
 * Orders sibling nodes for juce::ValueTree::sort and applies the menu order to a whole tree by
 * recursion.
 */
#include "rack/catalogue/QLPlugInTreeOrder.h"

int QLTagNodeOrder::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto nameA = a.getProperty ("name").toString();
    const auto nameB = b.getProperty ("name").toString();
    // Two nodes with this name compare as equal, so the answer stays the same whichever comes
    // first.
    if (nameA == "Favorite")
        return nameB == "Favorite" ? 0 : -1;
    if (nameB == "Favorite")
        return 1;
    return nameA.compare (nameB);
}

int QLPlugInTreeNodeOrder::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    static const juce::Identifier entry ("entry");
    const bool aIsEntry = a.hasType (entry), bIsEntry = b.hasType (entry);
    if (aIsEntry != bIsEntry)
        return aIsEntry ? -1 : 1;
    // Natural order reads digits as numbers, so "Comp 2" comes before "Comp 10".
    if (aIsEntry)
        return a.getProperty ("name").toString().compareNatural (b.getProperty ("name").toString(), false);
    return a.getType().toString().compareNatural (b.getType().toString(), false);
}

void sortPlugInTree (juce::ValueTree& root)
{
    QLPlugInTreeNodeOrder order;
    root.sort (order, nullptr, false);
    // child is a handle to shared data, so sorting the copy sorts the tree itself.
    for (auto child : root)
        if (child.getNumChildren() > 0)
            sortPlugInTree (child);
}
