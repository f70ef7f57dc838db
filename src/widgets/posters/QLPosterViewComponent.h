#pragma once

#include "QLJuce.h"
#include "widgets/posters/ImageViewModel.h"

#include <boost/signals2.hpp>

#include <map>
#include <memory>

/**
    A scrolling grid of image cells: as many columns of the model's item width as fit, rows of
    its item height, and a component only for the cells in view (the model makes them). A click
    on a cell raises `itemClicked` with its index. The model is not owned and must outlive the
    grid; the owner calls refresh() when the model's item count changes and
    refreshVisibleCells() when the cells' contents did. Message thread only.
*/
class QLPosterViewComponent : public juce::Component
{
public:
    explicit QLPosterViewComponent (ImageViewModel& model);
    ~QLPosterViewComponent() override;

    /** Recomputes the grid from the model's item count and asks again for the cells in view. */
    void refresh();
    /** The same, kept for the owner's older name. */
    void updateLayout()  { refresh(); }
    /** Asks the model again for every cell in view (their contents changed, not their number). */
    void refreshVisibleCells();
    void scrollToTop();

    int getNumItems() const noexcept  { return numItems; }
    int getNumColumns() const noexcept  { return numColumns; }
    /** The index of the cell under a point of this component, -1 for none. */
    int itemAt (juce::Point<int> position) const;
    /** The component the grid shows for a cell, null when it is not in view. */
    juce::Component* getComponentForItem (int index) const;
    int getSelectedItem() const noexcept  { return selectedItem; }
    juce::Viewport& getViewport() noexcept  { return viewport; }
    ImageViewModel& getModel() const noexcept  { return model; }

    boost::signals2::signal<void (int)> itemClicked;

    void resized() override;

private:
    class Grid;

    void layoutGrid();
    void updateVisibleCells (bool askAgain);
    void gridClicked (juce::Point<int> positionInGrid);

    ImageViewModel& model;
    std::unique_ptr<Grid> grid;
    juce::Viewport viewport;
    std::map<int, std::unique_ptr<juce::Component>> cells;
    int numItems = 0, numColumns = 1, selectedItem = -1;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewComponent)
};
