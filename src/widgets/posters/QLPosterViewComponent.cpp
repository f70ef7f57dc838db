#include "widgets/posters/QLPosterViewComponent.h"

#include <iterator>
#include <limits>

/* The viewed component: it holds the posters and turns a mouse-down (its own, or one a poster
   passes on) into the item under the pointer; the viewport moves it as the view scrolls, so that
   only the posters in view exist. */
class QLPosterViewComponent::Grid : public juce::Component
{
public:
    explicit Grid (QLPosterViewComponent& ownerView) : owner (ownerView) {}

    void mouseDown (const juce::MouseEvent& event) override
    {
        owner.selectItem (owner.itemAt (event.getEventRelativeTo (this).getPosition()));
    }

    void moved() override  { owner.updateVisibleCells (false); }

private:
    QLPosterViewComponent& owner;
};

QLPosterViewComponent::QLPosterViewComponent (ImageViewModel* imageModel)
    : juce::Component ("posterViewComponent"), model (imageModel), grid (std::make_unique<Grid> (*this))
{
    setWantsKeyboardFocus (true);
    viewport.setViewedComponent (grid.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

QLPosterViewComponent::~QLPosterViewComponent()
{
    itemSelected.disconnect_all_slots();
    cells.clear();
    viewport.setViewedComponent (nullptr, false);
}

void QLPosterViewComponent::updateLayout()
{
    laidOut = true;
    numItems = model != nullptr ? juce::jmax (0, model->getNumItems()) : 0;

    if (! selection.isEmpty() && selection[selection.size() - 1] >= numItems)
    {
        selection.removeRange ({ numItems, std::numeric_limits<int>::max() });
        selectedIndex = getFirstSelected();
    }

    layoutGrid();
    updateVisibleCells (true);
}

int QLPosterViewComponent::getFirstSelected() const
{
    return selection.isEmpty() ? -1 : selection[0];
}

void QLPosterViewComponent::selectItem (int index)
{
    if (! juce::isPositiveAndBelow (index, numItems))
        return;

    selection.clear();
    selection.addRange ({ index, index + 1 });
    selectedIndex = index;
    itemSelected (index);

    // The owner has acted on the choice; nothing stays chosen.
    selection.clear();
    selectedIndex = -1;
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

void QLPosterViewComponent::paint (juce::Graphics& g)
{
    if (! laidOut)
        updateLayout();
    g.fillAll (juce::Colour (0xffd3d3d3));
}

void QLPosterViewComponent::resized()
{
    viewport.setBounds (getLocalBounds().reduced (5));
    layoutGrid();
    updateVisibleCells (false);
}

void QLPosterViewComponent::visibilityChanged()
{
    layoutGrid();
    updateVisibleCells (true);
}

bool QLPosterViewComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        selectItem (selectedIndex < 1 ? 0 : selectedIndex - 1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        selectItem (juce::jmin (numItems - 1, selectedIndex < 1 ? 1 : selectedIndex + 1));
        return true;
    }
    return false;
}

void QLPosterViewComponent::layoutGrid()
{
    if (model == nullptr)
    {
        grid->setSize (viewport.getMaximumVisibleWidth(), 0);
        return;
    }

    const auto itemWidth = juce::jmax (1, model->getItemWidth());
    const auto itemHeight = juce::jmax (1, model->getItemHeight());
    const auto width = juce::jmax (0, viewport.getMaximumVisibleWidth());
    numColumns = juce::jmax (1, width / itemWidth);
    const auto rows = (numItems + numColumns - 1) / numColumns;
    grid->setSize (juce::jmax (width, itemWidth), rows * itemHeight);
}

int QLPosterViewComponent::itemAt (juce::Point<int> position) const
{
    if (model == nullptr || position.x < 0 || position.y < 0)
        return -1;

    const auto column = position.x / juce::jmax (1, model->getItemWidth());
    const auto row = position.y / juce::jmax (1, model->getItemHeight());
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

void QLPosterViewComponent::updateVisibleCells (bool askAgain)
{
    if (model == nullptr)
    {
        cells.clear();
        return;
    }

    const auto itemWidth = juce::jmax (1, model->getItemWidth());
    const auto itemHeight = juce::jmax (1, model->getItemHeight());
    // From the grid's own position: the viewport learns of a move only after the grid does.
    const juce::Rectangle<int> area (-grid->getX(), -grid->getY(),
                                     viewport.getMaximumVisibleWidth(), viewport.getMaximumVisibleHeight());
    const auto firstRow = juce::jmax (0, area.getY() / itemHeight);
    const auto lastRow = (area.getBottom() + itemHeight - 1) / itemHeight;   // one past
    const auto first = firstRow * numColumns;
    const auto last = juce::jmin (numItems, lastRow * numColumns);            // one past

    // Posters that scrolled out of view go; their components would only hold pictures.
    for (auto it = cells.begin(); it != cells.end();)
        it = (it->first < first || it->first >= last) ? cells.erase (it) : std::next (it);

    for (int index = first; index < last; ++index)
    {
        auto& slot = cells[index];
        if (slot != nullptr && ! askAgain)
            continue;

        auto* previous = slot.release();
        auto* component = model->refreshComponentForItem (index, selection.contains (index), previous);
        if (component != previous)
            delete previous;

        if (component == nullptr)
        {
            cells.erase (index);
            continue;
        }

        slot.reset (component);
        component->setBounds ((index % numColumns) * itemWidth, (index / numColumns) * itemHeight, itemWidth, itemHeight);
        if (component->getParentComponent() != grid.get())
            grid->addAndMakeVisible (component);
    }
}
