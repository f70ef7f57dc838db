/*
 * Tests how the columns of the results table are built from a library's fields and how the layout
 * is stored and recalled. Field columns take the field's place in the list, counted from 1, as
 * their id, while fixed columns such as artwork and waveform have ids of their own. Layouts live
 * in preference trees: per library under browserFieldPrefs, per screenset under screensets with
 * the facet fields under leftpanel. The tests change the header or the trees, call the save or
 * recall methods and compare captions, widths and stored nodes.
 */
#include "ResultsTestSupport.h"

#include "app/results/QLResultsColumns.h"
#include "search/panelfields/QLPanelFieldSource.h"

namespace
{
struct RecordingFilterHolder : public QLPanelFieldSource
{
    // Stands in for the facet panels; what a recall sets can be read straight from here.
    juce::StringArray fields { "Category", "Library" };
    juce::StringArray getPanelFields() override  { return fields; }
    void setPanelFields (const juce::StringArray& newFields) override  { fields = newFields; }
};

struct ResultsColumns : public qltest::ResultsFixture
{
    // The order matters, because the tests address columns by number: Filename is 1, Description
    // 2, Duration 3, Library 4, Category 5 and Artwork 9.
    const juce::StringArray fields { "Filename", "Description", "Duration", "Library", "Category", "FilePath", "hash",
                                     "_Internal", "Artwork", "_QLINT", "PICTURE" };
    QLResultsColumns columns { table, model.get() };
    RecordingFilterHolder filters;

    ResultsColumns()
    {
        model->setDataProvider (&provider);
        columns.setFilterHolder (&filters);
        table.setMultipleSelectionEnabled (true);
    }

    juce::StringArray visibleCaptions()
    {
        juce::StringArray captions;
        auto& header = table.getHeader();
        // Both calls count visible columns alone. Mixing the flag would pair an index with the
        // wrong column.
        for (int i = 0; i < header.getNumColumns (true); ++i)
            captions.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));
        return captions;
    }

    juce::StringArray allCaptions()
    {
        juce::StringArray captions;
        auto& header = table.getHeader();
        for (int i = 0; i < header.getNumColumns (false); ++i)
            captions.add (header.getColumnName (header.getColumnIdOfIndex (i, false)));
        return captions;
    }
};

TEST_F (ResultsColumns, AnEmptyVisibleListShowsTheDisplayFieldsWithArtworkAsTheFixedColumn)
{
    columns.buildColumns (fields, {}, {});
    auto& header = table.getHeader();

    EXPECT_EQ (visibleCaptions().joinIntoString (","), "Artwork,Filename,Description,Duration,Library,SpectralSearch");
    // The index counts hidden columns too: Mark is at 0 and artwork follows at 1.
    EXPECT_EQ (header.getIndexOfColumnId (QLListboxModel::artworkColumn, false), 1);
    EXPECT_EQ (header.getIndexOfColumnId (9, false), -1);   // the library's "Artwork" field makes no column

    // Hidden: the remaining fields that are neither internal nor ignored ("PICTURE": letter case ignored).
    EXPECT_EQ (allCaptions().joinIntoString (","),
               "Mark,Artwork,Waveform,Spectrogram,Filename,Description,Duration,Library,Category,SpectralSearch");
    // Category is no display field, so its column exists but stays hidden.
    EXPECT_FALSE (header.isColumnVisible (5));
    EXPECT_EQ (header.getColumnWidth (QLListboxModel::spectrogramColumn), 172);
    EXPECT_FALSE (header.isColumnVisible (QLListboxModel::spectrogramColumn));
    EXPECT_EQ (header.getColumnWidth (QLListboxModel::spectralSearchColumn), 100);

    // The model maps every column to its field.
    EXPECT_EQ (model->getFieldNameForColumn (4), "Library");
    EXPECT_EQ (model->getFieldNameForColumn (5), "Category");
}

TEST_F (ResultsColumns, ListedFixedColumnsShowAndTheWaveformIsAtLeastAHundredWide)
{
    juce::PropertySet widths;
    widths.setValue ("Waveform", 60);
    widths.setValue ("Description", 420);
    columns.buildColumns ({ "Filename", "Description", "_Internal" }, { "Spectrogram", "Waveform", "_Internal", "Description", "Missing" }, widths);
    auto& header = table.getHeader();

    // Fixed columns keep their own order whatever the list says, then the field columns follow in
    // list order. Being listed makes even the internal field a column, and a name without a field
    // is dropped.
    EXPECT_EQ (visibleCaptions().joinIntoString (","), "Waveform,Spectrogram,_Internal,Description");
    // The stored 60 is raised to the minimum of 100. Filename has no stored width and gets 300,
    // although it is hidden.
    EXPECT_EQ (header.getColumnWidth (QLListboxModel::waveformColumn), 100);
    EXPECT_EQ (header.getColumnWidth (2), 420);
    EXPECT_EQ (header.getColumnWidth (1), 300);
    // These fields do not include _QLINT, so there is no search column.
    EXPECT_EQ (header.getIndexOfColumnId (QLListboxModel::spectralSearchColumn, false), -1);
}

TEST_F (ResultsColumns, StoredLayoutsAreReadWithMissingFieldsAsInvalid)
{
    auto stored = app.displayPrefs.getOrCreateChildWithName ("browserFieldPrefs", nullptr).getOrCreateChildWithName (provider.uuid, nullptr);
    // Three cases: a complete entry, a visible one without a field name, and one without the
    // visible property. The second is read as invalid, the third counts as hidden but keeps its
    // width.
    stored.appendChild (juce::ValueTree ("column", { { "field", "Description" }, { "width", 222 }, { "visible", true } }), nullptr);
    stored.appendChild (juce::ValueTree ("column", { { "width", 111 }, { "visible", true } }), nullptr);
    stored.appendChild (juce::ValueTree ("column", { { "field", "Category" }, { "width", 333 } }), nullptr);

    juce::StringArray visible;
    juce::PropertySet widths;
    columns.readColumnPreferences (provider.uuid, visible, widths);
    EXPECT_EQ (visible.joinIntoString (","), "Description,invalid");
    EXPECT_EQ (widths.getIntValue ("Category"), 333);

    columns.showColumnsFromPreferences (fields, provider.uuid);
    // The name invalid matches no field and makes no column. The search column shows although the
    // stored layout does not list it.
    EXPECT_EQ (visibleCaptions().joinIntoString (","), "Description,SpectralSearch");
    EXPECT_EQ (table.getHeader().getColumnWidth (5), 333);
}

TEST_F (ResultsColumns, OnAFirstStartTheLibrarysLayoutIsMadeWhenItsColumnsAreReadAndTheFirstResizeSavesIt)
{
    ASSERT_FALSE (app.displayPrefs.getChildWithName ("browserFieldPrefs").isValid());
    env.log.clear();

    columns.showColumnsFromPreferences (fields, provider.uuid);
    table.getHeader().setColumnWidth (1, 240);

    const auto layouts = app.displayPrefs.getChildWithName ("browserFieldPrefs");
    ASSERT_TRUE (layouts.isValid());
    // The save comes some time after the resize, so the test has to wait. The tree handle shares
    // its node and sees the entry appear.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        return (int) layouts.getChildWithName (provider.uuid).getChildWithProperty ("field", "Filename")["width"] == 240;
    }));
    EXPECT_FALSE (env.log.contains ("Assertion")) << env.log.lines().joinIntoString ("\n");
}

TEST_F (ResultsColumns, SavingTheLayoutPutsTheDatabaseFirstAndKeepsFiftyOneDatabases)
{
    auto browser = app.displayPrefs.getOrCreateChildWithName ("browserFieldPrefs", nullptr);
    for (int i = 0; i < 60; ++i)
        browser.appendChild (juce::ValueTree (juce::Identifier ("db" + juce::String (i))), nullptr);
    // The library's own entry is the last of 61, so it has to be moved as well as kept when the
    // list is cut.
    browser.appendChild (juce::ValueTree (juce::Identifier (provider.uuid)), nullptr);

    columns.buildColumns (fields, { "Duration", "Filename" }, {});
    table.getHeader().setColumnWidth (1, 250);
    model->saveColumnLayout();

    // 51 is the library's own entry and 50 others.
    EXPECT_EQ (browser.getNumChildren(), 51);
    auto stored = browser.getChild (0);
    ASSERT_TRUE (stored.hasType (juce::Identifier (provider.uuid)));
    ASSERT_EQ (stored.getNumChildren(), 3);   // the search column is stored like the others
    EXPECT_EQ (stored.getChild (0)["field"].toString(), "Duration");
    EXPECT_EQ (stored.getChild (2)["field"].toString(), "SpectralSearch");
    EXPECT_EQ (stored.getChild (1)["field"].toString(), "Filename");
    EXPECT_EQ ((int) stored.getChild (1)["width"], 250);
    EXPECT_TRUE ((bool) stored.getChild (1)["visible"]);

    // Hiding a column keeps its entry, no longer visible.
    table.getHeader().setColumnVisible (3, false);
    model->saveColumnLayout();
    // stored still refers to the node of the first save. The second save has to update that node
    // in place for these checks to see the change.
    EXPECT_EQ (stored.getNumChildren(), 3);
    EXPECT_FALSE ((bool) stored.getChildWithProperty ("field", "Duration")["visible"]);
}

TEST_F (ResultsColumns, ScreensetsKeepTheirLabelFillSkippedIndicesAndRecallTheRowHeight)
{
    auto screensets = app.v5Prefs.getOrCreateChildWithName ("screensets", nullptr);
    screensets.appendChild (juce::ValueTree ("currentscreenset"), nullptr);
    screensets.appendChild (juce::ValueTree ("currentscreenset", { { "label", "Dialogue" } }), nullptr);

    columns.buildColumns (fields, { "Filename", "Description" }, {});
    table.setRowHeight (33);
    columns.saveScreenset (1);
    columns.saveScreenset (5);

    // Saving at 5 with two entries present fills 2, 3 and 4 with empty col nodes, so that a
    // screenset's number remains its child index.
    ASSERT_EQ (screensets.getNumChildren(), 6);
    EXPECT_EQ (screensets.getChild (1)["label"].toString(), "Dialogue");
    // Filename, Description and the search column.
    EXPECT_EQ (screensets.getChild (1).getNumChildren(), 3);
    EXPECT_EQ ((int) screensets.getChild (1)["height"], 33);
    for (int i : { 2, 3, 4 })
        EXPECT_TRUE (screensets.getChild (i).hasType ("col")) << i;
    EXPECT_FALSE (screensets.getChild (5).hasProperty ("label"));
    // The two facet fields of the filter holder, stored under the same index as the screenset.
    EXPECT_EQ (app.v5Prefs.getChildWithName ("leftpanel").getChild (5).getNumChildren(), 2);

    // Differs from the saved 33, so that a recall which sets the height can be told from one which
    // leaves it alone.
    app.v5Prefs.setProperty ("tableRowHeight", 20, nullptr);
    // A third layout, so that both recalls below have something to change.
    columns.buildColumns (fields, { "Library" }, {});
    columns.recallScreenset (fields, 3);                     // an empty "col": the displayFields layout
    EXPECT_EQ (visibleCaptions().joinIntoString (","), "Artwork,Filename,Description,Duration,Library,SpectralSearch");
    EXPECT_EQ ((int) app.v5Prefs["tableRowHeight"], 20);

    columns.recallScreenset (fields, 1);
    EXPECT_EQ (visibleCaptions().joinIntoString (","), "Filename,Description,SpectralSearch");
    EXPECT_EQ ((int) app.v5Prefs["tableRowHeight"], 33);
}

TEST_F (ResultsColumns, ARecallKeepsTheSelectedRowsAndCanRestoreTheFacetPanels)
{
    columns.buildColumns (fields, { "Filename" }, {});
    columns.saveScreenset (0);
    // Changed after the save: the screenset holds Category and Library, and a recall that restores
    // the panels must replace Volume.
    filters.fields = { "Volume" };

    // The table limits a selection to the row count it last read, so it has to read the count
    // first.
    table.updateContent();
    table.selectRangeOfRows (3, 5);
    columns.recallScreenset (fields, 0);
    EXPECT_EQ (table.getNumSelectedRows(), 3);
    EXPECT_TRUE (table.isRowSelected (3) && table.isRowSelected (5));
    // Without recallFilters a recall leaves the facet panels as they are.
    EXPECT_EQ (filters.fields.joinIntoString (","), "Volume");

    app.v5Prefs.setProperty ("recallFilters", true, nullptr);
    columns.recallScreenset (fields, 0);
    EXPECT_EQ (filters.fields.joinIntoString (","), "Category,Library");
}

TEST_F (ResultsColumns, HeaderChangesStoreTheDisplayFieldsAndASpectrogramColumnMakesTallRows)
{
    app.displayPrefs.getOrCreateChildWithName ("databasePrefs", nullptr).getOrCreateChildWithName (provider.uuid, nullptr);
    columns.buildColumns (fields, { "Filename", "Duration" }, {});
    // Called directly, so the test does not depend on when the header reports its changes.
    columns.columnsChanged();
    EXPECT_EQ (app.getDisplayFields().joinIntoString (","), "Filename,Duration,SpectralSearch");

    table.getHeader().setColumnVisible (QLListboxModel::spectrogramColumn, true);
    columns.columnsChanged();
    // Showing the spectrogram raises the rows to 46, and the new height is also stored in the
    // library's preferences.
    EXPECT_EQ (table.getRowHeight(), 46);
    EXPECT_EQ ((int) columns.ensureDatabasePreferences (provider.uuid)["rowheight"], 46);

    table.getHeader().setColumnVisible (QLListboxModel::waveformColumn, true);
    table.getHeader().setColumnWidth (QLListboxModel::waveformColumn, 180);
    columns.columnsResized();
    // The waveform column's width is kept for the whole application, under mini, and not with the
    // library.
    EXPECT_EQ ((int) app.v5Prefs.getChildWithName ("mini")["width"], 180);
}

TEST_F (ResultsColumns, TheRowHeightChangesEvenWithoutTheDatabasesPreferences)
{
    // Leaves databasePrefs in place but without an entry for this library. The table must take the
    // new height all the same.
    app.displayPrefs.getOrCreateChildWithName ("databasePrefs", nullptr).removeAllChildren (nullptr);
    model->setRowHeight (37);
    EXPECT_EQ (table.getRowHeight(), 37);
}
}
