/*
 * Checks a poster grid that keeps tiles just for the rows near the view and binds them to other
 * items while scrolling. A model supplies the item count, the tile size and the components, and
 * counts how many it makes. PosterGrid joins that model to a view of a chosen visible size and
 * records the items the view reports as selected. A changed item count takes effect with the next
 * updateLayout(), so tests call it after changing the model.
 */
#include "../WidgetTestSupport.h"

#include "widgets/posters/QLPosterViewComponent.h"
#include "widgets/posters/QLPosterViewComponentViewport.h"
#include "widgets/posters/QLPosterViewHolder.h"

#include <vector>

namespace
{
/* Items of 100 x 100 whose components are reused and counted, with a tooltip per item. */
class PosterTestModel : public ImageViewModel
{
public:
    int items = 0, made = 0;

    int getNumItems() override   { return items; }
    int getItemWidth() override  { return 100; }
    int getItemHeight() override { return 100; }
    juce::String getTooltipForItem (int index) override  { return "poster " + juce::String (index); }

    // An existing component is bound to the new index instead of being replaced, so `made` grows
    // only when the view has none to offer. An index past the end gives no component. The
    // properties let a test read back which item a component was last bound to.
    juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) override
    {
        if (index >= items)
            return nullptr;
        auto* cell = existing != nullptr ? existing : (++made, new juce::Component());
        cell->getProperties().set ("index", index);
        cell->getProperties().set ("selected", selected);
        return cell;
    }
};
}

/* A poster view whose viewport shows exactly `visibleWidth` x `visibleHeight` for the grid. */
struct PosterGrid
{
    PosterGrid (int items, int visibleWidth = 530, int visibleHeight = 320)
    {
        model.items = items;
        grid.setVisible (true);
        // The size is set before updateLayout(), because columns and tiles follow from the visible
        // area.
        resizeView (visibleWidth, visibleHeight);
        grid.updateLayout();
        grid.itemSelected.connect ([this] (int index)
        {
            chosen.push_back (index);
            // Read inside the callback because the view forgets the selection once the signal has
            // been handled.
            selectionWhileChosen = grid.getFirstSelected();
        });
    }

    void resizeView (int visibleWidth, int visibleHeight)
    {
        // Adds what the view takes off for the scroll bar and its borders, so that the requested
        // size is what remains visible.
        grid.setSize (visibleWidth + grid.getViewport().getScrollBarThickness() + 10, visibleHeight + 10);
    }

    QLPosterViewComponentViewport& viewport()  { return grid.getViewport(); }
    juce::Component& container()              { return viewport().getContainer(); }

    // Declared before the grid, which is given its address, so the model outlives it.
    PosterTestModel model;
    QLPosterViewComponent grid { &model };
    std::vector<int> chosen;
    int selectionWhileChosen = -1;
};

TEST (QLPosterViewComponent, TheGridHasAsManyColumnsAsTilesAndGapsFitAndTilesForTheRowsInViewPlusTwo)
{
    PosterGrid posters (40);
    EXPECT_EQ ("posterViewComponent", posters.grid.getName());
    ASSERT_EQ (530, posters.viewport().getMaximumVisibleWidth());
    ASSERT_EQ (320, posters.viewport().getMaximumVisibleHeight());
    // A column takes 105, a tile of 100 and a gap of 5, so 530 holds 5. In height 320 holds 3
    // rows; with two more that makes 5 rows, or 25 tiles. The 40 items fill 8 rows.
    EXPECT_EQ (5, posters.grid.getNumColumns());
    EXPECT_EQ (25, posters.viewport().getNumTiles());
    EXPECT_EQ (8 * 105, posters.container().getHeight());

    auto* tile = posters.viewport().getTile (7);
    EXPECT_EQ ("posterviewholder", tile->getName());
    // Item 7 is in row 1, column 2.
    EXPECT_EQ (juce::Rectangle<int> (2 * 105, 105, 100, 100), tile->getBounds());
    EXPECT_EQ (7, tile->getItemIndex());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 100, 100), tile->getItemComponent()->getBounds());
    EXPECT_EQ ("poster 7", tile->getTooltip());

    // The tile count is capped by the items: 5 rows of 5 would be 25, but 12 items need 12 tiles.
    // At 104 not even one column fits and the grid is empty, while no items at 530 still give 5
    // columns.
    const struct { int items, width, columns, tiles, height; } cases[] = {
        { 12, 530, 5, 12, 315 },   // the last row holds 2 tiles
        { 12, 104, 0, 0, 0 },      // narrower than a tile and its gap
        { 12, 105, 1, 5, 12 * 105 },
        { 0, 530, 5, 0, 0 },
    };

    for (const auto& c : cases)
    {
        PosterGrid other (c.items, c.width);
        EXPECT_EQ (c.columns, other.grid.getNumColumns()) << c.items << " in " << c.width;
        EXPECT_EQ (c.tiles, other.viewport().getNumTiles()) << c.items << " in " << c.width;
        EXPECT_EQ (c.height, other.container().getHeight()) << c.items << " in " << c.width;
    }
}

TEST (QLPosterViewComponent, NoItemsLeftDeletesEveryTile)
{
    PosterGrid posters (40);
    ASSERT_EQ (25, posters.viewport().getNumTiles());
    posters.model.items = 0;
    posters.grid.updateLayout();
    EXPECT_EQ (0, posters.viewport().getNumTiles());
    EXPECT_EQ (0, posters.container().getHeight());
}

TEST (QLPosterViewComponent, ScrollingRebindsTheTilesAndMakesNoComponents)
{
    PosterGrid posters (100000);
    const auto made = posters.model.made;
    EXPECT_EQ (25, made);

    // One step down, a long jump and a way back up; each time the first tile has to hold the first
    // item of the top row, such as item 2500 for row 500.
    for (int row : { 10, 11, 500, 3 })
    {
        posters.viewport().setViewPosition (0, row * 105);
        EXPECT_EQ (row, posters.viewport().getFirstRow());
        EXPECT_EQ (row * 5, posters.viewport().getTile (0)->getItemIndex());
        EXPECT_EQ (juce::Rectangle<int> (0, row * 105, 100, 100), posters.viewport().getTile (0)->getBounds());
        EXPECT_EQ (row * 5, (int) posters.viewport().getTile (0)->getItemComponent()->getProperties()["index"]);
    }
    // The 25 components from the first layout serve 100000 items, so scrolling must not add to the
    // count.
    EXPECT_EQ (made, posters.model.made);
    EXPECT_EQ (25, posters.viewport().getNumTiles());
}

TEST (QLPosterViewComponent, AGridThatShrankWhileScrolledDownKeepsItsBottomAtTheViewsBottom)
{
    PosterGrid posters (100);   // 20 rows, 2100 high
    posters.viewport().setViewPosition (0, 2100 - 320);
    ASSERT_EQ (-(2100 - 320), posters.container().getY());

    posters.model.items = 60;   // 12 rows, 1260 high, ending above the view's bottom
    posters.grid.updateLayout();
    EXPECT_EQ (1260, posters.container().getHeight());
    // Left at -1780, the shorter container would end at -520, outside the view. It has to move to
    // -940, so that its 1260 end at 320.
    EXPECT_EQ (320, posters.container().getBottom());
}

TEST (QLPosterViewComponent, APressChoosesAnItemOnceAndTheChoiceIsForgotten)
{
    PosterGrid posters (12);
    auto* tile = posters.viewport().getTile (3);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Calling the tile's handler with a made-up event avoids the need for a real mouse; the
    // modifiers are what differs between the presses.
    const auto press = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (source, { 5.0f, 5.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, tile, tile,
                                 juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    };

    tile->mouseDown (press (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (posters.chosen.empty());

    tile->mouseDown (press (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (std::vector<int> ({ 3 }), posters.chosen);
    // The item counts as selected while the signal runs and is cleared afterwards, so pressing the
    // same tile again can choose it again.
    EXPECT_EQ (3, posters.selectionWhileChosen);
    EXPECT_EQ (-1, posters.grid.getFirstSelected());
    EXPECT_FALSE (tile->isItemSelected());

    // selectItem itself: once, nothing stays chosen; out of range does nothing.
    posters.grid.selectItem (11);
    posters.grid.selectItem (12);
    posters.grid.selectItem (-1);
    EXPECT_EQ (std::vector<int> ({ 3, 11 }), posters.chosen);

    // A selected tile is framed and ignores presses.
    tile->setItem (3, true);
    tile->mouseDown (press (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (2u, posters.chosen.size());
    const auto image = widgettest::render (100, 100, [&] (juce::Graphics& g) { tile->paint (g); });
    // One point on the left edge and one on the bottom edge lie on the frame; the centre stays
    // clear, so the poster beneath is not covered.
    EXPECT_EQ (juce::Colour (0xffe1e1e1), image.getPixelAt (2, 50));
    EXPECT_EQ (juce::Colour (0xffe1e1e1), image.getPixelAt (50, 97));
    EXPECT_EQ (0, image.getPixelAt (50, 50).getAlpha());
    tile->setItem (3, false);
    EXPECT_TRUE (widgettest::isBlank (widgettest::render (100, 100, [&] (juce::Graphics& g) { tile->paint (g); })));
}

TEST (QLPosterViewComponent, ArrowKeysChooseFromTheStart)
{
    // With nothing selected, right moves on from item 0 to item 1, or stays at 0 if that is the
    // only one, and left stops at 0. An expected -1 stands for no choice.
    const struct { int items; int key; int expected; } cases[] = {
        { 12, juce::KeyPress::rightKey, 1 },
        { 1, juce::KeyPress::rightKey, 0 },
        { 12, juce::KeyPress::leftKey, 0 },
        { 0, juce::KeyPress::rightKey, -1 },
        { 0, juce::KeyPress::leftKey, -1 },
    };

    for (const auto& c : cases)
    {
        PosterGrid posters (c.items);
        // An arrow key counts as handled even in an empty grid, where it chooses nothing.
        EXPECT_TRUE (posters.grid.keyPressed (juce::KeyPress (c.key)));
        if (c.expected < 0)
            EXPECT_TRUE (posters.chosen.empty());
        else
            EXPECT_EQ (std::vector<int> ({ c.expected }), posters.chosen);
    }

    PosterGrid posters (3);
    // Other keys are reported as unhandled, so the parent component can still have them.
    EXPECT_FALSE (posters.grid.keyPressed (juce::KeyPress ('a')));
}

TEST (QLPosterViewComponent, WithoutAModelTheViewDoesNothing)
{
    // With a null model, layout, selection, keys and refresh must each return without using it,
    // and the queries give 0 or null.
    QLPosterViewComponent empty (nullptr);
    empty.setVisible (true);
    empty.setSize (300, 300);
    empty.updateLayout();
    empty.selectItem (0);
    empty.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    empty.refreshVisibleCells();
    EXPECT_EQ (0, empty.getNumItems());
    EXPECT_EQ (0, empty.getViewport().getNumTiles());
    EXPECT_EQ (nullptr, empty.getComponentForItem (0));
}
