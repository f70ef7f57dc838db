/*
 * Runs the facet panel with a real filter row and a small library, to check that choices, pills
 * and value lists agree. A choice in a column reaches applyFilterList, which empties the panel and
 * the row and then restores the row from the new list. Opening a column calls facetValues, which
 * turns the row's request into search terms and queries the library.
 */
#include "../../database/search_run/SearchLibraryFixture.h"

#include "search/filters/AmalgamFilterHolder.h"
#include "search/facets/CalloutChoiceComponent.h"
#include "search/facets/QLRDBFilterHolder.h"
#include "search/facets/QLRDBFiltering.h"
#include "search/summary/QLSummaryTreeViewItem.h"
#include "search/summary/QLSummaryTreeViewRootItem.h"
#include "waveform/animation/QLYogaAnimator.h"

#include <boost/make_shared.hpp>

namespace
{
    // The panel wired to a real filter row and a real library the way the main content wires
    // them: the row's filters and request, the controller's value lists, and a rebuilt row.
    class FacetPanelOverLibrary : public ::testing::Test,
                                  public qltest::SearchLibrary
    {
    public:
        FacetPanelOverLibrary()
        {
            auto selections = panel.getSelectionTree();
            // Copies of a ValueTree refer to one node, so the row and the panel work on the same
            // selections.
            row.suggestReference = selections;
            row.onFiltersChanged = [this] { ++searches; };
            panel.currentFilters = [this] { return row.getFilters(); };
            panel.currentRequest = [this] { return row.getSearchRequest(); };
            panel.searchText = [] { return juce::String(); };
            panel.facetValues = [this] (const juce::String& field, const juce::var& request)
            {
                return getFacetValuesForSearch (field, getSearchTerms (request));
            };
            panel.applyFilterList = [this, selections] (const juce::var& list) mutable
            {
                // The flag covers the two clearing calls and is gone again before the row is
                // restored.
                selections.setProperty ("searching", true, nullptr);
                panel.clearAllFilters();
                row.clearFilters (false);
                selections.removeProperty ("searching", nullptr);
                row.restoreFilters (list);
            };
            panel.setSize (300, 600);
            // The three columns take the first three fields in this order, so column 0 is Category
            // and column 2 is Library.
            panel.setAvailableFields (boost::make_shared<juce::StringArray> (
                juce::StringArray { "Category", "Pathname", "Library", "CategoryFull" }));
        }

        // Lists top-level values, and gives an empty list for a column that has no root item.
        juce::StringArray shownValues (int column)
        {
            juce::StringArray out;
            auto* root = panel.getColumn (column)->getValueList().getRootItem();
            for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
                out.add (static_cast<QLSummaryTreeViewItem*> (root->getSubItem (i))->getValue());
            return out;
        }

        juce::StringArray pillFields()
        {
            juce::StringArray out;
            // This copy keeps the array alive while the loop holds references into it.
            const auto filters = row.getFilters();
            for (auto& filter : *filters.getArray())
                out.add (filter["facet"].toString() + "=" + filter["value"].toString());
            return out;
        }

        AmalgamFilterHolder row;
        QLRDBFilterHolder panel;
        int searches = 0;
    };

TEST_F (FacetPanelOverLibrary, ColumnsListTheValuesTheOtherChoicesAllow)
{
    // Passing true applies the choice at once, which turns it into a pill in the row.
    panel.getColumn (0)->setValue (juce::var (juce::Array<juce::var> { "DOORS" }), true);
    EXPECT_EQ (pillFields().joinIntoString ("|"), "Category=DOORS");
    EXPECT_GT (searches, 0);

    panel.getColumn (2)->toggleDisclosure();
    // The list comes from records in DOORS, so this library is the one left.
    EXPECT_EQ (shownValues (2).joinIntoString ("|"), "Hollywood Edge");

    // The column's own pill does not narrow its own list.
    panel.getColumn (0)->toggleDisclosure();
    EXPECT_TRUE (shownValues (0).contains ("WEATHER"));
    EXPECT_TRUE (shownValues (0).contains ("DOORSTOP"));
}

TEST_F (FacetPanelOverLibrary, TheSameValueInAnotherFieldIsAFilterOfItsOwn)
{
    panel.getColumn (0)->setValue (juce::var (juce::Array<juce::var> { "DOORS" }), true);
    row.addFilter (juce::JSON::parse (R"({"facet": "CategoryFull", "value": "DOORS"})"), true);
    // The added pill stands in front of the older one, which puts the Category pill at index 1 for
    // the removal below.
    EXPECT_EQ (pillFields().joinIntoString ("|"), "CategoryFull=DOORS|Category=DOORS");

    // The two pills together narrow the library column to the one record that has both.
    panel.getColumn (2)->toggleDisclosure();
    EXPECT_EQ (shownValues (2).joinIntoString ("|"), "Hollywood Edge");

    // Closing the column's own pill goes through the panel, which rebuilds the row without it.
    const auto categoryPill = row.getFilters()[1];
    EXPECT_TRUE (panel.offerFilterRemoval (categoryPill));
    EXPECT_EQ (pillFields().joinIntoString ("|"), "CategoryFull=DOORS");
}

} // namespace
