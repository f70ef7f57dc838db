#pragma once

#include "QLJuce.h"
#include "widgets/posters/ImageViewModel.h"

#include <boost/signals2.hpp>

#include <map>
#include <memory>

/**
    The grid of artwork posters: as many columns of the model's item width as fit, rows of its
    item height, in a scrolling viewport, with a component only for the posters in view (the
    model makes them). A click on a poster, or the left and right arrow keys, choose an item:
    `itemSelected` fires with its index, and the choice is forgotten straight after, so no
    poster stays highlighted. The model is not owned, may be null and must outlive the grid;
    the owner calls updateLayout() when the model's item count changes and
    refreshVisibleCells() when the posters' pictures did. Message thread only.
*/
class QLPosterViewComponent : public juce::Component
{
public:
    explicit QLPosterViewComponent (ImageViewModel* model);
    ~QLPosterViewComponent() override;

    /** Reads the item count again and lays the grid out anew. */
    void updateLayout();
    /** The same as updateLayout(). */
    void refresh()  { updateLayout(); }
    /** Asks the model again for every poster in view (their pictures changed, not their number). */
    void refreshVisibleCells();
    void scrollToTop();

    /** Chooses an item: fires `itemSelected` with it, then forgets the choice. An index outside
        the items does nothing. */
    void selectItem (int index);
    /** The lowest chosen index; -1 except while `itemSelected` fires. */
    int getFirstSelected() const;
    int getSelectedIndex() const noexcept  { return selectedIndex; }

    int getNumItems() const noexcept  { return numItems; }
    int getNumColumns() const noexcept  { return numColumns; }
    /** The index of the poster under a point of the grid (the viewed component), -1 for none. */
    int itemAt (juce::Point<int> positionInGrid) const;
    /** The component the grid shows for an item, null when it is not in view. */
    juce::Component* getComponentForItem (int index) const;
    juce::Viewport& getViewport() noexcept  { return viewport; }
    ImageViewModel* getModel() const noexcept  { return model; }

    boost::signals2::signal<void (int)> itemSelected;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    class Grid;

    void layoutGrid();
    void updateVisibleCells (bool askAgain);

    ImageViewModel* model = nullptr;
    bool laidOut = false;
    int numItems = 0, selectedIndex = -1, numColumns = 1;
    std::unique_ptr<Grid> grid;
    juce::Viewport viewport;
    juce::SparseSet<int> selection;
    std::map<int, std::unique_ptr<juce::Component>> cells;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewComponent)
};
