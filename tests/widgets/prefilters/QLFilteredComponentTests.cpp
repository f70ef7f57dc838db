/*
 * Drives a pre-filter panel through its rows and checks the search conditions it gives back, the
 * earlier conditions it takes in, and its pixel layout. Conditions placed in `given` reach the
 * panel through build(), which leaves that array empty, and criteria() reads the panel's answer
 * into a fresh array. A test therefore fills `given` before build(), and calls build() before
 * row() or criteria(), because the panel pointer is null until then.
 */
#include "../WidgetTestSupport.h"

#include "search/advancedfind/AdvancedFindComponentModel.h"
#include "widgets/prefilters/DisclosureButton.h"
#include "widgets/prefilters/FieldLabel.h"
#include "widgets/prefilters/QLFilteredComponent.h"
#include "widgets/prefilters/QLFilteredComponentHolder.h"
#include "widgets/prefilters/QLFilteredSearchRow.h"
#include "widgets/prefilters/QLFilteredViewPort.h"

#include <boost/make_shared.hpp>

namespace
{
/** Three fields with known values; Channels is a number field. */
class PreFilterTestModel : public AdvancedFindComponentModel
{
public:
    juce::StringArray& getValueListFields() override  { return fields; }
    juce::StringArray getFieldNames() override        { return fields; }
    int getDataType (const juce::String& field) override
    {
        return field == "Channels" || field == "SampleRate" ? SearchCriterion::number : SearchCriterion::text;
    }
    boost::shared_ptr<juce::StringArray> getValueList (const juce::String& field) override
    {
        if (field == "Category")
            return boost::make_shared<juce::StringArray> (juce::StringArray { "DOORS", "RAIN", "WIND" });
        if (field == "Channels")
            return boost::make_shared<juce::StringArray> (juce::StringArray { "1", "2" });
        // Library ends up here with a null list, yet it still gets a row: the first test counts
        // three.
        return nullptr;
    }

    // The tests index rows by this order: row (0) is Category, row (1) is Channels and row (2) is
    // Library.
    juce::StringArray fields { "Category", "Channels", "Library" };
};

// The datatype is text whatever the field, Channels included, so the tests that use this compare
// the data lists and not the datatype.
SearchCriterion::Ptr listCondition (const juce::String& field, const juce::StringArray& values)
{
    SearchCriterion::Ptr c (new SearchCriterion());
    c->field = field;
    c->type = SearchCriterion::oneOf;
    c->datatype = SearchCriterion::text;
    c->data = values;
    return c;
}
}

struct PreFilterFixture : widgettest::PreferencesFixture
{
    juce::ReferenceCountedArray<SearchCriterion> given;
    std::unique_ptr<QLFilteredComponent> panel;

    void build()
    {
        // Assigning replaces an earlier panel, so a test may call build() repeatedly and start
        // from new rows each time.
        panel = std::make_unique<QLFilteredComponent> (new PreFilterTestModel(), given);
        panel->setSize (600, 500);
    }

    QLFilteredSearchRow& row (int i)  { return *panel->getViewport().getHolder()->getRows()[i]; }

    juce::ReferenceCountedArray<SearchCriterion> criteria()
    {
        juce::ReferenceCountedArray<SearchCriterion> out;
        panel->getCriteria (out);
        return out;
    }
};

TEST_F (PreFilterFixture, ARowOpenedWithTwoValuesGivesOneListCondition)
{
    build();
    EXPECT_TRUE (given.isEmpty());
    ASSERT_EQ (3, panel->getViewport().getHolder()->getRows().size());
    EXPECT_EQ ("Categorylb", row (0).getListBox()->getName());
    EXPECT_EQ ("Categoryfl", row (0).getLabel()->getName());
    EXPECT_TRUE (criteria().isEmpty()) << "no row opened";

    row (0).getDisclosure()->setToggleState (true, juce::sendNotificationSync);
    // ALL takes list row 0 and the values follow in model order: DOORS is 1, RAIN 2 and WIND 3,
    // four rows together.
    EXPECT_EQ (4, row (0).getNumRows());
    EXPECT_TRUE (criteria().isEmpty()) << "only ALL chosen";

    row (0).getListBox()->selectRow (1);
    // The last argument keeps the present selection, so WIND joins DOORS. The call above uses the
    // default, which deselects the others and so removes ALL.
    row (0).getListBox()->selectRow (3, false, false);

    // A press on the label opens the row too (its message arrives through the message loop).
    row (1).getLabel()->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, row (1).getLabel(),
                                     row (1).getLabel(), juce::Time(), {}, juce::Time(), 1, false });
    ASSERT_TRUE (qltest::waitUntil ([&] { return row (1).isExpanded(); }));
    row (1).getListBox()->selectRow (2);

    const auto out = criteria();
    ASSERT_EQ (2, out.size());
    EXPECT_EQ ("Category", out[0]->field);
    EXPECT_EQ (14, out[0]->type);
    EXPECT_EQ (2, out[0]->datatype);
    EXPECT_EQ ("", out[0]->value);
    EXPECT_EQ (juce::StringArray ({ "DOORS", "WIND" }), out[0]->data);
    EXPECT_EQ ("Channels", out[1]->field);
    EXPECT_EQ (1, out[1]->datatype);
    EXPECT_EQ (juce::StringArray ({ "2" }), out[1]->data);
}

TEST_F (PreFilterFixture, AllBesideValuesKeepsTheValuesAndAllAloneClosesTheRow)
{
    build();
    auto& category = row (0);
    category.getDisclosure()->setToggleState (true, juce::sendNotificationSync);
    category.getListBox()->selectRow (2);
    category.getListBox()->selectRow (0, false, false);
    // ALL added beside a chosen value is dropped again, and RAIN stays the one condition.
    EXPECT_FALSE (category.getListBox()->isRowSelected (0));
    ASSERT_EQ (1, criteria().size());
    EXPECT_EQ (juce::StringArray ({ "RAIN" }), criteria()[0]->data);

    // With the default arguments RAIN is deselected first, so ALL stands alone. That closes the
    // row, and its list shrinks from four entries to one.
    category.getListBox()->selectRow (0);
    EXPECT_FALSE (category.isExpanded());
    EXPECT_EQ (1, category.getNumRows());
    EXPECT_TRUE (criteria().isEmpty());
}

TEST_F (PreFilterFixture, EarlierConditionsOpenTheSameRowsAndComeBackUnchanged)
{
    given.add (listCondition ("Category", { "DOORS", "WIND" }));
    given.add (listCondition ("Channels", { "2" }));
    build();
    EXPECT_TRUE (given.isEmpty()) << "the caller's array is emptied";

    EXPECT_TRUE (row (0).isExpanded());
    EXPECT_TRUE (row (1).isExpanded());
    EXPECT_FALSE (row (2).isExpanded());
    EXPECT_TRUE (row (0).getListBox()->isRowSelected (1));
    EXPECT_TRUE (row (0).getListBox()->isRowSelected (3));

    const auto out = criteria();
    ASSERT_EQ (2, out.size());
    EXPECT_EQ (juce::StringArray ({ "DOORS", "WIND" }), out[0]->data);
    EXPECT_EQ (juce::StringArray ({ "2" }), out[1]->data);
}

TEST_F (PreFilterFixture, ValuesStoredOutOfModelOrderComeBackOnlyAfterThePreviousMatch)
{
    // Stored values are matched in one forward pass over DOORS, RAIN, WIND. In the first case WIND
    // matches at the end, so DOORS, which lies before it, is lost. In the second GONE matches
    // nothing and does not move the position, so WIND is still found after RAIN. In the third
    // nothing matches and the row stays closed.
    const std::vector<std::pair<juce::StringArray, juce::StringArray>> cases {
        { { "WIND", "DOORS" }, { "WIND" } },
        { { "RAIN", "GONE", "WIND" }, { "RAIN", "WIND" } },
        { { "GONE" }, {} },
    };

    for (const auto& c : cases)
    {
        given.clear();
        given.add (listCondition ("Category", c.first));
        build();
        const auto out = criteria();
        if (c.second.isEmpty())
        {
            EXPECT_FALSE (row (0).isExpanded());
            EXPECT_TRUE (out.isEmpty());
            continue;
        }
        ASSERT_EQ (1, out.size()) << c.first.joinIntoString (",");
        EXPECT_EQ (c.second, out[0]->data);
    }
}

TEST_F (PreFilterFixture, RowsAre30HighClosedAnd200OpenWithA2PixelGap)
{
    build();
    auto* holder = panel->getViewport().getHolder();
    row (1).getDisclosure()->setToggleState (true, juce::sendNotificationSync);
    holder->layoutRows (false);

    const auto width = holder->getWidth() - 4;
    EXPECT_EQ (juce::Rectangle<int> (2, 2, width, 30), row (0).getBounds());
    // Each top is the previous top plus that row's height plus the gap: 2 + 30 + 2 = 34, then 34 +
    // 200 + 2 = 236. The last row and its gap end the holder at 268.
    EXPECT_EQ (juce::Rectangle<int> (2, 34, width, 200), row (1).getBounds());
    EXPECT_EQ (juce::Rectangle<int> (2, 236, width, 30), row (2).getBounds());
    EXPECT_EQ (268, holder->getHeight());
    // The list box starts at 130 and leaves 20 pixels free on the right, with 5 above and 5 below
    // it in the 200 high row.
    EXPECT_EQ (juce::Rectangle<int> (130, 5, row (1).getWidth() - 150, 190), row (1).getListBox()->getBounds());

    // The inner group and the viewport inside it.
    EXPECT_EQ (juce::Rectangle<int> (5, 10, 590, 450), panel->getInnerGroup().getBounds());
    // These bounds are relative to the inner group, not to the panel: 580 is the group's 590 less
    // 5 on either side.
    EXPECT_EQ (juce::Rectangle<int> (5, 20, 580, 425), panel->getViewport().getBounds());
    EXPECT_EQ ("Search Pre-Filters", panel->getInnerGroup().getText());
}

TEST_F (PreFilterFixture, AClosedRowShrinksTheColumnOnceItsMoveHasEnded)
{
    build();
    auto* holder = panel->getViewport().getHolder();
    row (0).getDisclosure()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (2 + 202 + 32 + 32, holder->getHeight()) << "grows at once";

    row (0).getDisclosure()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (2 + 202 + 32 + 32, holder->getHeight()) << "still moving";
    // Closing lowers the height from 268 to 98 only when the move ends, so the test has to keep
    // the message loop running while it waits.
    EXPECT_TRUE (qltest::waitUntil ([holder] { return holder->getHeight() == 2 + 32 * 3; })) << holder->getHeight();
}
