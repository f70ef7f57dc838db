#pragma once

#include "QLJuce.h"

class QLPosterViewComponent;
class QLPosterViewHolder;

/**
    The scrolling area of the poster view: a container sized for the whole grid (columns of the
    model's item width plus a 5-pixel gap, rows of its height plus the gap) with tiles only for
    the rows in view and two more. Scrolling re-binds the existing tiles to other items rather
    than making components, so the work of a layout pass follows the visible area, not the
    number of items. Owned by its QLPosterViewComponent.
*/
class QLPosterViewComponentViewport : public juce::Viewport
{
public:
    explicit QLPosterViewComponentViewport (QLPosterViewComponent& owner);
    ~QLPosterViewComponentViewport() override;

    /** Creates, deletes, places and binds the tiles for the rows in view. */
    virtual void layoutTiles();
    /** Sizes the container for every item (keeping a scrolled-down grid's bottom at the view's
        bottom when it shrank), then lays the tiles out when asked. */
    virtual void updateContentSize (bool layoutAfter);

    /** floor(max(W, visible width) / (W + gap)): 0 when the view is narrower than a tile and its gap. */
    int getNumColumns() const;
    int getSpacing() const noexcept    { return spacing; }
    int getFirstRow() const noexcept   { return firstRow; }
    int getNumTiles() const noexcept   { return tiles.size(); }
    QLPosterViewHolder* getTile (int i) const  { return tiles[i]; }
    juce::Component& getContainer() noexcept  { return container; }

    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    QLPosterViewComponent& owner;
    bool layoutDone = false;
    int firstRow = 0;
    int spacing = 5;
    juce::OwnedArray<QLPosterViewHolder> tiles;
    bool updating = false;
    juce::Component container;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewComponentViewport)
};
