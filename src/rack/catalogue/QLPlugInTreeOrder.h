#pragma once

#include "QLJuce.h"

/** The two orders of the plug-in catalogue's trees, for juce::ValueTree::sort. */

/** Tag and "plug" nodes: a node named exactly "Favorite" first, else by "name", case-sensitive. */
struct QLTagNodeOrder
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b);
};

/** The plug-in menu tree: entries before folders; entries by "name", folders by their type,
    both in natural order ignoring case. */
struct QLPlugInTreeNodeOrder
{
    static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b);
};

/** Sorts every node's children below the root, depth first. */
void sortPlugInTree (juce::ValueTree& root);
