#include "ContentWiringTestSupport.h"

#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/summary/QLSummaryView.h"
#include "spotting/connectors/QLDAWSpot.h"
#include "spotting/connectors/QLProcess.h"
#include "widgets/components/browsing/QLHQDatabaseSelector.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

namespace
{
using DatabaseMenusFixture = qltest::WiringFixture;

/** A local library known only by its name. */
struct NamedLibrary : public QLDatabaseController
{
    explicit NamedLibrary (juce::String nameToUse) : name (std::move (nameToUse)) {}
    juce::String getDatabaseName() override  { return name; }
    juce::String name;
};

/** A server database known only by its name. */
struct NamedServerDatabase : public qltest::CountingProvider
{
    juce::String getDatabaseName() override  { return "Library"; }
};

const juce::String omega (juce::CharPointer_UTF8 ("\xce\xa9"));
}

TEST_F (DatabaseMenusFixture, TheDatabaseMenuNumbersTheNamesTicksTheCurrentAndShowsTheFirstNineKeys)
{
    // Swap to Database One to Twelve each have a key; only the first nine are shown.
    juce::ApplicationCommandManager commands;
    for (int id = 8369; id <= 8380; ++id)
    {
        juce::ApplicationCommandInfo info (id);
        info.setInfo ("Swap " + juce::String (id), {}, "Database", 0);
        commands.registerCommand (info);
        commands.getKeyMappings()->addKeyPress (id, juce::KeyPress ('a' + (id - 8369), juce::ModifierKeys::ctrlModifier, 0));
    }
    QLGlobalCommandManager::set (&commands);

    auto& view = make();
    auto names = std::make_shared<juce::StringArray>();
    for (int i = 1; i <= 12; ++i)
        names->add ("Library " + juce::String (i));

    view.buildDatabaseMenu ("Library 4", names);
    int count = 0;
    for (juce::PopupMenu::MenuItemIterator items (view.getDatabaseMenu()); items.next();)
    {
        const auto& item = items.getItem();
        ++count;
        EXPECT_EQ (item.itemID, count);
        EXPECT_EQ (item.text, "Library " + juce::String (count));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, count == 4);
        const auto key = count <= 9 ? juce::KeyPress ('a' + (count - 1), juce::ModifierKeys::ctrlModifier, 0).getTextDescription()
                                    : juce::String();
        EXPECT_EQ (item.shortcutKeyDescription, key) << count;
    }
    EXPECT_EQ (count, 12);

    view.buildDatabaseMenu ({}, names);
    for (juce::PopupMenu::MenuItemIterator items (view.getDatabaseMenu()); items.next();)
        EXPECT_FALSE (items.getItem().isTicked);

    // The content's buttons hold the command manager of this test: they go before it does.
    content = nullptr;
    QLGlobalCommandManager::set (nullptr);
}

TEST_F (DatabaseMenusFixture, AChosenNameOpensAServerDatabaseOnlyWithTheMarkerAndItsSpace)
{
    std::vector<std::pair<juce::String, int>> opened;
    TrellisContentHooks::get().openDatabase = [&] (const juce::String& name, int type)
    {
        opened.push_back ({ name, type });
        return true;
    };

    for (const auto& chosen : { omega + " Library", juce::String ("Library"), omega + "mega", juce::String() })
        TrellisContent::openChosenDatabase (chosen);

    const std::vector<std::pair<juce::String, int>> expected { { "Library", 2 }, { "Library", 3 }, { omega + "mega", 3 } };
    EXPECT_EQ (opened, expected);
}

TEST_F (DatabaseMenusFixture, TheSelectorNamesTheDatabaseMarksAServerAndHoldsStillOnTheSpotDatabase)
{
    auto& view = make();
    auto* selector = view.getDatabaseSelector();
    ASSERT_NE (selector, nullptr);

    NamedServerDatabase server;
    view.updateDatabaseSelectorText (&server, selector);
    EXPECT_EQ (selector->getText(), omega + " Library");
    EXPECT_TRUE (selector->isEnabled());

    NamedLibrary spot ("Spot DB");
    view.updateDatabaseSelectorText (&spot, selector);
    EXPECT_EQ (selector->getText(), "Spotting DB");
    EXPECT_FALSE (selector->isEnabled());

    NamedLibrary local (omega + "mega");
    view.updateDatabaseSelectorText (&local, selector);
    EXPECT_EQ (selector->getText(), omega + "mega");
    EXPECT_TRUE (selector->isEnabled());

    view.updateDatabaseSelectorText (nullptr, selector);
    EXPECT_EQ (selector->getText(), "");
    view.updateDatabaseSelectorText (&local, nullptr);
}

TEST_F (DatabaseMenusFixture, TheDAWMenuListsTheRunningDAWsAndMovesAStoppedChoiceToTheFirst)
{
    auto& view = make();
    QLDAWSpot::setRunningDAWs ({ "Reaper", "Pro Tools" });

    struct Case
    {
        juce::String chosen;
        int tickedItem;
        juce::String afterwards;
    };
    for (const auto& c : { Case { "Reaper", 3, "Reaper" }, Case { "Nuendo", 0, QLDAWSpot::noDAW } })
    {
        app().valuePrefs.setProperty ("daw", c.chosen, nullptr);
        juce::PopupMenu menu;
        view.buildDAWMenu (menu);

        juce::StringArray texts;
        int ticked = 0;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            texts.add (items.getItem().text);
            EXPECT_EQ (items.getItem().itemID, texts.size());
            if (items.getItem().isTicked)
                ticked = items.getItem().itemID;
        }
        EXPECT_EQ (texts, qltest::strings ({ QLDAWSpot::noDAW, "Pro Tools", "Reaper" }));
        EXPECT_EQ (ticked, c.tickedItem) << c.chosen;
        EXPECT_EQ (app().valuePrefs["daw"].toString(), c.afterwards);
    }

    QLProcess::setRunningDAWMap ({});
}

TEST_F (DatabaseMenusFixture, SummaryAndArtworkTabsAreTestedByIndexAlsoWithTheMetadataPoppedOut)
{
    auto& view = make();
    auto* tabs = view.getBrowserTabs();
    ASSERT_NE (tabs, nullptr);

    for (const bool poppedOut : { false, true })
    {
        if (poppedOut)
            view.popOutMetadata();

        tabs->setCurrentTabIndex (1);
        EXPECT_TRUE (view.isSummaryTabShown()) << poppedOut;
        EXPECT_FALSE (view.isArtworkTabShown());
        tabs->setCurrentTabIndex (2);
        EXPECT_TRUE (view.isArtworkTabShown()) << poppedOut;
        EXPECT_FALSE (view.isSummaryTabShown());
    }
}

TEST_F (DatabaseMenusFixture, TheSummaryFieldChooserLeavesOutTheFieldsUniquePerFile)
{
    auto& view = make();
    const juce::StringArray unique { "Filename", "FilePath", "Keywords", "Source", "FXName", "Duration", "ixmlFileUID",
                                     "ixmlOriginalFilename", "ixmlParentFilename", "ixmlParentUID", "BWSMPTEStamp",
                                     "BWSMPTEOutStamp", "Lyrics", "BWUMID", "BWTimeStamp" };
    auto fields = std::make_shared<juce::StringArray> (unique);
    fields->addArray ({ "Category", "Library", "filename" });

    view.showSubSearchList (fields, "Library", boost::make_shared<juce::StringArray>(), ',', false);

    auto& box = view.getSummaryView()->getFieldBox();
    juce::StringArray offered;
    for (int i = 0; i < box.getNumItems(); ++i)
        offered.add (box.getItemText (i));
    EXPECT_EQ (offered, qltest::strings ({ "Category", "Library", "filename" }));
}

TEST_F (DatabaseMenusFixture, TheFilterCallbackWithoutAReceiverIsLoggedAndAFocusChangeInFrontRereadsTheSession)
{
    auto& view = make();
    int searches = 0, sessionReads = 0;
    TrellisContentHooks::get().runSearch = [&] (const juce::var&, const juce::var&) { ++searches; };

    view.callFilterHolderCallback (0);
    EXPECT_EQ (searches, 1);

    view.getFilterHolder()->onFiltersChanged = {};
    view.callFilterHolderCallback (0);
    EXPECT_EQ (searches, 1);
    EXPECT_TRUE (application.log.contains ("callFilterHolderCallback (0): the filter row has no filters-changed callback"));

    bool inFront = false;
    TrellisContentHooks::get().isInFront = [&] { return inFront; };
    TrellisContentHooks::get().sessionPathChanged = [&] { ++sessionReads; };
    view.globalFocusChanged (view.getResultsTable());
    EXPECT_EQ (sessionReads, 0);
    inFront = true;
    view.globalFocusChanged (view.getResultsTable());
    EXPECT_EQ (sessionReads, 1);
}

TEST_F (DatabaseMenusFixture, AnAppliedFilterJoinsThePillsOrReplacesThemAndTheSideChoices)
{
    auto& view = make();
    int searches = 0;
    TrellisContentHooks::get().runSearch = [&] (const juce::var&, const juce::var&) { ++searches; };

    auto facet = [] (const juce::String& field, const juce::String& value)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("facet", field);
        object->setProperty ("value", value);
        object->setProperty ("sidefilter", true);
        return juce::var (object);
    };

    view.applyFilter (facet ("Category", "DOORS"), false);
    view.applyFilter (facet ("Library", "Lab"), false);
    auto pills = view.getFilterHolder()->getFilters();
    ASSERT_EQ (pills.size(), 2);
    // The facet pills already there stop being side filters.
    for (auto& pill : *pills.getArray())
        if (pill["facet"] == juce::var ("Category"))
            EXPECT_FALSE ((bool) pill["sidefilter"]);
    EXPECT_EQ (searches, 2);

    view.applyFilter (facet ("Library", "Other"), true);
    pills = view.getFilterHolder()->getFilters();
    ASSERT_EQ (pills.size(), 1);
    EXPECT_EQ (pills[0]["value"].toString(), "Other");
    EXPECT_EQ (searches, 3);
}
