#pragma once

#include "widgets/services/QLVSTRoundedTextButton.h"

#include <boost/function.hpp>

/**
    A one-column list of item buttons built from an item tree. It owns its buttons. The owner may
    set the margin (the x of every item and the y of the first) and a callback that receives the
    number of items after each layout.
*/
class QLListComponent : public juce::Component
{
public:
    QLListComponent() = default;
    ~QLListComponent() override  { deleteAllChildren(); }

    /** Adds one button per "entry" of the tree, groups flattened in document order. */
    void addItemsFromTree (const juce::ValueTree& tree);

    /** Makes every item visible again and lays them out with animation. */
    void showAllItems();

    /** Lays the visible items out in one column; animated moves only when animate is set. */
    void updateLayout (bool animate);

    juce::ComponentAnimator animator;
    int margin = 0;
    boost::function<void (int)> layoutCallback;

private:
    JUCE_DECLARE_NON_COPYABLE (QLListComponent)
};
