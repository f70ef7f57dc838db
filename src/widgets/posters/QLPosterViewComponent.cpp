#include "widgets/posters/QLPosterViewComponent.h"

#include <vector>

/* The viewed component: it holds the cells and turns a mouse-down (its own, or one a cell passes
   on) into the index under the pointer; the viewport tells the grid when the visible area moves,
   so that only the cells in view exist. */
class QLPosterViewComponent::Grid : public juce::Component
{
public:
    explicit Grid (QLPosterViewComponent& ownerView) : owner (ownerView) {}

    void mouseDown (const juce::MouseEvent& event) override
    {
        owner.gridClicked (event.getEventRelativeTo (this).getPosition());
    }

    void moved() override  { owner.updateVisibleCells (false); }

private:
    QLPosterViewComponent& owner;
};

QLPosterViewComponent::QLPosterViewComponent (ImageViewModel& imageModel)
    : model (imageModel), grid (std::make_unique<Grid> (*this))
{
    viewport.setViewedComponent (grid.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

QLPosterViewComponent::~QLPosterViewComponent()
{
    itemClicked.disconnect_all_slots();
    cells.clear();
    viewport.setViewedComponent (nullptr, false);
}

void QLPosterViewComponent::refresh()
{
    numItems = juce::jmax (0, model.getNumItems());
    if (selectedItem >= numItems)
        selectedItem = -1;
    layoutGrid();
    updateVisibleCells (true);
}

void QLPosterViewComponent::refreshVisibleCells()
{
    updateVisibleCells (true);
}

void QLPosterViewComponent::scrollToTop()
{
    viewport.setViewPosition (0, 0);
}

void QLPosterViewComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutGrid();
    updateVisibleCells (false);
}

void QLPosterViewComponent::layoutGrid()
{
    const auto itemWidth = juce::jmax (1, model.getItemWidth());
    const auto itemHeight = juce::jmax (1, model.getItemHeight());
    const auto width = juce::jmax (0, viewport.getMaximumVisibleWidth());
    numColumns = juce::jmax (1, width / itemWidth);
    const auto rows = (numItems + numColumns - 1) / numColumns;
    grid->setSize (juce::jmax (width, itemWidth), rows * itemHeight);
}

int QLPosterViewComponent::itemAt (juce::Point<int> position) const
{
    const auto itemWidth = juce::jmax (1, model.getItemWidth());
    const auto itemHeight = juce::jmax (1, model.getItemHeight());
    if (position.x < 0 || position.y < 0)
        return -1;
    const auto column = position.x / itemWidth, row = position.y / itemHeight;
    if (column >= numColumns)
        return -1;
    const auto index = row * numColumns + column;
    return index < numItems ? index : -1;
}

juce::Component* QLPosterViewComponent::getComponentForItem (int index) const
{
    const auto found = cells.find (index);
    return found != cells.end() ? found->second.get() : nullptr;
}

void QLPosterViewComponent::gridClicked (juce::Point<int> positionInGrid)
{
    const auto index = itemAt (positionInGrid);
    if (index != selectedItem)
    {
        selectedItem = index;
        updateVisibleCells (true);
    }
    itemClicked (index);
}

void QLPosterViewComponent::updateVisibleCells (bool askAgain)
{
    const auto itemWidth = juce::jmax (1, model.getItemWidth());
    const auto itemHeight = juce::jmax (1, model.getItemHeight());
    const auto area = viewport.getViewArea();
    const auto firstRow = juce::jmax (0, area.getY() / itemHeight);
    const auto lastRow = (area.getBottom() + itemHeight - 1) / itemHeight;   // one past
    const auto first = firstRow * numColumns;
    const auto last = juce::jmin (numItems, lastRow * numColumns);            // one past

    // Cells that scrolled out of view go; their components would only hold pictures.
    for (auto it = cells.begin(); it != cells.end();)
        it = (it->first < first || it->first >= last) ? cells.erase (it) : std::next (it);

    for (int index = first; index < last; ++index)
    {
        auto& slot = cells[index];
        if (slot != nullptr && ! askAgain)
            continue;

        auto* previous = slot.release();
        auto* component = model.refreshComponentForItem (index, index == selectedItem, previous);
        if (component != previous)
            delete previous;
        slot.reset (component);

        if (component == nullptr)
        {
            cells.erase (index);
            continue;
        }

        component->setBounds ((index % numColumns) * itemWidth, (index / numColumns) * itemHeight, itemWidth, itemHeight);
        if (component->getParentComponent() != grid.get())
            grid->addAndMakeVisible (component);
    }
}
