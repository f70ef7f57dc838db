#pragma once

#include "QLJuce.h"
#include "widgets/posters/ImageViewModel.h"

#include <boost/signals2.hpp>

#include <memory>

class QLPosterViewComponentViewport;

/**
    The grid of artwork posters (album covers, new releases): a scrolling viewport of tiles, as
    many columns as fit of the model's item width plus a 5-pixel gap, with tiles only for the
    rows in view (QLPosterViewComponentViewport, QLPosterViewHolder). A click on a poster, or
    the left and right arrow keys, choose an item: `itemSelected` fires with its index, and the
    choice is forgotten straight after, so no poster stays highlighted. The model is not owned,
    may be null (the view then does nothing) and must outlive the view; the owner calls
    updateLayout() when the model's item count changes and refreshVisibleCells() when the
    posters' pictures did. Message thread only.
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
    /** Binds the tiles in view again (their pictures changed, not their number). */
    void refreshVisibleCells();
    void scrollToTop();

    /** Chooses an item: fires `itemSelected` with it, then forgets the choice. An index outside
        the items does nothing. */
    void selectItem (int index);
    /** The lowest chosen index; -1 except while `itemSelected` fires. */
    int getFirstSelected() const;
    int getSelectedIndex() const noexcept  { return selectedIndex; }
    const juce::SparseSet<int>& getSelection() const noexcept  { return selection; }

    /** The item count of the last layout. */
    int getNumItems() const noexcept  { return numItems; }
    int getNumColumns() const;
    /** The component the grid shows for an item, null when it is not in view. */
    juce::Component* getComponentForItem (int index) const;
    QLPosterViewComponentViewport& getViewport() noexcept  { return *viewport; }
    ImageViewModel* getModel() const noexcept  { return model; }

    boost::signals2::signal<void (int)> itemSelected;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    ImageViewModel* model = nullptr;
    bool laidOut = false;
    int numItems = 0, selectedIndex = -1;
    std::unique_ptr<QLPosterViewComponentViewport> viewport;
    juce::SparseSet<int> selection;

    JUCE_DECLARE_NON_COPYABLE (QLPosterViewComponent)
};
