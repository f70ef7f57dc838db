/*
 * Tests how QLListboxModel fetches, caches and paints rows, mostly against a provider that counts
 * its calls instead of a database. Records are read one by one, or in lazy mode collected by id
 * and fetched in one batch once painting has paused, and then kept in a bounded cache. The
 * remaining tests cover text and background colours, durations, selection reports, mark buttons,
 * dragging and tooltips. The fixture supplies the table, model, provider and delegate, and a test
 * sets the provider itself because some need the state without one.
 */
#include "ResultsTestSupport.h"

#include "../../database/edits/FakeProvider.h"
#include "app/results/DBFieldComponent.h"
#include "app/branding/QLCustomization.h"

namespace
{
using qltest::CountingProvider;

struct ResultsListModel : public qltest::ResultsFixture {};

TEST_F (ResultsListModel, EachNewRowCostsOneQueryForTheDisplayFieldsAndRepaintsCostNone)
{
    model->setDataProvider (&provider);
    addFieldColumns ({ "Filename", "Description" });

    // Two passes over ten rows and two columns make 40 paints. One query per row gives 10, so
    // neither the second column nor the second pass may query again.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 10; ++row)
            for (int column : { 1, 2 })
                paintCell (row, column, 200, 20);

    EXPECT_EQ (provider.recordFieldCalls, 10);
    // The query names three fields besides the two columns shown, so one read covers the whole
    // row, including what its other cells need.
    EXPECT_EQ (provider.lastFields, (juce::StringArray { "Artwork", "Filename", "Description", "Duration", "Library" }));
    // This model is not lazy, so the batch path must stay unused.
    EXPECT_EQ (provider.batchCalls, 0);
    EXPECT_EQ (model->getRecordCache().size(), 10);
}

TEST (ResultsRecordCache, KeepsTheMostRecentlyUsedAndAPutOfAStoredIdKeepsItsValue)
{
    // 5000 is the capacity: the put of id 5001 is the first that has to push an entry out.
    QLRecordIdCache<juce::String> cache (5000);
    for (int id = 1; id <= 5000; ++id)
        cache.put (id, "v" + juce::String (id));

    // Id 1 is the oldest entry at this point and would be the next to go. Touching it makes id 2
    // the oldest, and the stored "v1" is kept in place of the new text.
    cache.put (1, "replacement");       // only made recent
    cache.put (5001, "v5001");           // drops 2, the least recently used

    EXPECT_EQ (cache.size(), 5000);
    EXPECT_EQ (cache.get (1), "v1");
    EXPECT_FALSE (cache.contains (2));
    EXPECT_TRUE (cache.contains (3));
    EXPECT_EQ (cache.get (5001), "v5001");
}

TEST_F (ResultsListModel, WithoutAProviderEveryCallbackDoesNothing)
{
    addFieldColumns ({ "Filename" });
    table.updateContent();

    EXPECT_EQ (model->getNumRows(), 0);
    EXPECT_EQ (model->refreshComponentForCell (0, 1, false, nullptr), nullptr);
    EXPECT_EQ (model->getCellTooltip (0, 1), "");
    EXPECT_EQ (model->fetchRecord (5), nullptr);
    paintCell (0, 1, 100, 20);
    paintBackground (0, 100, 20, true);
    // A stand-alone button with the two properties that buttonClicked reads, as no cell component
    // is made without a provider.
    juce::ToggleButton button;
    button.getProperties().set ("buttonType", "markButton");
    button.getProperties().set ("rowNumber", 0);
    model->buttonClicked (&button);
    // -1 stands for no record, so the click has announced nothing.
    EXPECT_EQ ((int) model->getMarkedValue().getValue(), -1);

    model->setDataProvider (&provider);
    EXPECT_EQ (model->getNumRows(), provider.numRows);
    // Ids of 0 and below belong to no record. They give null without a query, as the call count
    // below confirms.
    EXPECT_EQ (model->fetchRecord (0), nullptr);
    EXPECT_EQ (model->fetchRecord (-3), nullptr);
    EXPECT_EQ (provider.recordFieldCalls, 0);
}

TEST_F (ResultsListModel, LazyRowsArriveInOneBatchAfterPaintingPausesAndFillOnTheNextRepaint)
{
    app.setBoolPreference ("lazyLoadMySQL", true);
    model->setDataProvider (&provider);
    ASSERT_TRUE (model->isLazy());
    addFieldColumns ({ "Filename" });
    // Delivered now because the model drops its caches on this message, and it would otherwise
    // arrive during the pause below.
    ASSERT_TRUE (qltest::deliverPostedMessages());   // the header's news of the column

    // In lazy mode a paint without a cached record only notes the id and leaves the cell blank, so
    // no query is made yet.
    for (int row = 0; row < 30; ++row)
        paintCell (row, 1, 200, 20);
    EXPECT_EQ (provider.batchCalls, 0);
    EXPECT_EQ (provider.recordFieldCalls, 0);

    ASSERT_TRUE (waitOutTheFetchPause());
    // The first request after the pause sends off the ids collected before it, and the later rows
    // of this loop find their records in the cache.
    for (int row = 0; row < 30; ++row)
        paintCell (row, 1, 200, 20);

    // The table's own refresh after the pause asks for its visible rows too: they join the batch.
    EXPECT_EQ (provider.batchCalls, 1);
    // The batch is a bit set indexed by record id, so each row is looked up by its id and not by
    // its number.
    for (int row = 0; row < 30; ++row)
        EXPECT_TRUE (provider.lastBatch[CountingProvider::idAt (row)]) << row;
    EXPECT_GE (model->getRecordCache().size(), 30);

    const auto filled = paintCell (5, 1, 200, 20);
    const auto blank = paintCell (40, 1, 200, 20);   // not fetched yet: grid lines only
    EXPECT_NE (filled.getPixelAt (10, 10), blank.getPixelAt (10, 10));
    // Painting row 40 asked for one more record, but no pause has followed, so there is still a
    // single batch.
    EXPECT_EQ (provider.batchCalls, 1);
}

TEST_F (ResultsListModel, FiveHundredAndOneRowsWithoutAPauseAreDroppedFromTheBatch)
{
    app.setBoolPreference ("lazyLoadMySQL", true);
    model->setDataProvider (&provider);
    provider.numRows = 1000;

    // With 501 requests and no pause, as in fast scrolling, the whole collection is dropped, the
    // last id included.
    for (int row = 0; row < 501; ++row)
        model->fetchRecord (CountingProvider::idAt (row));
    EXPECT_EQ (model->getNumPendingIds(), 0);

    ASSERT_TRUE (waitOutTheFetchPause());
    // The first request after the pause triggers the batch. It holds only this row, which shows
    // that the 501 dropped ids do not come back.
    model->fetchRecord (CountingProvider::idAt (600));

    ASSERT_EQ (provider.batchCalls, 1);
    EXPECT_EQ (provider.lastBatch.countNumberOfSetBits(), 1);
    EXPECT_TRUE (provider.lastBatch[CountingProvider::idAt (600)]);
}

TEST_F (ResultsListModel, BatchRowsWithoutAPositiveRecIDAreSkipped)
{
    app.setBoolPreference ("lazyLoadMySQL", true);
    model->setDataProvider (&provider);
    provider.batchWithoutIds = true;

    // Only collects its id. The request for row 2 after the pause then sends the batch.
    model->fetchRecord (CountingProvider::idAt (1));
    ASSERT_TRUE (waitOutTheFetchPause());
    model->fetchRecord (CountingProvider::idAt (2));

    EXPECT_EQ (provider.batchCalls, 1);
    // The cache is keyed by record id, so a returned row without a positive one cannot be stored,
    // although the batch itself was made.
    EXPECT_EQ (model->getRecordCache().size(), 0);
}

TEST_F (ResultsListModel, LazyFetchingNeedsTheServerAndThePreference)
{
    // Stands for a provider without the server, so the preference alone must not switch lazy mode
    // on. It is local to the test, and the model has moved on to the other provider before it is
    // destroyed.
    qltest::FakeProvider local;
    app.setBoolPreference ("lazyLoadMySQL", true);
    model->setDataProvider (&local);
    EXPECT_FALSE (model->isLazy());

    app.setBoolPreference ("lazyLoadMySQL", false);
    // The same provider is lazy in the tests above, so here the preference makes the difference.
    model->setDataProvider (&provider);
    EXPECT_FALSE (model->isLazy());
}

TEST_F (ResultsListModel, MarkedAndPlayedRecordsTakeTheirTextColours)
{
    auto* options = QLDatabaseOptions::getInstance();
    // Rows 1, 2 and 3 cover the three combinations: marked only, marked and played, played only.
    const int marked = CountingProvider::idAt (1), markedPlayed = CountingProvider::idAt (2),
              played = CountingProvider::idAt (3);
    options->mark (marked);
    options->mark (markedPlayed);
    options->addPlay (markedPlayed);
    options->addPlay (played);
    model->setDataProvider (&provider);

    EXPECT_EQ (model->getTextColour (1, marked, false), juce::Colour (0xffffff00));
    // The mark decides the colour and the play only darkens it, so a record with both stays
    // recognisable as marked.
    EXPECT_EQ (model->getTextColour (2, markedPlayed, false), juce::Colour (0xffffff00).darker (0.5f));
    EXPECT_EQ (model->getTextColour (3, played, false), juce::Colour::fromString (app.colours["playedColor"].toString()));

    app.extraPrefs.setProperty ("visualizePlayHistory", false, nullptr);
    // With the play history switched off, the played and marked record looks like one that is only
    // marked.
    EXPECT_EQ (model->getTextColour (2, markedPlayed, false), juce::Colour (0xffffff00));
    app.extraPrefs.setProperty ("visualizePlayHistory", true, nullptr);

    // The customised colour of a selected, played row is read when the model is made.
    auto customization = QLCustomization::getInstance();
    customization->setCustomColour ("resultsPlayedSelectedTextColour", "ff123456");
    model = std::make_unique<QLListboxModel> (&table, &delegate);
    model->setDataProvider (&provider);
    EXPECT_EQ (model->getTextColour (3, played, true), juce::Colour (0xff123456));
    // In a selected row the customised colour wins over the mark as well.
    EXPECT_EQ (model->getTextColour (2, markedPlayed, true), juce::Colour (0xff123456));
}

TEST_F (ResultsListModel, ASelectedMarkedRowTakesTheContrastingColourAndLeavesTwoPixels)
{
    QLDatabaseOptions::getInstance()->mark (CountingProvider::idAt (4));
    model->setDataProvider (&provider);

    // The expected colour is worked out from the table's own colours, so the test does not depend
    // on a particular colour scheme.
    const auto expected = juce::Colour::contrasting (table.findColour (juce::TextEditor::highlightColourId),
                                                     table.findColour (juce::ListBox::backgroundColourId));
    const auto image = paintBackground (4, 100, 20, true);

    // Allows a difference of 2 in each colour channel for rounding while painting, but the alpha
    // must match exactly.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
    };
    EXPECT_TRUE (near (image.getPixelAt (50, 0), expected));
    EXPECT_TRUE (near (image.getPixelAt (50, 17), expected));
    // Of the 20 pixel rows, 0 to 17 are filled, while 18 and 19 stay fully transparent.
    EXPECT_EQ (image.getPixelAt (50, 18).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 19).getAlpha(), 0);

    const auto unmarked = paintBackground (5, 100, 20, true);
    EXPECT_FALSE (near (unmarked.getPixelAt (50, 0), expected));
}

TEST_F (ResultsListModel, AlternatingRowsPaintEvenRowsInTheAlternateColour)
{
    model->setDataProvider (&provider);
    QLListboxModel::setAlternatingRowColours (true);
    const auto background = table.findColour (juce::ListBox::backgroundColourId);

    // Rows 0, 2 and 4 take the alternate colour, rows 1, 3 and 5 the plain background.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (paintBackground (row, 10, 10, false).getPixelAt (5, 5), row % 2 == 0 ? juce::Colour (0xff008000) : background) << row;

    // The setting is static and outlives this model, so switching it off also keeps it from
    // reaching later tests.
    QLListboxModel::setAlternatingRowColours (false);
    EXPECT_EQ (paintBackground (0, 10, 10, false).getPixelAt (5, 5), background);
}

TEST_F (ResultsListModel, DurationsLoseTheirFractionOnlyWithoutPreciseDuration)
{
    // Row 1's duration is stored without a fraction: painting row 0 without precise duration
    // must give exactly its picture.
    provider.values[CountingProvider::idAt (1)]["Duration"] = "12";
    model->setDataProvider (&provider);
    addFieldColumns ({ "Duration" });

    auto durationCell = [this] (int row) { model->cancelPendingWork(); return paintCell (row, 1, 120, 20); };
    // Compares pixel by pixel over the size of the first image, so both images must be equally
    // large, as the two cells here are.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // With precise durations the fraction of row 0 is visible, so the two pictures differ. This
    // also shows that the comparison after the switch is not trivially true.
    EXPECT_FALSE (same (durationCell (0), durationCell (1)));
    QLPreciseDuration::set (false);
    EXPECT_TRUE (same (durationCell (0), durationCell (1)));
}

TEST_F (ResultsListModel, AHeldNavigationKeyReportsTheSelectionOnceWhenReleased)
{
    model->setDataProvider (&provider);
    table.updateContent();

    // Simulates a key held down. While it is set, the 100 selection changes below must not reach
    // the delegate.
    heldKey = juce::KeyPress::downKey;
    for (int row = 0; row < 100; ++row)
        table.selectRow (row);
    EXPECT_TRUE (delegate.selections.empty());

    heldKey = 0;
    // The release reports just the row reached last, 99, and none of those passed on the way.
    model->keyStateChanged (false, &table);
    EXPECT_EQ (delegate.selections, (std::vector<int> { 99 }));

    // With no key held, a change of selection is reported at once.
    table.selectRow (7);
    EXPECT_EQ (delegate.selections, (std::vector<int> { 99, 7 }));

    model->returnKeyPressed (7);
    model->cellDoubleClicked (9, 1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                                      0.0f, 0.0f, &table, &table, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ (delegate.activations, (std::vector<int> { 7, 9 }));
}

/** A field cell that counts its paints. */
struct CountingFieldCell : public DBFieldComponent
{
    using DBFieldComponent::DBFieldComponent;
    void paint (juce::Graphics& g) override  { ++paints; DBFieldComponent::paint (g); }
    int paints = 0;
};

TEST_F (ResultsListModel, AMarkButtonTogglesTheMarkAndRepaintsOnlyThatRecordsCells)
{
    model->setDataProvider (&provider);
    addFieldColumns ({ "Filename" });

    // The model hands over a new component that the caller owns, which is normally the table and
    // here the unique_ptr.
    std::unique_ptr<juce::Component> button (model->refreshComponentForCell (3, QLListboxModel::markColumn, false, nullptr));
    auto* toggle = dynamic_cast<juce::ToggleButton*> (button.get());
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getProperties()["buttonType"].toString(), "markButton");

    juce::Component parent;
    parent.setSize (200, 40);
    // Both cells listen to the same marked value, so each hears of a change and has to decide by
    // its own record whether to repaint.
    CountingFieldCell marked (*model, model->getMarkedValue()), other (*model, model->getMarkedValue());
    marked.setRow (3, "Filename", false, false);
    other.setRow (4, "Filename", false, false);
    marked.setBounds (0, 0, 200, 20);
    other.setBounds (0, 20, 200, 20);
    parent.addAndMakeVisible (marked);
    parent.addAndMakeVisible (other);
    // Paints both cells once, so the counts taken next are a baseline after the first painting.
    parent.createComponentSnapshot (parent.getLocalBounds());
    const int markedPaints = marked.paints, otherPaints = other.paints;

    const int id = CountingProvider::idAt (3);
    // The first click sets the mark and the second removes it.
    for (bool expectMarked : { true, false })
    {
        model->buttonClicked (toggle);
        EXPECT_EQ ((int) model->getMarkedValue().getValue(), id);
        EXPECT_EQ (QLDatabaseOptions::getInstance()->isMarked (id), expectMarked);
        // The value carries the id only briefly and then returns to -1. Waiting for that matters,
        // because a JUCE Value reports changes only, and the second click sets the same id again.
        EXPECT_TRUE (qltest::waitUntil ([this] { return (int) model->getMarkedValue().getValue() == -1; }));
    }

    parent.createComponentSnapshot (parent.getLocalBounds());
    EXPECT_GT (marked.paints, markedPaints);
    // The snapshot draws both cells, so this count can stay the same only because the unchanged
    // cell is drawn from its buffered image.
    EXPECT_EQ (other.paints, otherPaints);
}

TEST_F (ResultsListModel, RowsAreDraggedAsListboxDragAndTooltipsShowTheField)
{
    model->setDataProvider (&provider);
    addFieldColumns ({ "Filename" });
    juce::SparseSet<int> rows;
    // The description does not depend on the rows, so even an empty set gives it.
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "ListboxDrag");
    rows.addRange ({ 0, 5 });
    EXPECT_EQ (model->getDragSourceDescription (rows).toString(), "ListboxDrag");

    EXPECT_EQ (model->getCellTooltip (2, 1), "file1002.wav");
    // A row behind the end gives an empty text, which can happen when the list has become shorter
    // under the mouse.
    EXPECT_EQ (model->getCellTooltip (provider.numRows + 5, 1), "");
}
}
