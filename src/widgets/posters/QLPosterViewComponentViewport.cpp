/*
 * Turns the scroll position into a small set of tiles and binds them to the items now in view. A
 * change of the visible area arrives in visibleAreaChanged(), goes through updateContentSize(),
 * which sizes the container, and ends in layoutTiles(), which places the tiles in it. The item
 * count comes from the owner and the sizes from the model, read afresh on each pass.
 */
#include "widgets/posters/QLPosterViewComponentViewport.h"

#include "widgets/posters/ImageViewModel.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/posters/QLPosterViewHolder.h"

#include <cmath>

QLPosterViewComponentViewport::QLPosterViewComponentViewport (QLPosterViewComponent& ownerView)
    : owner (ownerView)
{
    setWantsKeyboardFocus (false);
    container.setWantsKeyboardFocus (false);
    // Always the vertical bar: the visible width, and so the column count, then never depends on
    // whether the grid is taller than the view.
    setScrollBarsShown (true, false);
    getVerticalScrollBar().setAutoHide (false);
    setViewedComponent (&container, false);
}

QLPosterViewComponentViewport::~QLPosterViewComponentViewport()
{
    tiles.clear();
    // container is a member and dies before the juce::Viewport base, so it is detached here.
    setViewedComponent (nullptr, false);
}

int QLPosterViewComponentViewport::getNumColumns() const
{
    auto* model = owner.getModel();
    if (model == nullptr)
        return 0;

    const auto w = (double) model->getItemWidth();
    if (w + spacing <= 0.0)
        return 0;
    // Each column needs its gap, the last one too: items 150 wide take 155 each, so 620 pixels
    // hold 4 columns and 615 only 3.
    return (int) std::floor (juce::jmax (w, (double) getMaximumVisibleWidth()) / (w + spacing));
}

void QLPosterViewComponentViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    updateContentSize (true);
}

void QLPosterViewComponentViewport::updateContentSize (bool layoutAfter)
{
    auto* model = owner.getModel();
    // Resizing the container can change the visible area and call back here through
    // visibleAreaChanged(); updating stops that recursion.
    if (model == nullptr || updating)
        return;

    layoutDone = false;
    updating = true;

    const auto w = model->getItemWidth(), h = model->getItemHeight();
    const auto visH = getMaximumVisibleHeight();
    const auto columns = getNumColumns();
    const auto n = owner.getNumItems();

    // y is negative while scrolled down: at -300, with a height of 465 and 400 visible, the grid
    // would end at 165, so y becomes -65.
    auto x = container.getX(), y = container.getY();
    const auto width = juce::jmax (w, getMaximumVisibleWidth());
    const auto rows = columns > 0 ? (n + columns - 1) / columns : 0;
    const auto height = columns > 0 ? (int) ((double) rows * (h + spacing)) : 0;

    // A grid that shrank while scrolled down keeps its bottom at the bottom of the view.
    if (y + height < visH && height > visH)
        y = visH - height;

    container.setBounds (x, y, juce::jmax (0, width), juce::jmax (0, height));

    if (layoutAfter && ! layoutDone)
        layoutTiles();

    updating = false;
}

void QLPosterViewComponentViewport::layoutTiles()
{
    layoutDone = true;

    auto* model = owner.getModel();
    if (model == nullptr)
        return;

    const auto w = model->getItemWidth(), h = model->getItemHeight();
    const auto rowPitch = h + spacing;
    const auto columns = getNumColumns();
    const auto n = owner.getNumItems();

    firstRow = rowPitch > 0 ? getViewPositionY() / rowPitch : 0;
    const auto firstItem = firstRow * columns;
    // The division drops a part row and scrolling can cut the first one, hence two rows more: 400
    // pixels at a pitch of 155 give 2 + 2 rows, or 16 tiles in 4 columns.
    const auto wanted = rowPitch > 0 ? columns * (getMaximumVisibleHeight() / rowPitch + 2) : 0;
    const auto count = juce::jmin (wanted, n - firstItem);

    // count is negative when the view starts past the last item; the clamp then removes every
    // tile.
    tiles.removeRange (juce::jmax (0, count), tiles.size());

    while (tiles.size() < count)
    {
        auto* tile = tiles.add (new QLPosterViewHolder (owner));
        container.addAndMakeVisible (tile);
    }

    const auto& selection = owner.getSelection();
    int c = 0, r = firstRow;

    for (int j = 0; j < count; ++j)
    {
        const auto item = firstItem + j;
        auto* tile = tiles.getUnchecked (j);
        tile->setBounds (c * (w + spacing), r * (h + spacing), w, h);
        tile->setItem (item, selection.contains (item));

        if (++c >= columns)
        {
            c = 0;
            ++r;
        }
    }
}
