/*
 * Tests the delegate between the search box and the suggestion popup, first alone and then inside
 * the content. Alone, it gets a real search box and global hooks that record the pills and side
 * filters it asks for. Inside the content, a deliberately slow library shows how a change of
 * database and a running suggestion query must be ordered.
 */
#include "ContentTestSupport.h"

#include "database/controller/QLDatabaseController.h"
#include "tags/suggest/QLAutoSuggest.h"

#include <atomic>

#include "app/content/VantorSuggestDelegate.h"
#include "app/hooks/TrellisContentHooks.h"
#include "search/filters/SearchBox.h"

namespace
{
/** A search box on the desktop and stand-ins for the controller's filter hooks. */
struct SuggestDelegateTest : public ::testing::Test
{
    // Declared before the delegate, which is given its address; members go in reverse order, so
    // the box outlives the delegate.
    SearchBox box;
    VantorSuggestDelegate delegate { &box };
    juce::Array<juce::var> pills;
    juce::StringArray sideFilters;

    SuggestDelegateTest()
    {
        auto& hooks = TrellisContentHooks::get();
        hooks.replaceFilter = [this] (const juce::var& pill) { pills.add (pill); };
        hooks.setSideFilter = [this] (const juce::String& field, const juce::String& value) { sideFilters.add (field + "=" + value); };
        box.setBounds (120, 80, 300, 30);
        box.addToDesktop (0);
        box.setVisible (true);
    }

    // The hooks are global and their lambdas capture this fixture, so they must be cleared before
    // it goes.
    ~SuggestDelegateTest() override  { TrellisContentHooks::get() = {}; }
};

TEST_F (SuggestDelegateTest, AFacetChoiceIsTheOnlyPillAndTheOnlySideFilter)
{
    delegate.facetChosen ("Category", "Ambience");
    ASSERT_EQ (pills.size(), 1);
    auto* pill = pills.getReference (0).getDynamicObject();
    ASSERT_NE (pill, nullptr);
    EXPECT_EQ (pill->getProperties().size(), 3);
    EXPECT_EQ (pill->getProperty ("facet").toString(), "Category");
    EXPECT_EQ (pill->getProperty ("value").toString(), "Ambience");
    // The type is checked as well as the value, since a missing property or a zero would also
    // convert to false.
    EXPECT_TRUE (pill->getProperty ("sidefilter").isBool());
    EXPECT_FALSE ((bool) pill->getProperty ("sidefilter"));
    EXPECT_EQ (sideFilters, juce::StringArray ("Category=Ambience"));
}

TEST_F (SuggestDelegateTest, APlaylistChoiceIsOnePillWithItsRecordIdAndNameAndLeavesTheSidePanel)
{
    delegate.playlistChosen (7, "Storms");
    ASSERT_EQ (pills.size(), 1);
    const auto leg = pills[0].getProperty ("listleg", {});
    EXPECT_EQ ((int) leg.getProperty ("recid", 0), 7);
    EXPECT_TRUE (leg.getProperty ("recid", 0).isInt());
    EXPECT_EQ (leg.getProperty ("name", {}).toString(), "Storms");
    EXPECT_TRUE (sideFilters.isEmpty());
}

TEST_F (SuggestDelegateTest, ThePopupGoesUnderTheBoxsBottomLeftCornerWhateverTheRows)
{
    // The expected point is the box's top left moved down by its height: a box at (120, 80) and 30
    // high gives (120, 110), for 1 row as for 40.
    const auto corner = box.getScreenPosition().translated (0, box.getHeight());
    EXPECT_EQ (delegate.getPopupPosition (1), corner);
    EXPECT_EQ (delegate.getPopupPosition (40), corner);
}

TEST_F (SuggestDelegateTest, WithoutADatabaseControllerThereAreNoSuggestions)
{
    EXPECT_FALSE (delegate.getSuggestions ("rain").isValid());
    EXPECT_EQ (delegate.suggestFacetValues ("rain"), nullptr);
    box.setText ("rain storm", false);
    EXPECT_EQ (delegate.getSearchText(), "rain storm");

    // A delegate without a box must still answer each of these calls, with an empty text, the
    // origin and no focus.
    VantorSuggestDelegate none (nullptr);
    EXPECT_EQ (none.getSearchText(), "");
    EXPECT_EQ (none.getPopupPosition (3), juce::Point<int>());
    EXPECT_FALSE (none.searchFieldHasFocus());
}

using SuggestWiring = qltest::ContentFixture;

/** A library whose suggestion query takes a while and says when it ran. */
struct SlowLibrary : public QLDatabaseController
{
    // Atomic because the query sets these flags on another thread while the test reads them.
    std::atomic<bool> started { false }, finished { false };
    juce::String getDatabaseName() override  { return "Slow"; }
    juce::ValueTree getSuggestions (const juce::String&) override
    {
        started = true;
        // Keeps the query running long enough for the change of library to fall inside it;
        // finished is set only after the sleep.
        juce::Thread::sleep (300);
        finished = true;
        return {};
    }
};

TEST_F (SuggestWiring, AChangeOfLibraryWaitsForTheRunningQueryBeforeTheOldLibraryIsHandedOver)
{
    boost::signals2::signal<void (QLDatabaseController*, int)> databaseChanged;
    // Installed before make(), because the signal is fired right after it and the content must be
    // connected by then.
    TrellisContentHooks::get().connectDatabaseChanged = [&] (std::function<void (QLDatabaseController*, int)> receiver)
    {
        return databaseChanged.connect (receiver);
    };
    auto& content = make();
    auto old = std::make_unique<SlowLibrary>();
    databaseChanged (old.get(), 3);
    ASSERT_NE (content.getSuggestDelegate(), nullptr);
    EXPECT_EQ (content.getSuggestDelegate()->getDatabaseController(), old.get());

    content.getAutoSuggest()->requestSuggestions();
    // Without this wait the change could arrive before the query began, and the test would not
    // exercise the overlap.
    ASSERT_TRUE (qltest::waitUntil ([&] { return old->started.load(); }));
    databaseChanged (nullptr, 0);   // the controller frees the old library right after this
    // Nothing waits between the signal and this check, so finished can be relied on only if the
    // call itself blocked until the query returned.
    EXPECT_TRUE (old->finished);
    EXPECT_EQ (content.getSuggestDelegate()->getDatabaseController(), nullptr);
    // Frees the library while the content is still alive, which is sound only because the delegate
    // has already let go of it.
    old = nullptr;
}
}
