/*
 * Checks how the controller connects a tag browser to a library, with and without a multi-tag
 * file. A browser first gets a provider without local tags; running the builder creates the file
 * and hands over a second provider that counts tags in it. From then on the result sets the
 * controller emits reach the browser as sets of record ids, and the provider's counts stay within
 * them. A recording browser and the real panel are both put through this.
 */
#include "../SearchTestSupport.h"

#include "tags/browser/FacetFilterHolder.h"
#include "tags/browser/QLMultiTagBrowserStandAlone.h"
#include "tags/browser/SideListBoxModel.h"
#include "tags/multitags/QLMultiTagBrowserBase.h"
#include "tags/multitags/QLMultiTagsDB.h"

namespace qltest
{
namespace
{
/** A tag browser that keeps what the controller gives it. */
struct RecordingTagBrowser : public QLMultiTagBrowserBase
{
    // Counting the calls as well as keeping the last pointer lets a test tell a second hand-over
    // from the first.
    void setProvider (boost::shared_ptr<MultiTagDBProvider> p) override  { provider = p; ++providers; }
    void resultsChanged (boost::shared_ptr<juce::BigInteger> ids) override  { lastResults = ids; ++refreshes; }

    boost::shared_ptr<MultiTagDBProvider> provider;
    boost::shared_ptr<juce::BigInteger> lastResults;
    int providers = 0, refreshes = 0;
};
}

using TagProvider = SearchWindowFixture;

TEST_F (TagProvider, WithoutAMultiTagFileTheBrowserAsksTheDatabaseControllerAndGetsNothing)
{
    auto& c = open();
    RecordingTagBrowser browser;
    c.attachMultiTags (library, &browser);

    ASSERT_NE (browser.provider, nullptr);
    EXPECT_FALSE (browser.provider->hasLocalTags);
    EXPECT_TRUE (browser.provider->rebuild);
    EXPECT_FALSE (browser.provider->recordIdsForSelection);
    EXPECT_FALSE (browser.provider->tagClicked);
    EXPECT_EQ (browser.provider->databaseName(), library->getDatabaseName());

    LogCapture log;
    // Counting through this provider gives 0 and logs one assertion. The capture is opened just
    // before the call, so that earlier assertions don't count.
    EXPECT_EQ (browser.provider->countRecords (juce::var()), 0);
    EXPECT_EQ (countAssertions (log), 1);

    // No multi-tag database listens, so no result set goes out.
    c.emitResultSet (true);
    EXPECT_EQ (browser.refreshes, 0);
}

TEST_F (TagProvider, AfterTheBuilderTheProviderRunsOverTheFileAndFollowsTheResults)
{
    auto& c = open();
    RecordingTagBrowser browser;
    // runMultitagBuilder takes no browser argument, so the browser is registered here for the
    // builder's new provider to reach it.
    c.setTagBrowser (&browser);
    c.attachMultiTags (library, &browser);
    ASSERT_FALSE (browser.provider->hasLocalTags);

    c.runMultitagBuilder();

    EXPECT_TRUE (app->getSupportFolder().getChildFile ("MultiTags").getChildFile (library->getDatabaseName() + ".sqlite").existsAsFile());
    // One provider came from attachMultiTags and one from the builder.
    ASSERT_EQ (browser.providers, 2);
    ASSERT_NE (browser.provider, nullptr);
    EXPECT_TRUE (browser.provider->hasLocalTags);
    ASSERT_NE (c.getMultiTagsDatabase(), nullptr);

    juce::var tree;
    browser.provider->loadTree (tree);
    juce::StringArray families;
    for (auto& family : *tree.getArray())
        families.add (family["tag_type"].toString());
    EXPECT_TRUE (families.contains ("Category") && families.contains ("Library")) << families.joinIntoString (",");

    library->whereAll();
    c.emitResultSet (true);
    ASSERT_NE (browser.lastResults, nullptr);
    // The bits are record ids, not row numbers, so each row's id is looked up as well as the
    // total.
    EXPECT_EQ (browser.lastResults->countNumberOfSetBits(), 20);
    for (int i = 0; i < library->recordCount(); ++i)
        EXPECT_TRUE ((*browser.lastResults)[library->recIDAtIndex (i)]);

    // The counts are within the results the signal carried.
    const auto doors = juce::JSON::parse (R"([{"tag_type":"Category","keypath":"doors","root":1}])");
    EXPECT_EQ (browser.provider->countRecords (doors), 12);
    // Twelve of the 20 records are doors and six of those are in Lib A. The filter narrows the
    // results and with them the count, through the same provider.
    c.addFacetFilter ("Library", "Lib A", false);
    EXPECT_EQ (browser.provider->countRecords (doors), 6);
    EXPECT_EQ (browser.provider->recordIdsForSelection (doors)->countNumberOfSetBits(), 6);

    // The library's own tag signal answers over every record.
    auto all = library->multiTagLookup (doors);
    ASSERT_TRUE (all.has_value());
    ASSERT_NE (*all, nullptr);
    EXPECT_EQ ((*all)->countNumberOfSetBits(), 12);

    // An empty result set clears the restriction's pointer.
    library->clearResults();
    c.emitResultSet (false);
    EXPECT_EQ (browser.lastResults, nullptr);
}

TEST_F (TagProvider, TheBrowserPanelGetsTheProviderAndANewResultListEmptiesItsSelection)
{
    auto& c = open();
    // The family order is shared by the whole process; it is cleared so that an order left by an
    // earlier test can't move Category from the first place.
    QLMultiTagBrowserBase::processFamilyOrder().clear();
    QLMultiTagBrowserStandAlone panel;
    panel.setSize (600, 400);
    c.setTagBrowser (&panel);
    c.runMultitagBuilder();

    ASSERT_NE (panel.getProvider(), nullptr);
    EXPECT_TRUE (panel.getProvider()->hasLocalTags);
    ASSERT_NE (panel.getFamilyModel(), nullptr);
    EXPECT_EQ (panel.getFamilyModel()->getNumRows(), panel.getTree().size());
    EXPECT_EQ (panel.getFamilyModel()->getFamilyName (0), "Category");

    // The var made for addSelectedTag takes over this reference-counted object.
    auto* doors = new juce::DynamicObject();
    doors->setProperty ("tag_name", "doors");
    doors->setProperty ("tag_type", "Category");
    doors->setProperty ("keypath", "doors");
    doors->setProperty ("root", 1);
    panel.addSelectedTag (juce::var (doors));
    // The count may still be under way when addSelectedTag returns, so the label is read only once
    // the panel is idle.
    ASSERT_TRUE (waitUntil ([&panel] { return ! panel.isBusy(); }));
    EXPECT_EQ (panel.getHolder()->getSelection().size(), 1);
    EXPECT_EQ (panel.getCountLabel()->getText(), "12 Records");

    library->whereAll();
    c.emitResultSet (true);
    EXPECT_EQ (panel.getHolder()->getSelection().size(), 0);
    ASSERT_TRUE (waitUntil ([&panel] { return ! panel.isBusy(); }));

    // The panel is a local, so both links to it are cut before it goes out of scope.
    c.setTagBrowser (nullptr);
    c.attachMultiTags (library, nullptr);
}
}
