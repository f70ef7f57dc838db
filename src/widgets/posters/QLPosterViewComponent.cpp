/*
 * Keeps the item count and the short-lived selection of a poster grid, and leaves tiles and
 * scrolling to its viewport. updateLayout() reads the count from the model, and the viewport takes
 * it from here when it sizes and fills the grid, so a new count shows only after updateLayout().
 * Tile presses and arrow keys meet in selectItem().
 */
#include "widgets/posters/QLPosterViewComponent.h"

#include "widgets/posters/QLPosterViewComponentViewport.h"
#include "widgets/posters/QLPosterViewHolder.h"

#include <limits>

QLPosterViewComponent::QLPosterViewComponent (ImageViewModel* imageModel)
    : juce::Component ("posterViewComponent"), model (imageModel)
{
    setWantsKeyboardFocus (true);
    viewport = std::make_unique<QLPosterViewComponentViewport> (*this);
    addAndMakeVisible (*viewport);
}

QLPosterViewComponent::~QLPosterViewComponent()
{
    itemSelected.disconnect_all_slots();
    // selection is declared after viewport and would be destroyed before it; resetting here lets
    // the viewport and its tiles go while the members they reach through the owner still exist.
    viewport = nullptr;
}

void QLPosterViewComponent::updateLayout()
{
    laidOut = true;
    numItems = model != nullptr ? juce::jmax (0, model->getNumItems()) : 0;

    // The set is sorted, so its last entry is the highest: with 7 chosen and 5 items left, 7 is
    // removed and selectedIndex becomes -1.
    if (! selection.isEmpty() && selection[selection.size() - 1] >= numItems)
    {
        selection.removeRange ({ numItems, std::numeric_limits<int>::max() });
        selectedIndex = getFirstSelected();
    }

    viewport->updateContentSize (isVisible());
    viewport->resized();
    // A view that is not showing yet still gets its tiles, so the first paint has them.
    viewport->layoutTiles();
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
    // The slots run inside this call and can still read the selection.
    itemSelected (index);

    // The owner has acted on the choice; nothing stays chosen.
    selection.clear();
    selectedIndex = -1;
    viewport->layoutTiles();
}

void QLPosterViewComponent::refreshVisibleCells()
{
    viewport->layoutTiles();
}

void QLPosterViewComponent::scrollToTop()
{
    viewport->setViewPosition (0, 0);
}

int QLPosterViewComponent::getNumColumns() const
{
    return viewport->getNumColumns();
}

juce::Component* QLPosterViewComponent::getComponentForItem (int index) const
{
    for (int i = 0; i < viewport->getNumTiles(); ++i)
        if (auto* tile = viewport->getTile (i); tile->getItemIndex() == index)
            return tile->getItemComponent();
    return nullptr;
}

void QLPosterViewComponent::paint (juce::Graphics& g)
{
    if (! laidOut)
        updateLayout();
    g.fillAll (juce::Colour (0xffd3d3d3));
}

void QLPosterViewComponent::resized()
{
    viewport->setBounds (getLocalBounds().reduced (5));
    viewport->updateContentSize (false);
}

void QLPosterViewComponent::visibilityChanged()
{
    viewport->updateContentSize (true);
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
        // With one item min (0, 1) gives 0; with none the result is -1, which selectItem() turns
        // away.
        selectItem (juce::jmin (numItems - 1, selectedIndex < 1 ? 1 : selectedIndex + 1));
        return true;
    }
    return false;
}
