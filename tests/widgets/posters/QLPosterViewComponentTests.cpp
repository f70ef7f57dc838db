#include "QLTestSupport.h"

#include "widgets/posters/QLPosterViewComponent.h"

#include <vector>

namespace
{
/* Cells of 100 x 50 that remember whether they were asked for as chosen. */
class PosterTestModel : public ImageViewModel
{
public:
    int items = 0, made = 0;

    int getNumItems() override  { return items; }
    int getItemWidth() override  { return 100; }
    int getItemHeight() override { return 50; }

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

struct PosterGrid
{
    explicit PosterGrid (int items)
    {
        model.items = items;
        grid.setSize (320, 160);   // the viewport, 5 in from each side: three columns, three rows in view
        grid.updateLayout();
        grid.itemSelected.connect ([this] (int index)
        {
            chosen.push_back (index);
            if (auto* cell = grid.getComponentForItem (index))
                chosenCellSelected = (bool) cell->getProperties()["selected"];
        });
    }

    PosterTestModel model;
    QLPosterViewComponent grid { &model };
    std::vector<int> chosen;
    bool chosenCellSelected = false;
};
}

TEST (QLPosterViewComponent, MakesCellsOnlyForTheItemsInView)
{
    PosterGrid posters (30);
    auto& grid = posters.grid;
    EXPECT_EQ (grid.getName(), "posterViewComponent");
    EXPECT_EQ (grid.getViewport().getBounds(), juce::Rectangle<int> (5, 5, 310, 150));
    EXPECT_EQ (grid.getNumColumns(), 3);
    ASSERT_NE (grid.getComponentForItem (8), nullptr);
    EXPECT_EQ (grid.getComponentForItem (8)->getBounds(), juce::Rectangle<int> (200, 100, 100, 50));
    EXPECT_EQ (grid.getComponentForItem (9), nullptr);
    EXPECT_EQ (grid.itemAt ({ 305, 10 }), -1);    // beside the last column
    EXPECT_EQ (grid.itemAt ({ 150, 60 }), 4);

    grid.getViewport().setViewPosition (0, 500);
    EXPECT_EQ (grid.getComponentForItem (0), nullptr);
    EXPECT_NE (grid.getComponentForItem (29), nullptr);
    grid.scrollToTop();
    EXPECT_EQ (grid.getViewport().getViewPositionY(), 0);
    EXPECT_NE (grid.getComponentForItem (0), nullptr);

    posters.model.items = 0;
    grid.updateLayout();
    EXPECT_EQ (grid.getNumItems(), 0);
    EXPECT_EQ (grid.getComponentForItem (0), nullptr);
}

TEST (QLPosterViewComponent, AChoiceFiresOnceAndIsForgotten)
{
    PosterGrid posters (5);
    auto& grid = posters.grid;
    grid.selectItem (3);
    EXPECT_EQ (posters.chosen, std::vector<int> ({ 3 }));
    EXPECT_EQ (grid.getSelectedIndex(), -1);
    EXPECT_EQ (grid.getFirstSelected(), -1);
    EXPECT_FALSE ((bool) grid.getComponentForItem (3)->getProperties()["selected"]);

    for (int outside : { -1, 5, 99 })
        grid.selectItem (outside);
    EXPECT_EQ (posters.chosen.size(), 1u);
}

TEST (QLPosterViewComponent, ArrowKeysChooseFromTheStart)
{
    struct Case { int items; int key; std::vector<int> chosen; };
    const Case cases[] = {
        { 5, juce::KeyPress::rightKey, { 1 } },
        { 1, juce::KeyPress::rightKey, { 0 } },
        { 5, juce::KeyPress::leftKey,  { 0 } },
        { 0, juce::KeyPress::rightKey, {} },
        { 0, juce::KeyPress::leftKey,  {} },
    };
    for (const auto& c : cases)
    {
        PosterGrid posters (c.items);
        EXPECT_TRUE (posters.grid.keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (posters.chosen, c.chosen) << c.items << " items, key " << c.key;
    }
    PosterGrid posters (5);
    EXPECT_FALSE (posters.grid.keyPressed (juce::KeyPress ('a')));
}

TEST (QLPosterViewComponent, AModelThatShrankBelowTheChoiceDropsItAtTheNextLayout)
{
    PosterGrid posters (5);
    auto& grid = posters.grid;
    int firstAfterShrink = 99;
    // The owner shrinks the model while it acts on the choice.
    grid.itemSelected.connect ([&] (int)
    {
        posters.model.items = 2;
        grid.updateLayout();
        firstAfterShrink = grid.getFirstSelected();
    });
    grid.selectItem (4);
    EXPECT_EQ (firstAfterShrink, -1);
    EXPECT_EQ (grid.getNumItems(), 2);
    EXPECT_EQ (grid.getComponentForItem (4), nullptr);

    QLPosterViewComponent empty (nullptr);
    empty.setSize (100, 100);
    empty.updateLayout();
    empty.selectItem (0);
    EXPECT_EQ (empty.getNumItems(), 0);
}
