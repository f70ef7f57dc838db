/*
 * Stacks the rows from the top and fits its own height to them. layoutRows() works out the targets
 * and starts the moves; the animator's change messages come back to changeListenerCallback(),
 * which sets the final height. The rows are deleted as children of this component, and the array
 * only points at them.
 */
#include "widgets/prefilters/QLFilteredComponentHolder.h"

#include "widgets/prefilters/QLFilteredSearchRow.h"

QLFilteredComponentHolder::QLFilteredComponentHolder (QLFilteredViewPort* owner)
    : viewport (owner)
{
    animator.addChangeListener (this);
}

QLFilteredComponentHolder::~QLFilteredComponentHolder()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    rows.clear();
    deleteAllChildren();
}

void QLFilteredComponentHolder::addRow (const juce::String& fieldName, const juce::SparseSet<int>& initialRows)
{
    auto* row = new QLFilteredSearchRow (viewport, fieldName, initialRows);
    rows.add (row);
    addAndMakeVisible (row);
    // A row with initial rows asks for a layout from its constructor, before it is in the array;
    // this call places it.
    layoutRows (true);
}

void QLFilteredComponentHolder::layoutRows (bool animate)
{
    animator.cancelAllAnimations (false);

    // Three rows with the second open start at 2, 34 and 236, and y ends at 268.
    int y = 2;
    for (auto* row : rows)
    {
        const auto open = row->isExpanded();
        const juce::Rectangle<int> target (2, y, getWidth() - 4, open ? 200 : 30);

        if (animate)
        {
            lastAnimated = row;
            animator.animateComponent (row, target, 1.0f, 150, false, 1.0, 1.0);
        }
        else
        {
            row->setBounds (target);
        }

        y += open ? 202 : 32;
    }

    runningHeight = y;

    // Growing happens at once so that a row opening downwards has room; shrinking waits for the
    // rows to arrive, unless nothing moves.
    if (getHeight() < y || (! animate && getHeight() > y))
        setSize (getWidth(), y);
}

void QLFilteredComponentHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also broadcasts when a move starts, so the height waits until the last row,
    // which moves for the same 150 ms as the others, has stopped.
    if (lastAnimated == nullptr || animator.isAnimating (lastAnimated))
        return;

    if (getHeight() != runningHeight)
        setSize (getWidth(), runningHeight);
    lastAnimated = nullptr;
}
