/*
 * Tests a preferences page that orders database names by dragging rows around a divider: names
 * above it are chosen and starred, names below are merely available. The page edits a working tree
 * at once, but copies the chosen rows into the stored tree only in a later asynchronous update,
 * and only while it is showing. Tests therefore move rows, run the pending update by hand, and
 * then compare the stored tree and a change counter. The stored tree is a shared handle, so what
 * the page writes shows up in the fixture's own copy.
 */
#include "../SearchTestSupport.h"

#include "search/prefs/QLDatabaseOrderComponent.h"

namespace
{
// The rows are built without stars, so any star seen later in a stored tree was written by the
// page.
juce::ValueTree orderTree (std::initializer_list<const char*> names)
{
    juce::ValueTree tree ("dbOrder");
    for (auto* name : names)
        tree.appendChild (juce::ValueTree ("item", { { "source", name } }), nullptr);
    return tree;
}

// The same array form serves both as the list of available names and as the description of a drag.
juce::var orderNames (std::initializer_list<const char*> names)
{
    juce::Array<juce::var> values;
    for (auto* name : names)
        values.add (name);
    return values;
}

/* Each row as "source" with a star when it is chosen. */
juce::String orderRows (const juce::ValueTree& tree)
{
    juce::StringArray rows;
    // Having the property is what marks a row as chosen; its value is not looked at.
    for (const auto& child : tree)
        rows.add (child.getProperty ("source").toString() + (child.hasProperty ("starred") ? "*" : ""));
    return rows.joinIntoString (",");
}

class DatabaseOrderPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qltest::prepareXServer();
    }

    // Stored names and available names are set first because the page takes both when it is
    // constructed. The change handler is attached afterwards, so it counts nothing from the
    // construction itself. A second call replaces the page but does not zero the counter.
    QLDatabaseOrderComponent& make (std::initializer_list<const char*> storedNames, std::initializer_list<const char*> available)
    {
        stored = orderTree (storedNames);
        state.setProperty ("dbList", orderNames (available), nullptr);
        page = std::make_unique<QLDatabaseOrderComponent> (stored, state, "dbList", "DATABASE ORDER");
        page->onChange = [this] { ++changes; };
        page->setSize (300, 400);
        return *page;
    }

    // A component counts as showing only when it is visible and on the desktop, and the page
    // stores its order only while it shows.
    void showOnDesktop()
    {
        page->addToDesktop (0);
        page->setVisible (true);
    }

    void TearDown() override
    {
        // Destroys the page while the trees it uses and the counter its handler writes to still
        // exist.
        page = nullptr;
    }

    /** A point of the list box whose insertion index is the given one. */
    juce::Point<int> insertionPoint (int index)
    {
        // The top edge of row n is the insertion point for index n, so y is the index times the
        // row height.
        return { 20, index * page->getListBox().getRowHeight() };
    }

    juce::ValueTree stored;
    juce::ValueTree state { "state" };
    std::unique_ptr<QLDatabaseOrderComponent> page;
    int changes = 0;
};

TEST_F (DatabaseOrderPage, ShowsTheStoredNamesStarredAboveTheDividerAndTheRestBelow)
{
    struct Case { std::initializer_list<const char*> stored, available; const char* rows; };
    // In the second case X is stored but no longer available, so it gets no row, while A is
    // available but not stored and goes below the divider. The divider stays even when nothing is
    // left around it.
    const Case cases[] = {
        { { "B", "A" }, { "A", "B", "C" }, "B*,A*,--divider--,C" },
        { { "B", "X" }, { "A", "B" },      "B*,--divider--,A" },
        { {},           { "A" },           "--divider--,A" },
        { { "A" },      {},                "--divider--" },
    };
    for (const auto& c : cases)
    {
        auto& list = make (c.stored, c.available);
        EXPECT_EQ (orderRows (list.getWorkingTree()), c.rows);
        // The divider is a row of its own: "B*,A*,--divider--,C" makes four.
        EXPECT_EQ (list.getListBox().getModel()->getNumRows(), juce::StringArray::fromTokens (c.rows, ",", "").size());
    }

    // New available names appear below the divider as they arrive.
    make ({ "B" }, { "A", "B" });
    // The names below the divider follow the order of the new list, so C comes before A although A
    // was there first.
    state.setProperty ("dbList", orderNames ({ "B", "C", "A" }), nullptr);
    EXPECT_EQ (orderRows (page->getWorkingTree()), "B*,--divider--,C,A");
}

TEST_F (DatabaseOrderPage, DraggingANameAboveTheDividerStoresTheChosenNamesInOrder)
{
    auto& list = make ({ "B", "A" }, { "A", "B", "C" });
    showOnDesktop();
    // Runs any update left over from building and showing the page, so that the count taken below
    // covers only the moves.
    list.handleUpdateNowIfNeeded();
    changes = 0;

    // Insertion indexes 0 and 1 move nothing.
    for (int index : { 0, 1 })
    {
        list.moveDraggedNames (orderNames ({ "C" }), insertionPoint (index));
        EXPECT_EQ (orderRows (list.getWorkingTree()), "B*,A*,--divider--,C") << index;
    }

    // In these moves the landing row is the index less two, counted once the dragged rows are
    // taken out. Index 3 puts C at row 1 of B, A, divider, and being above the divider it gains a
    // star.
    list.moveDraggedNames (orderNames ({ "C" }), insertionPoint (3));
    EXPECT_EQ (orderRows (list.getWorkingTree()), "B*,C*,A*,--divider--");
    list.handleUpdateNowIfNeeded();
    // Only the starred rows are stored; the divider stays in the working tree.
    EXPECT_EQ (orderRows (stored), "B*,C*,A*");
    EXPECT_EQ (changes, 1);

    // Two rows dragged up keep their order; the one put below the divider loses its star.
    list.moveDraggedNames (orderNames ({ "C", "A" }), insertionPoint (2));
    EXPECT_EQ (orderRows (list.getWorkingTree()), "C*,A*,B*,--divider--");
    // The divider can be dragged like any name. Index 4 puts it at row 2, after C and A, which
    // leaves B below it.
    list.moveDraggedNames (orderNames ({ "--divider--" }), insertionPoint (4));
    EXPECT_EQ (orderRows (list.getWorkingTree()), "C*,A*,--divider--,B");
    list.handleUpdateNowIfNeeded();
    EXPECT_EQ (orderRows (stored), "C*,A*");
}

TEST_F (DatabaseOrderPage, ChangesWhileThePageIsHiddenWaitForAnUpdateWhileItShows)
{
    auto& list = make ({ "B", "X" }, { "A", "B" });
    // The page is not on the desktop yet, so neither this update nor the one after the move may
    // write to the stored tree.
    list.handleUpdateNowIfNeeded();
    list.moveDraggedNames (orderNames ({ "A" }), insertionPoint (2));
    list.handleUpdateNowIfNeeded();
    // Still exactly as built, with no stars and with the unavailable X in place, which shows that
    // nothing was written.
    EXPECT_EQ (orderRows (stored), "B,X");
    EXPECT_EQ (changes, 0);

    showOnDesktop();
    juce::DragAndDropTarget::SourceDetails drop (orderNames ({ "A" }), &list.getListBox(), {});
    EXPECT_TRUE (list.isInterestedInDragSource (drop));
    list.itemDropped (drop);
    // Now that the page shows, the update stores the order, including the move made while it was
    // hidden, and X is gone.
    list.handleUpdateNowIfNeeded();
    EXPECT_EQ (orderRows (stored), "A*,B*");
    EXPECT_EQ (changes, 1);

    // Drags from elsewhere are not taken.
    juce::Component elsewhere;
    // The drag source must be the page's own list box; names alone, even valid ones, are not
    // enough.
    EXPECT_FALSE (list.isInterestedInDragSource ({ orderNames ({ "A" }), &elsewhere, {} }));
}

TEST_F (DatabaseOrderPage, ADragNearTheListsEdgeKeepsScrollingUntilItDrops)
{
    juce::ValueTree none ("dbOrder");
    juce::Array<juce::var> many;
    // Sixty rows are taller than the 400 pixel page, so the list has somewhere to scroll.
    for (int i = 0; i < 60; ++i)
        many.add ("name " + juce::String (i));
    state.setProperty ("dbList", many, nullptr);
    stored = none;
    // Built directly because make only takes literal name lists; no change handler is attached.
    page = std::make_unique<QLDatabaseOrderComponent> (stored, state, "dbList", "DATABASE ORDER");
    page->setSize (300, 400);
    showOnDesktop();

    auto& viewport = *page->getListBox().getViewport();
    ASSERT_EQ (viewport.getViewPositionY(), 0);
    // The description names no row, so the drop has nothing to move and only the scrolling is
    // tested. The position is 5 pixels above the page's bottom edge.
    const juce::DragAndDropTarget::SourceDetails nearBottom (juce::Array<juce::var> { juce::var ("nothing") }, &page->getListBox(),
                                                            { 150, page->getHeight() - 5 });
    page->itemDragMove (nearBottom);
    EXPECT_TRUE (page->isAutoScrolling());
    // The first step is taken inside itemDragMove itself, before any message is delivered; the
    // wait below then sees further steps without another drag event.
    const auto afterMove = viewport.getViewPositionY();
    EXPECT_GT (afterMove, 0);
    EXPECT_TRUE (qltest::waitUntil ([&] { return viewport.getViewPositionY() > afterMove; }));   // it goes on scrolling

    page->itemDropped (nearBottom);
    EXPECT_FALSE (page->isAutoScrolling());
}

} // namespace
