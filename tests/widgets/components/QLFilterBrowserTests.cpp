/*
 * Checks a row of filter columns that narrow a browse database from left to right. The helpers
 * build a small SQLite database in memory; setDatabase turns it into columns whose lists show ALL
 * at row 0 and values from row 1. Selecting a row refills the columns to its right, and
 * searchColumn sends the matching record ids through recordsSelected. A menu choice or a finished
 * drag reports the wanted fields through columnsChanged. The fixture gathers both signals in sent
 * and reported, which the tests then read.
 */
#include "../WidgetTestSupport.h"

#include "database/sqlite/QLSQLite.h"
#include "widgets/components/browsing/QLFilterBrowser.h"

#include <boost/make_shared.hpp>

namespace
{
/** One group of records with the same values: its browse id, its record ids and its values. */
struct BrowseGroup
{
    // Primary key of the browse row. makeLibraryBrowse uses the group's first record id, but the
    // two are separate: the id text test gives row 1 the record id 12.
    int id;
    // Comma-separated record ids, stored as they stand, so a test can pass malformed text.
    const char* ids;
    int count;
    // May hold fewer than four values; the missing ones are stored as NULL.
    std::vector<const char*> values;
};

/** A browse database laid out as the library builds it: `columns`, `browse` and, for each of the
    first `derived` fields, browse<i> (one row per value, id the smallest browse id) and hash<i>
    (every browse row to its value's id). */
boost::shared_ptr<QLSQLite> makeBrowseDatabase (const juce::StringArray& columnRows, const std::vector<BrowseGroup>& groups,
                                                int derived = 3)
{
    auto db = boost::make_shared<QLSQLite>();
    // openInMemory returns an error text, which is empty on success.
    EXPECT_TRUE (db->openInMemory().isEmpty());
    db->execute ("create table columns (field TEXT)");
    for (const auto& field : columnRows)
        db->execute ("insert into columns values ('" + field + "')");

    db->execute ("create table browse (id INTEGER PRIMARY KEY, ids TEXT, track_count INTEGER, value0 TEXT, value1 TEXT,"
                 " value2 TEXT, value3 TEXT, arthash TEXT)");
    for (const auto& g : groups)
    {
        // The values go into the SQL text between single quotes without escaping, so test data
        // must not contain a quote.
        juce::StringArray values;
        for (int i = 0; i < 4; ++i)
            values.add (i < (int) g.values.size() ? "'" + juce::String (g.values[(size_t) i]) + "'" : "NULL");
        db->execute ("insert into browse values (" + juce::String (g.id) + ",'" + g.ids + "'," + juce::String (g.count) + ","
                     + values.joinIntoString (",") + ",'')");
    }

    for (int i = 0; i < derived; ++i)
    {
        const juce::String n (i);
        db->execute ("create table browse" + n + " (id integer primary key, ids TEXT, value TEXT, track_total INTEGER)");
        // Puts browse rows with an equal value into one row. In the library data DOORS is in
        // browse rows 1 and 4, so browse1 gets id 1, ids "1,4" and a total of 2 + 3 = 5. These ids
        // are browse ids, not record ids.
        db->execute ("insert into browse" + n + " select min(id), group_concat(id), value" + n + ", sum(track_count)"
                     " from browse group by value" + n);
        db->execute ("create table hash" + n + " (id integer primary key, anID INTEGER)");
        // Leads from a browse row back to its value: for DOORS, hash1 gets 1 to 1 and 4 to 1. Rows
        // with a NULL value get no entry, because NULL equals nothing in the join.
        db->execute ("insert into hash" + n + " select b.id, v.id from browse b join browse" + n + " v on v.value = b.value" + n);
    }

    return db;
}

/** Twelve records of three libraries, their categories and manufacturers. */
boost::shared_ptr<QLSQLite> makeLibraryBrowse (const juce::StringArray& columnRows = { "Library", "Category", "Manufacturer" })
{
    return makeBrowseDatabase (columnRows, {
        { 1, "1,2", 2, { "Lib A", "DOORS", "Acme" } },
        { 3, "3", 1, { "Lib A", "RAIN", "Acme" } },
        { 4, "4,5,6", 3, { "Lib B", "DOORS", "Bolt" } },
        { 7, "7", 1, { "Lib B", "WIND", "Acme" } },
        { 8, "8,9", 2, { "Lib C", "RAIN", "Bolt" } },
        { 10, "10,11,12", 3, { "Lib C", "WIND", "Cord" } },
    });
}

juce::StringArray listedValues (QLFilterContainer& column)
{
    juce::StringArray values;
    // Row 0 is ALL, which getNumItems does not count, so the last value sits at row getNumItems()
    // itself.
    for (int row = 1; row <= column.getNumItems(); ++row)
        values.add (column.getItemValue (row));
    return values;
}

juce::SparseSet<int> selectedRows (QLFilterContainer& column)
{
    return column.getListBox()->getSelectedRows();
}

// Gives the list row, counted with ALL at 0, so it can go straight to selectRow; -1 means that the
// value is not listed. Look a row up again after a refill, as it may have moved.
int rowOf (QLFilterContainer& column, const juce::String& value)
{
    for (int row = 1; row <= column.getNumItems(); ++row)
        if (column.getItemValue (row) == value)
            return row;
    return -1;
}

}

struct FilterBrowserFixture : widgettest::PreferencesFixture
{
    QLFilterBrowser browser;
    std::vector<std::vector<juce::uint32>> sent;
    std::vector<juce::StringArray> reported;

    FilterBrowserFixture()
    {
        // 300 is chosen to divide evenly: three columns get 100 each.
        browser.setSize (300, 200);
        // Copies the vector behind the shared pointer, so sent keeps one independent entry per
        // signal, an empty one included.
        browser.recordsSelected.connect ([this] (std::shared_ptr<std::vector<juce::uint32>> ids) { sent.push_back (*ids); });
        browser.columnsChanged.connect ([this] (std::shared_ptr<juce::StringArray> fields) { reported.push_back (*fields); });
    }
};

TEST_F (FilterBrowserFixture, EveryStoredFieldGetsAColumnAndTheFirstListsItsValuesUnderAll)
{
    qltest::LogCapture log;
    browser.setDatabase (makeLibraryBrowse ({ "Library", "", "Category" }), { "Library", "Category" });

    // The empty row gets no column and the next one is numbered without a gap.
    ASSERT_EQ (2, browser.getNumColumns());
    EXPECT_EQ (0, browser.getColumn (0)->getIndex());
    EXPECT_EQ (1, browser.getColumn (1)->getIndex());
    EXPECT_EQ ("Category", browser.getColumn (1)->getField());
    EXPECT_EQ ("filterListbox0", browser.getColumn (0)->getListBox()->getName());
    EXPECT_EQ ("filterListbox1", browser.getColumn (1)->getListBox()->getName());

    // The argument is the column whose choice changed, and the statement fills the one to its
    // right. With -1 that is the first column, which has nothing to its left and so no filter.
    EXPECT_EQ ("select id,`value`from browse0 order by value", browser.fillStatement (-1));
    EXPECT_EQ (juce::StringArray ({ "Lib A", "Lib B", "Lib C" }), listedValues (*browser.getColumn (0)));
    EXPECT_EQ (juce::StringArray ({ "DOORS", "RAIN", "WIND" }), listedValues (*browser.getColumn (1)));

    for (int i = 0; i < 2; ++i)
    {
        const auto rows = selectedRows (*browser.getColumn (i));
        EXPECT_EQ (1, rows.size());
        EXPECT_TRUE (rows.contains (0)) << "column " << i << " shows ALL";
    }

    // Filling runs as a chain: -1 fills the first column and 0 the second.
    EXPECT_TRUE (log.contains ("QLFilterBrowser::updateColumns:-1"));
    EXPECT_TRUE (log.contains ("QLFilterBrowser::updateColumns:0"));
}

TEST_F (FilterBrowserFixture, ColumnsShareTheWidthAndTakeTheBrowsersColours)
{
    browser.setColour (juce::ListBox::textColourId, juce::Colour (0xffb8c1c8));
    browser.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff333544));
    browser.setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xff123456));
    browser.setColour (juce::GroupComponent::textColourId, juce::Colour (0xff654321));
    browser.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff000001));
    browser.setDatabase (makeLibraryBrowse(), { "Library", "Category", "Manufacturer" });

    ASSERT_EQ (3, browser.getNumColumns());
    for (int i = 0; i < 3; ++i)
    {
        auto* column = browser.getColumn (i);
        EXPECT_EQ (juce::Rectangle<int> (i * 100, 0, 100, 200), column->getBounds());
        // The list is inset by 10 at the sides and bottom and by 20 at the top, where the group's
        // title is: 100 - 20 = 80 wide and 200 - 30 = 170 high.
        EXPECT_EQ (juce::Rectangle<int> (10, 20, 80, 170), column->getListBox()->getBounds());
        EXPECT_EQ (16, column->getListBox()->getRowHeight());
        EXPECT_EQ (juce::Colour (0xff123456), column->findColour (juce::GroupComponent::outlineColourId));
        EXPECT_EQ (juce::Colour (0xff654321), column->findColour (juce::GroupComponent::textColourId));
        EXPECT_EQ (juce::Colour (0xffb8c1c8), column->getListBox()->findColour (juce::ListBox::textColourId));
        EXPECT_EQ (juce::Colour (0xff333544), column->getListBox()->findColour (juce::ListBox::backgroundColourId));
        // The scroll bar is a component of its own inside the list box, so its colour is checked
        // there.
        EXPECT_EQ (juce::Colour (0xff000001), column->getListBox()->getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId));
    }

    browser.setSize (301, 90);   // 301 / 3 = 100 wide each
    // The division rounds down, so the spare pixel stays unused at the right edge.
    EXPECT_EQ (juce::Rectangle<int> (200, 0, 100, 90), browser.getColumn (2)->getBounds());
}

TEST_F (FilterBrowserFixture, AnEmptyDatabaseLeavesNoColumnAndResizingDoesNothing)
{
    browser.setDatabase (makeLibraryBrowse(), { "Library" });
    ASSERT_EQ (3, browser.getNumColumns());

    // A null database has to remove the three columns made above. The calls after it then run with
    // no column at all, and even searchColumn (0) must send nothing.
    browser.setDatabase (nullptr, { "Library" });
    EXPECT_EQ (0, browser.getNumColumns());
    EXPECT_EQ (0, browser.getNumChildComponents());
    browser.setSize (500, 100);
    browser.updateColumns (-1);
    browser.searchColumn (0);
    EXPECT_TRUE (sent.empty());
}

TEST_F (FilterBrowserFixture, ChoicesNarrowTheColumnsToTheRight)
{
    browser.setDatabase (makeLibraryBrowse(), {});
    auto& libraries = *browser.getColumn (0);
    auto& categories = *browser.getColumn (1);
    auto& makers = *browser.getColumn (2);

    libraries.getListBox()->selectRow (rowOf (libraries, "Lib A"));
    // Lib A has the browse rows 1 and 3, which are DOORS and RAIN, both by Acme. The refill
    // happens inside selectRow, so no messages need to run before the check.
    EXPECT_EQ (juce::StringArray ({ "DOORS", "RAIN" }), listedValues (categories));
    EXPECT_EQ (juce::StringArray ({ "Acme" }), listedValues (makers));
    EXPECT_TRUE (selectedRows (categories).contains (0));

    // Two categories of every library: the manufacturers follow both.
    libraries.getListBox()->selectRow (0);
    // Looked up after ALL is chosen again, because WIND is not listed while Lib A is selected.
    const auto doors = rowOf (categories, "DOORS"), wind = rowOf (categories, "WIND");
    categories.getListBox()->selectRow (doors);
    // The last argument keeps the other rows selected, so this adds WIND to DOORS.
    categories.getListBox()->selectRow (wind, false, false);
    EXPECT_EQ (juce::StringArray ({ "Acme", "Bolt", "Cord" }), listedValues (makers));

    const auto a = juce::String (categories.getItemID (doors)), b = juce::String (categories.getItemID (wind));
    // Read from the inside out: hash1 gives the browse rows of either category, hash0 with anID >
    // (0) is the form ALL takes and lets every row through, and hash2 turns the rows left into
    // manufacturer ids. DOORS and WIND give the browse rows 1, 4, 7 and 10, which lead to Acme,
    // Bolt and Cord.
    EXPECT_EQ ("select id,`value` from browse2 where id in (select anID from hash2 where id in(select id from hash1 where anID in ("
                   + a + "," + b + ") intersect select id from hash0 where anID > (0))) order by value",
               browser.fillStatement (1));

    // "ALL" chosen beside values collapses to "ALL" alone.
    categories.getListBox()->selectRow (0, false, false);
    EXPECT_EQ (1, selectedRows (categories).size());
    EXPECT_TRUE (selectedRows (categories).contains (0));
}

TEST_F (FilterBrowserFixture, AClickSendsTheIdsOfTheMatchingRecords)
{
    browser.setDatabase (makeLibraryBrowse(), {});

    browser.searchColumn (2);
    ASSERT_EQ (1u, sent.size());
    auto all = sent[0];
    // Sorted because the test fixes which ids are sent, not their order.
    std::sort (all.begin(), all.end());
    EXPECT_EQ (std::vector<juce::uint32> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), all);

    auto& categories = *browser.getColumn (1);
    categories.getListBox()->selectRow (rowOf (categories, "RAIN"));
    browser.searchColumn (1);
    ASSERT_EQ (2u, sent.size());
    auto rain = sent[1];
    std::sort (rain.begin(), rain.end());
    // RAIN is in the browse rows 3 and 8, whose id texts "3" and "8,9" join to these three
    // records.
    EXPECT_EQ (std::vector<juce::uint32> ({ 3, 8, 9 }), rain);
}

TEST_F (FilterBrowserFixture, TheIdTextStopsAtAnEmptyPieceAndSkipsIdsBelowOne)
{
    // In the first case 0 and -3 are skipped, and the empty piece between 7 and 9 ends the
    // reading, so 9 is lost. A leading comma ends it at once. Duplicates are kept, and so is the
    // order.
    const std::vector<std::pair<const char*, std::vector<juce::uint32>>> cases {
        { "5,0,-3,7,,9", { 5, 7 } },
        { "12", { 12 } },
        { "4,4,2", { 4, 4, 2 } },
        { ",3", {} },
    };

    for (const auto& c : cases)
    {
        // Cleared for each case, so the count of 1 below belongs to this search alone.
        sent.clear();
        browser.setDatabase (makeBrowseDatabase ({ "Library" }, { { 1, c.first, 1, { "Lib A" } } }, 1), {});
        browser.searchColumn (0);
        ASSERT_EQ (1u, sent.size()) << c.first;
        EXPECT_EQ (c.second, sent[0]) << c.first;
    }
}

TEST_F (FilterBrowserFixture, AChoiceThatMatchesNothingSendsAnEmptyList)
{
    auto db = makeLibraryBrowse();
    // No hash0 row points to 99, so choosing this value finds no browse rows and the next column
    // becomes empty. The search still sends a list, an empty one, which sets this case apart from
    // a failed statement.
    db->execute ("insert into browse0 values (99, '', 'Lib Z', 0)");   // a value with no records
    browser.setDatabase (db, {});

    auto& libraries = *browser.getColumn (0);
    libraries.getListBox()->selectRow (rowOf (libraries, "Lib Z"));
    EXPECT_EQ (0, browser.getColumn (1)->getNumItems());
    browser.searchColumn (0);
    ASSERT_EQ (1u, sent.size());
    EXPECT_TRUE (sent[0].empty());
}

TEST_F (FilterBrowserFixture, AFailingStatementLeavesTheColumnsAsTheyWere)
{
    // No browse1: the second column is never filled and a choice in the first changes nothing.
    qltest::LogCapture log;
    browser.setDatabase (makeLibraryBrowse ({ "Library", "Category" }), {});
    // The browser's own shared pointer keeps the database alive, so a plain pointer will do while
    // it is set.
    auto* db = browser.getDatabase().get();
    db->execute ("drop table browse1");
    auto& libraries = *browser.getColumn (0);
    const auto before = listedValues (*browser.getColumn (1));
    // setDatabase has already logged the line for column 0, so the log must be emptied before its
    // absence can mean anything.
    log.clear();

    libraries.getListBox()->selectRow (rowOf (libraries, "Lib B"));
    EXPECT_EQ (before, listedValues (*browser.getColumn (1)));
    EXPECT_FALSE (log.contains ("QLFilterBrowser::updateColumns:0"));

    // Without browse the record ids cannot be read at all. Nothing is sent then, not even an empty
    // list.
    db->execute ("drop table browse");
    browser.searchColumn (0);
    EXPECT_TRUE (sent.empty());
}

TEST_F (FilterBrowserFixture, TheFieldMenuOffersOnlyFieldsNoOtherColumnShows)
{
    browser.setDatabase (makeLibraryBrowse ({ "Library", "Category" }), { "Library", "Category", "FilePath", "Manufacturer", "Mood" });
    auto* first = browser.getColumn (0);

    // Built for the first column, whose own field stays on offer and is ticked.
    const auto menu = browser.buildFieldMenu (first);
    juce::StringArray offered;
    std::vector<int> ids;
    juce::String ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        offered.add (it.getItem().text);
        ids.push_back (it.getItem().itemID);
        if (it.getItem().isTicked)
            ticked = it.getItem().text;
    }

    // FilePath is one of the ignored fields; Category shows in the other column.
    EXPECT_EQ (juce::StringArray ({ "Library", "Manufacturer", "Mood" }), offered);
    // Ids are places in the full field list plus one, so the fields left out, Category at 2 and
    // FilePath at 3, leave gaps.
    EXPECT_EQ (std::vector<int> ({ 1, 4, 5 }), ids);
    EXPECT_EQ ("Library", ticked);

    // Id 1 is the field the column shows already; the choice is reported all the same.
    browser.applyFieldMenuChoice (first, 1);
    ASSERT_EQ (1u, reported.size());
    EXPECT_EQ (juce::StringArray ({ "Library", "Category" }), reported[0]);

    browser.applyFieldMenuChoice (first, 4);
    ASSERT_EQ (2u, reported.size());
    // The report holds the fields of all columns in order, with the new one in the place of the
    // changed column.
    EXPECT_EQ (juce::StringArray ({ "Manufacturer", "Category" }), reported[1]);

    // 0 is what a JUCE menu gives when it is dismissed, and 6 is one past the five fields. Neither
    // may report anything.
    browser.applyFieldMenuChoice (first, 0);
    browser.applyFieldMenuChoice (first, 6);
    EXPECT_EQ (2u, reported.size());
}

TEST_F (FilterBrowserFixture, DraggingAColumnIntoItsNeighboursSlotSwapsThemAndTheReleaseReportsOnce)
{
    qltest::prepareXServer();
    // The drag goes through a real desktop window, so the browser has to be in one at the size the
    // slots are reckoned from.
    widgettest::DesktopWindow window (300, 200);
    window.addAndMakeVisible (browser);
    browser.setBounds (0, 0, 300, 200);
    browser.setDatabase (makeLibraryBrowse(), {});
    ASSERT_EQ (3, browser.getNumColumns());

    // Within its own slot the centre stays inside: nothing moves in the order.
    window.drag ({ 50, 8 }, { { 10, 0 }, { 30, 0 } });
    // The column returns to its slot some time after the release, so its bounds are waited for.
    EXPECT_TRUE (qltest::waitUntil ([&] { return browser.getColumn (0)->getBounds() == juce::Rectangle<int> (0, 0, 100, 200); }))
        << browser.getColumn (0)->getBounds().toString();   // back in its slot
    EXPECT_EQ (juce::StringArray ({ "Library", "Category", "Manufacturer" }), browser.getColumnFields());
    EXPECT_TRUE (reported.empty());

    // The press is at x 50, the middle of the first column. Moved by 75, the centre is at 125,
    // inside the second slot from 100 to 200; the 30 of the drag before left it at 80, still in
    // the first.
    window.drag ({ 50, 8 }, { { 30, 0 }, { 60, 0 }, { 75, 0 } });
    EXPECT_TRUE (qltest::waitUntil ([&] { return ! reported.empty() && browser.getColumn (1)->getBounds() == juce::Rectangle<int> (100, 0, 100, 200); }))
        << browser.getColumn (1)->getBounds().toString();
    EXPECT_EQ (juce::StringArray ({ "Category", "Library", "Manufacturer" }), browser.getColumnFields());
    // Several moves make up the drag, but the release alone reports.
    ASSERT_EQ (1u, reported.size());
    EXPECT_EQ (juce::StringArray ({ "Category", "Library", "Manufacturer" }), reported[0]);
    EXPECT_EQ (juce::Rectangle<int> (100, 0, 100, 200), browser.getColumn (1)->getBounds());
    // The fixture owns the browser, so it is taken out before the window is destroyed.
    window.removeChildComponent (&browser);
}
