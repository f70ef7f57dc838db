#include "../SearchTestSupport.h"

#include "search/filters/AmalgamFilterHolder.h"
#include "widgets/buttons/QLRoundedTextButton.h"

using searchtest::json;
using searchtest::list;

/** A pill row with its changed callback counted, over a temporary preferences model. */
struct FilterRowFixture : public ::testing::Test
{
    FilterRowFixture()
    {
        row.setSize (400, 60);
        row.onFiltersChanged = [this] { ++notifications; };
    }

    juce::StringArray captions() const
    {
        juce::StringArray texts;
        for (auto* pill : row.getPills())
            texts.add (pill->getText());
        return texts;
    }

    searchtest::TemporaryApplication application;
    AmalgamFilterHolder row;
    int notifications = 0;
};

using FilterRow = FilterRowFixture;

TEST_F (FilterRow, AnEmptyTermClearsEverythingAndNotifiesOnce)
{
    row.addFilter (json (R"({"term":"rain"})"), false);
    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE"})"), false);
    row.suggestReference.appendChild (juce::ValueTree ("selection").setProperty ("field", "Category", nullptr), nullptr);

    row.addFilter (json (R"({"term":""})"), true);
    EXPECT_EQ (row.getPills().size(), 0);
    EXPECT_EQ (row.suggestReference.getNumChildren(), 0);
    EXPECT_EQ (notifications, 1);

    // While the owner rebuilds the row ("searching"), the facet panel's selections stay.
    row.addFilter (json (R"({"term":"wind"})"), false);
    row.suggestReference.appendChild (juce::ValueTree ("selection"), nullptr);
    row.suggestReference.setProperty ("searching", true, nullptr);
    row.addFilter (json (R"({"term":""})"), true);
    EXPECT_EQ (row.getPills().size(), 0);
    EXPECT_EQ (row.suggestReference.getNumChildren(), 1);
}

TEST_F (FilterRow, ClearTermsOnLockDecidesWhetherASecondTermReplacesTheFirst)
{
    row.addFilter (json (R"({"term":"rain"})"), true);
    row.addFilter (json (R"({"term":"wind"})"), true);
    EXPECT_EQ (captions(), juce::StringArray ("term: wind", "term: rain"));

    application.app->v5Prefs.setProperty ("clearTermsOnLock", true, nullptr);
    row.clearFilters (false);
    row.addFilter (json (R"({"term":"rain"})"), true);
    row.addFilter (json (R"({"term":"wind"})"), true);
    EXPECT_EQ (captions(), juce::StringArray ("term: wind"));
    EXPECT_EQ (notifications, 4);
}

TEST_F (FilterRow, AnEqualFacetIsIgnoredAndAChangedModeReplacesThePill)
{
    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE"})"), true);
    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE"})"), true);
    EXPECT_EQ (row.getPills().size(), 1);
    EXPECT_EQ (notifications, 1);

    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE","mode":"exclude"})"), true);
    ASSERT_EQ (row.getPills().size(), 1);
    EXPECT_EQ (row.getPills()[0]->getText(), "Category: <> AMBIENCE");
    EXPECT_EQ (notifications, 2);
}

TEST_F (FilterRow, TheSameFacetValueInAnotherFieldIsAFilterOfItsOwn)
{
    // Without comparing the field, the second filter would be dropped and the third would
    // replace the first field's pill: both would lose a filter the user set.
    row.addFilter (json (R"({"facet":"Category","value":"DOOR"})"), true);
    row.addFilter (json (R"({"facet":"Keywords","value":"DOOR"})"), true);
    row.addFilter (json (R"({"facet":"Library","value":"DOOR","mode":"exclude"})"), true);
    EXPECT_EQ (captions(), juce::StringArray ("Library: <> DOOR", "Keywords: DOOR", "Category: DOOR"));

    // A summary facet still replaces its own field's pill, whatever its value.
    row.addFilter (json (R"({"facet":"Keywords","value":"WIND","summary":true})"), true);
    EXPECT_EQ (captions(), juce::StringArray ("Keywords: WIND", "Library: <> DOOR", "Category: DOOR"));
    EXPECT_EQ (notifications, 4);
}

TEST_F (FilterRow, ReplacementRulesOfTheOtherKinds)
{
    struct Case { std::initializer_list<const char*> filters; juce::StringArray expected; };
    const Case cases[] = {
        { { R"({"artwork":"h1"})", R"({"artwork":"h1"})" }, { "Artwork" } },
        { { R"({"artwork":"h1"})", R"({"artwork":"h2"})", R"({"excludeartwork":"h1"})" }, { "<> Artwork", "Artwork" } },
        { { R"({"field":"Library","value":"X"})", R"({"field":"Library","value":"X"})", R"({"field":"Show","value":"X"})" },
          { "Show: X", "Library: X" } },
        { { R"({"list":{"name":"A"}})", R"({"list":{"name":"A"}})", R"({"faves":1})" }, { "User Favorites", "List: A", "List: A" } },
        { { R"({"tag":{"tag_type":"mood","tag_name":"calm"}})", R"({"tag":{"tag_type":"mood","tag_name":"calm"}})",
            R"({"tag":{"tag_type":"place","tag_name":"calm"}})" }, { "place: calm", "mood: calm" } },
        { { R"({"mb":{"field":"Category","values":["A"]}})", R"({"mb":{"field":"Category","values":["B"]}})" }, { "MB: Category" } },
        { { R"({"dur":{"items":[]}})", R"({"dur":{"items":[],"labl":"<=30"}})", R"({"advanced":{"items":[]}})" }, { "ADV", "<=30" } },
        { { R"({"listleg":{"name":"Old","recid":1}})", R"({"listleg":{"name":"New","recid":2}})" }, { "PL:New" } },
        { { R"({"colour":"red"})", R"("not an object")" }, {} },
    };
    for (const auto& c : cases)
    {
        row.clearFilters (false);
        for (auto* filter : c.filters)
            row.addFilter (json (filter), false);
        EXPECT_EQ (captions(), c.expected) << *c.filters.begin();
    }
}

TEST_F (FilterRow, CaptionsOfEveryKind)
{
    struct Case { const char* filter; const char* caption; };
    const Case cases[] = {
        { R"({"term":"rain"})", "term: rain" },
        { R"({"facet":"Category","value":"ABCDEFGHIJKLMNOPQRSTUVWXY"})", "Category: ...FGHIJKLMNOPQRSTUVWXY" },
        { R"({"facet":"Category","value":"ABCDEFGHIJKLMNOPQRST"})", "Category: ABCDEFGHIJKLMNOPQRST" },
        { R"({"facet":"Category","value":"ДЖЗИЙКЛМНОПРСТУФХЦЧШЩ"})", "Category: ...ЖЗИЙКЛМНОПРСТУФХЦЧШЩ" },
        { R"({"facet":"EntryDate","value":573609600,"mode":"exclude"})", "EntryDate: 2019-03-07" },
        { R"({"field":"Library","value":"A very long library name indeed"})", "Library: A very long library name indeed" },
        { R"({"list":{"name":"Doors"}})", "List: Doors" },
        { R"({"listleg":{"name":"Doors"}})", "PL:Doors" },
        { R"({"mb":{"field":"Category"}})", "MB: Category" },
        { R"({"faves":1})", "User Favorites" },
        { R"({"artwork":"h"})", "Artwork" },
        { R"({"excludeartwork":"h"})", "<> Artwork" },
        { R"({"tag":{"tag_type":"mood","tag_name":"calm"}})", "mood: calm" },
        { R"({"vector":"soft wind"})", "soft wind" },
        { R"({"dur":{"items":[]}})", "TIME" },
        { R"({"dur":{"items":[],"labl":">=2 <=10"}})", ">=2 <=10" },
        { R"({"advanced":{"items":[]}})", "ADV" },
        { R"({"advanced":{"labl":"Doors"}})", "Doors" },
        { R"({"colour":"red"})", "" },
        { R"(12)", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AmalgamFilterHolder::describeFilter (json (c.filter)), juce::String::fromUTF8 (c.caption)) << c.filter;
}

TEST_F (FilterRow, TooltipsOfMultiValueAndDurationPills)
{
    row.addFilter (json (R"({"mb":{"field":"Category","values":["A","B","C","D","E","F","G"]}})"), false);
    row.addFilter (json (R"({"dur":{"labl":">=2 <=10","items":[{"field":"_Time","type":3,"datatype":2,"value":"2"},
                                                                 {"field":"_Time","type":4,"datatype":2,"value":"10"}]}})"), false);
    const auto pills = row.getPills();
    ASSERT_EQ (pills.size(), 2);
    EXPECT_EQ (pills[1]->getTooltip(), "Category:A,B,C,D,E...");
    EXPECT_EQ (pills[0]->getTooltip(), "_Time:2 _Time:10");
}

TEST_F (FilterRow, PillsAreLaidOutNewestFirstAndWrapToTheNextLine)
{
    for (auto* term : { "a", "b", "c", "d", "e", "f" })
        row.addFilter (json (("{\"term\":\"" + juce::String (term) + "\"}").toRawUTF8()), false);

    const auto pills = row.getPills();
    EXPECT_EQ (pills[0]->getText(), "term: f");
    EXPECT_EQ (pills[0]->getBounds(), juce::Rectangle<int> (0, 3, pills[0]->getIdealWidth(), 18));

    int x = 0, y = 3;
    for (int i = 0; i < pills.size(); ++i)
    {
        auto* pill = pills[i];
        EXPECT_EQ (pill->getWidth(), pill->getIdealWidth());
        if (i > 0)
        {
            x += 5;
            if (x + pill->getWidth() + 5 > row.getWidth())
            {
                x = 0;
                y += 18 + 5;
            }
        }
        EXPECT_EQ (pill->getPosition(), juce::Point<int> (x, y)) << i;
        x += pill->getWidth();
    }
    EXPECT_GT (y, 3);   // six pills do not fit one 400-pixel line
}

TEST_F (FilterRow, SetFiltersShowsTheListInOrderAndRestoreFiltersReversesIt)
{
    const auto filters = list ({ R"({"term":"a"})", R"({"term":"b"})", R"({"term":"c"})" });
    row.setFilters (filters, true);
    EXPECT_EQ (captions(), juce::StringArray ("term: a", "term: b", "term: c"));
    EXPECT_EQ (notifications, 1);

    const auto shown = row.getFilters();
    ASSERT_EQ (shown.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (shown[i].getDynamicObject(), filters[i].getDynamicObject());

    row.clearFilters (false);
    row.restoreFilters (filters);
    EXPECT_EQ (captions(), juce::StringArray ("term: c", "term: b", "term: a"));
    EXPECT_EQ (notifications, 2);

    // A void list (a saved search whose text was no JSON) only clears the row.
    row.setFilters (juce::var(), true);
    EXPECT_EQ (row.getPills().size(), 0);
    EXPECT_EQ (notifications, 3);
}

TEST_F (FilterRow, AVectorFilterGetsAFreshUmidEachTimeItIsAdded)
{
    const auto first = json (R"({"vector":"soft wind"})");
    row.addFilter (first, false);
    const auto umid = first["umid"].toString();
    EXPECT_EQ (umid.length(), 32);
    EXPECT_TRUE (umid.containsOnly ("0123456789abcdef"));

    const auto second = json (R"({"vector":"soft wind"})");
    row.addFilter (second, false);
    ASSERT_EQ (row.getPills().size(), 1);
    EXPECT_NE (second["umid"].toString(), umid);
    EXPECT_EQ (row.getSearchRequest()["vec"]["umid"].toString(), second["umid"].toString());
}

TEST_F (FilterRow, ClosingAFacetPillOffersItToThePanelFirst)
{
    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE"})"), false);
    row.suggestReference.appendChild (juce::ValueTree ("selection").setProperty ("field", "Category", nullptr)
                                                                     .setProperty ("value", "AMBIENCE", nullptr), nullptr);
    bool panelTakesIt = true;
    juce::var offered;
    row.filterCloseRequested.connect ([&] (const juce::var& filter) { offered = filter; return panelTakesIt; });

    row.getPills()[0]->closeClicked();
    EXPECT_EQ (offered["value"].toString(), "AMBIENCE");
    EXPECT_EQ (row.getPills().size(), 1);
    EXPECT_EQ (notifications, 0);

    panelTakesIt = false;
    row.getPills()[0]->closeClicked();
    EXPECT_EQ (row.getPills().size(), 0);
    EXPECT_EQ (row.suggestReference.getNumChildren(), 0);
    EXPECT_EQ (notifications, 1);

    // A term pill is not offered: it goes at once. With no slot the signal answers false.
    offered = juce::var();
    row.addFilter (json (R"({"term":"rain"})"), false);
    row.getPills()[0]->closeClicked();
    EXPECT_TRUE (offered.isVoid());
    EXPECT_EQ (row.getPills().size(), 0);
    row.filterCloseRequested.disconnect_all_slots();
    EXPECT_FALSE (row.filterCloseRequested (json (R"({"facet":"x"})")));
}

TEST_F (FilterRow, RemovalsLegacyListsAndSideFilterMarks)
{
    row.setFilters (list ({ R"({"term":"a"})", R"({"listleg":{"name":"L","recid":3}})",
                            R"({"facet":"Category","value":"A","sidefilter":true})", R"({"term":"b"})" }), false);
    EXPECT_TRUE (row.hasLegacyListFilter());
    EXPECT_EQ (row.getLegacyListFilter()["recid"].toString(), "3");

    row.clearSideFilterMarks();
    EXPECT_FALSE ((bool) row.getFilters()[2]["sidefilter"]);

    row.removeTermFilters();
    EXPECT_EQ (captions(), juce::StringArray ("PL:L", "Category: A"));
    row.removeLastFilter();
    EXPECT_EQ (captions(), juce::StringArray ("Category: A"));
    EXPECT_EQ (notifications, 2);

    // A pill of another row is not this row's to remove.
    QLRoundedTextButton stranger ("x", json (R"({"term":"x"})"));
    row.removeFilterPill (&stranger, true);
    EXPECT_EQ (notifications, 2);
    EXPECT_FALSE (row.getLegacyListFilter().isObject());
}

TEST_F (FilterRow, AnUnsetCallbackDoesNothing)
{
    row.onFiltersChanged.clear();
    row.addFilter (json (R"({"term":"rain"})"), true);
    row.notifyFiltersChanged();
    EXPECT_EQ (row.getPills().size(), 1);
}

TEST_F (FilterRow, PillsTakeTheCustomisationColours)
{
    row.addFilter (json (R"({"faves":1})"), false);
    auto* pill = row.getPills()[0];
    EXPECT_EQ (pill->findColour (QLRoundedTextButton::backgroundColourId), juce::Colour (0xff64b5f6));
    EXPECT_EQ (pill->findColour (QLRoundedTextButton::outlineColourId), juce::Colour (0xff7ba2f7));
    EXPECT_EQ (pill->findColour (QLRoundedTextButton::textColourId), juce::Colour (0xffe2f2ff));
}

TEST_F (FilterRow, TheOwnersCallbackHandsTheRequestAndTheListToTheSearch)
{
    // What the main content installs: the controller's runSearch, here a recorder.
    juce::Array<juce::var> requests, lists;
    row.onFiltersChanged = [&] { requests.add (row.getSearchRequest()); lists.add (row.getFilters()); };

    row.addFilter (json (R"({"term":"rain"})"), true);
    row.addFilter (json (R"({"facet":"Category","value":"AMBIENCE"})"), true);
    row.clearFilters (true);

    ASSERT_EQ (requests.size(), 3);
    EXPECT_EQ (requests[1]["terms"][0]["term"].toString(), "rain");
    EXPECT_EQ (requests[1]["facets"][0]["value"].toString(), "AMBIENCE");
    EXPECT_EQ (lists[1][0]["facet"].toString(), "Category");   // newest first
    EXPECT_TRUE (requests[2].isVoid());                          // the end of the search
    EXPECT_EQ (lists[2].size(), 0);
}

TEST_F (FilterRow, TheLastConnectedSlotDecidesWhetherAPillsCloseClickIsConsumed)
{
    const auto facet = json (R"({"facet":"Category","value":"AMBIENCE"})");

    // No slot: the pill goes and the search runs again.
    row.addFilter (facet, false);
    row.getPills()[0]->closeClicked();
    EXPECT_EQ (row.getPills().size(), 0);
    EXPECT_EQ (notifications, 1);

    struct Case { bool first, last; bool consumed; };
    for (const auto& c : { Case { true, false, false }, Case { false, true, true } })
    {
        row.filterCloseRequested.disconnect_all_slots();
        int asked = 0;
        row.filterCloseRequested.connect ([&asked, c] (const juce::var&) { ++asked; return c.first; });
        row.filterCloseRequested.connect ([&asked, c] (const juce::var& filter) { ++asked; return filter["value"] == "AMBIENCE" && c.last; });
        row.addFilter (facet, false);
        notifications = 0;

        row.getPills()[0]->closeClicked();
        EXPECT_EQ (asked, 2);
        EXPECT_EQ (row.getPills().size(), c.consumed ? 1 : 0) << c.first << c.last;
        EXPECT_EQ (notifications, c.consumed ? 0 : 1);
        row.clearFilters (false);
    }
}
