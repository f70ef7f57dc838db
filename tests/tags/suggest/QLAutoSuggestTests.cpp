/*
 * Runs the suggestion popup's controller against a delegate that records its calls. A request
 * waits out a delay, takes the search text from the delegate, queries on another thread, and shows
 * the resulting tree as rows in a callout; a choice goes back to the delegate. Because the query
 * runs off the test's thread, the delegate locks its records, and the tests wait on conditions
 * while the message loop runs. Two further tests look at the callout's geometry and at the row
 * items without a controller.
 */
#include "QLTestSupport.h"

#include "tags/suggest/QLAutoSuggest.h"
#include "tags/suggest/QLAutoSuggestItems.h"
#include "tags/suggest/SuggestCallout.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** Records every call with the time it came; answers queries with the tree it is given. */
struct RecordingDelegate : public AutoSuggestDelegate
{
    struct Query
    {
        juce::String text;
        double atMs;
    };

    // Held while a query is recorded and answered, since getSuggestions runs on a thread other
    // than the test's.
    std::mutex lock;
    std::vector<Query> queries;
    // Answers with an invalid tree unless a test sets something else, which shows no popup.
    std::function<juce::ValueTree (const juce::String&)> answer = [] (const juce::String&) { return juce::ValueTree(); };
    // A hook into the gap between the end of the delay and the start of the query; getSearchText
    // runs it before handing out the text.
    std::function<void()> beforeText;
    juce::String text = "rain";
    juce::StringArray chosen;
    // One entry for each facet choice, telling whether the popup was still up when the delegate
    // was called. Playlist choices add nothing here.
    juce::StringArray visibleWhenChosen;
    // Not owned. The fixture sets it; while it is null a choice is noted as hidden.
    QLAutoSuggest* controller = nullptr;

    // A query may be held until the test lets it go.
    bool holdQueries = false;
    // Neither flag is set back, so both describe the first held query of a test only.
    bool released = false, queryStarted = false;
    std::condition_variable gate;

    // Records the query and its time before it may be held, so a test can see that it has begun
    // while the answer is still kept back.
    juce::ValueTree getSuggestions (const juce::String& query) override
    {
        std::unique_lock<std::mutex> guard (lock);
        queries.push_back ({ query, juce::Time::getMillisecondCounterHiRes() });
        queryStarted = true;
        gate.notify_all();
        // Waiting gives up the lock, so the test can still read the flags and set released. The
        // condition also covers a release that came before the wait began.
        if (holdQueries)
            gate.wait (guard, [this] { return released; });
        // The lock is still held here, so an answer function must not call numQueries: the mutex
        // is not recursive and the thread would block on itself.
        return answer (query);
    }

    // Takes the lock, and so returns only after a query that is being answered has left
    // getSuggestions or is waiting at the gate.
    int numQueries()
    {
        std::lock_guard<std::mutex> guard (lock);
        return (int) queries.size();
    }

    boost::shared_ptr<QLCFDictionary> suggestFacetValues (const juce::String&) override  { return nullptr; }

    void facetChosen (const juce::String& field, const juce::String& value) override
    {
        chosen.add (field + "=" + value);
        visibleWhenChosen.add (controller != nullptr && controller->isShowing() ? "shown" : "hidden");
    }

    void playlistChosen (int recordId, const juce::String& name) override  { chosen.add ("playlist " + juce::String (recordId) + " " + name); }

    juce::String getSearchText() override
    {
        if (beforeText)
            beforeText();
        return text;
    }

    // A fixed place, whatever the argument; the row order test compares the callout's position
    // with it.
    juce::Point<int> getPopupPosition (int) override  { return { 40, 60 }; }
    bool searchFieldHasFocus() override               { return true; }
    void focusSearchField() override {}
};

// Builds an answer in the form the controller reads. An empty argument leaves its whole branch
// out, so two empty ones give a bare root. Each facet field gets a single item named after it,
// such as "Library value".
juce::ValueTree suggestionsTree (const juce::StringArray& playlists, const juce::StringArray& facetFields)
{
    juce::ValueTree tree ("suggestions");
    if (! playlists.isEmpty())
    {
        juce::ValueTree list ("playlists");
        // Record ids count from 1 in list order, so the second playlist has id 2.
        int recid = 1;
        for (const auto& name : playlists)
            list.appendChild (juce::ValueTree ("item", { { "name", name }, { "recid", recid++ } }), nullptr);
        tree.appendChild (list, nullptr);
    }
    if (! facetFields.isEmpty())
    {
        juce::ValueTree facets ("facets");
        for (const auto& field : facetFields)
        {
            juce::ValueTree facet ("facet", { { "field", field } });
            facet.appendChild (juce::ValueTree ("item", { { "value", field + " value" } }), nullptr);
            facets.appendChild (facet, nullptr);
        }
        tree.appendChild (facets, nullptr);
    }
    return tree;
}

/** The list shown, one entry a row: "[header]" or the suggestion's text. */
juce::StringArray rowsOf (QLAutoSuggest& suggest)
{
    // Goes by visible rows, so the result shows the order on screen. A row of some other type adds
    // nothing.
    juce::StringArray rows;
    auto& tree = suggest.getTreeView();
    for (int i = 0; i < tree.getNumRowsInTree(); ++i)
    {
        auto* item = tree.getItemOnRow (i);
        if (auto* header = dynamic_cast<QLAutoSuggestTreeViewItemHeader*> (item))
            rows.add ("[" + header->getText() + "]");
        else if (auto* suggestion = dynamic_cast<QLAutoSuggestTreeViewItem*> (item))
            rows.add (suggestion->getRecord().getProperty ("id", {}).toString());
    }
    return rows;
}

struct AutoSuggestTest : public ::testing::Test
{
    RecordingDelegate delegate;
    // A pointer, so that the destructor can end the controller while the delegate it refers to is
    // still whole.
    std::unique_ptr<QLAutoSuggest> suggest;

    AutoSuggestTest()
    {
        suggest = std::make_unique<QLAutoSuggest> (delegate);
        delegate.controller = suggest.get();
    }

    ~AutoSuggestTest() override
    {
        {
            // A query still held at the gate would keep its thread blocked, for instance after a
            // failed assertion. It is let go before the controller is destroyed.
            std::lock_guard<std::mutex> guard (delegate.lock);
            delegate.released = true;
        }
        delegate.gate.notify_all();
        suggest = nullptr;
    }
};

TEST_F (AutoSuggestTest, ABurstOfKeystrokesRunsOneQueryEightHundredMillisecondsAfterTheLast)
{
    double lastKeystroke = 0;
    for (int i = 0; i < 5; ++i)
    {
        // The pauses add up to 4 x 200 = 800 ms. If a keystroke did not restart the delay, the
        // first request's query would come at about the last keystroke and fail the time check.
        if (i > 0)
            qltest::runMessageLoopFor (200);
        lastKeystroke = juce::Time::getMillisecondCounterHiRes();   // before: the delay starts inside the call
        suggest->requestSuggestions();
    }
    ASSERT_TRUE (qltest::waitUntil ([&] { return delegate.numQueries() == 1; }));
    EXPECT_GE (delegate.queries[0].atMs - lastKeystroke, QLAutoSuggest::delayMilliseconds - 25.0);   // timer jitter
    EXPECT_EQ (delegate.queries[0].text, "rain");
    qltest::runMessageLoopFor (300);   // no second query follows
    EXPECT_EQ (delegate.numQueries(), 1);
}

TEST_F (AutoSuggestTest, ADismissalAfterTheDelayBeforeTheQueryShowsNothing)
{
    delegate.answer = [] (const juce::String&) { return suggestionsTree ({ "Storms" }, {}); };
    // Dismisses from inside getSearchText, so the request is withdrawn at the last point before
    // the query would be queued.
    delegate.beforeText = [this] { suggest->dismiss(); };   // the delay has ended, the job is not queued yet
    suggest->requestSuggestions();
    // Waits for the request to end by itself; the further wait below then gives a query that
    // wrongly slipped through time to show up.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! suggest->isRequestPending(); }));
    qltest::runMessageLoopFor (1200);   // long enough for a query and its message
    EXPECT_EQ (delegate.numQueries(), 0);
    EXPECT_FALSE (suggest->isShowing());
}

TEST_F (AutoSuggestTest, ARequestDuringARunningQueryWaitsForItThenShowsItsOwnResult)
{
    delegate.answer = [] (const juce::String& text) { return suggestionsTree ({ "list for " + text }, {}); };
    // Set before the first request, while no query thread can be reading it.
    delegate.holdQueries = true;
    delegate.text = "first";
    suggest->requestSuggestions();
    // Only when the first query sits at the gate does the second request meet a running one.
    ASSERT_TRUE (qltest::waitUntil ([&] { std::lock_guard<std::mutex> g (delegate.lock); return delegate.queryStarted; }));

    // Let the query go a little later, from another thread: the request below waits for it.
    std::thread releaser ([&]
    {
        juce::Thread::sleep (300);
        std::lock_guard<std::mutex> guard (delegate.lock);
        // Turned off along with the release, so the second query passes straight through.
        delegate.holdQueries = false;
        delegate.released = true;
        delegate.gate.notify_all();
    });
    delegate.text = "second";
    // Blocks until the running query has finished. That is why the release has to come from
    // another thread: this one could not do it.
    suggest->requestSuggestions();
    // Returned only once the running query was let go: what it waited for, not how long, which
    // a busy machine can make either way.
    bool releasedBeforeReturning = false;
    {
        std::lock_guard<std::mutex> guard (delegate.lock);
        releasedBeforeReturning = delegate.released;
    }
    // Joined before the assertion below, which may leave the test early; destroying a joinable
    // std::thread ends the program.
    releaser.join();
    EXPECT_TRUE (releasedBeforeReturning);

    ASSERT_TRUE (qltest::waitUntil ([&] { return suggest->isShowing(); }));
    EXPECT_EQ (delegate.numQueries(), 2);
    // The first query did return a list, but its rows must not appear: the later request replaces
    // it.
    EXPECT_EQ (rowsOf (*suggest), juce::StringArray ({ "[Playlists]", "list for second" }));
}

TEST_F (AutoSuggestTest, PlaylistsComeFirstThenFacetsCategoryFirstThenByCharacterCodeWithoutPathname)
{
    delegate.answer = [] (const juce::String&)
    {
        return suggestionsTree ({ "Storms" }, { "Library", "a", "Category", "Pathname", "B", "Description" });
    };
    suggest->requestSuggestions();
    ASSERT_TRUE (qltest::waitUntil ([&] { return suggest->isShowing(); }));

    // After Category the order goes by character code: B is 66, D 68, L 76 and a 97, so the lower
    // case field comes last. Pathname is left out although it has an item.
    EXPECT_EQ (rowsOf (*suggest), juce::StringArray ({ "[Playlists]", "Storms",
                                                       "[Category]", "Category value", "[B]", "B value",
                                                       "[Description]", "Description value",
                                                       "[Library]", "Library value", "[a]", "a value" }));
    EXPECT_EQ (suggest->getCallout().getPosition(), juce::Point<int> (40, 60));
    EXPECT_EQ (suggest->getCallout().getWidth(), 250);
    EXPECT_EQ (suggest->getCallout().getHeight(), 300);
}

TEST_F (AutoSuggestTest, NothingButPathnameOrAnInvalidTreeLeavesThePopupHidden)
{
    // Three ways to have nothing to show: a lone field that is left out, an invalid tree, and a
    // valid root without children.
    for (auto answer : { suggestionsTree ({}, { "Pathname" }), juce::ValueTree(), juce::ValueTree ("suggestions") })
    {
        delegate.answer = [answer] (const juce::String&) { return answer; };
        // The count runs on through the loop, so each round waits for one more than it found.
        const auto before = delegate.numQueries();
        suggest->requestSuggestions();
        ASSERT_TRUE (qltest::waitUntil ([&] { return delegate.numQueries() == before + 1; }));
        ASSERT_TRUE (qltest::deliverPostedMessages());
        EXPECT_FALSE (suggest->isShowing());
    }
}

TEST_F (AutoSuggestTest, AChoiceHidesTheListThenCallsTheDelegateOnceAndHeadersAreNotChoosable)
{
    delegate.answer = [] (const juce::String&) { return suggestionsTree ({ "Storms" }, { "Category" }); };
    suggest->requestSuggestions();
    ASSERT_TRUE (qltest::waitUntil ([&] { return suggest->isShowing(); }));

    auto& tree = suggest->getTreeView();
    // The rows are [Playlists], Storms, [Category], Category value, so row 2 is a header and row 3
    // the facet's item.
    auto* header = tree.getItemOnRow (2);
    ASSERT_NE (dynamic_cast<QLAutoSuggestTreeViewItemHeader*> (header), nullptr);
    header->setSelected (true, true);
    EXPECT_FALSE (header->isSelected());

    auto* item = tree.getItemOnRow (3);
    item->setSelected (true, true);
    // Comes before the posted choice is delivered, so a second message would show up as a second
    // entry in chosen.
    item->setSelected (true, true);   // already selected: nothing again
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! delegate.chosen.isEmpty(); }));
    ASSERT_TRUE (qltest::deliverPostedMessages());
    EXPECT_EQ (delegate.chosen, juce::StringArray ("Category=Category value"));
    // The popup is already gone when the delegate hears of the choice.
    EXPECT_EQ (delegate.visibleWhenChosen, juce::StringArray ("hidden"));
    // The tree has let go of its rows by now, so the item pointers taken above are not to be used
    // any more.
    EXPECT_EQ (tree.getRootItem(), nullptr);
}

TEST_F (AutoSuggestTest, APlaylistChoiceGivesItsRecordIdAndName)
{
    delegate.answer = [] (const juce::String&) { return suggestionsTree ({ "Storms", "Winds" }, {}); };
    suggest->requestSuggestions();
    ASSERT_TRUE (qltest::waitUntil ([&] { return suggest->isShowing(); }));
    // Row 0 is the header and row 1 Storms, so row 2 is Winds with record id 2.
    suggest->getTreeView().getItemOnRow (2)->setSelected (true, true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! delegate.chosen.isEmpty(); }));
    EXPECT_EQ (delegate.chosen, juce::StringArray ("playlist 2 Winds"));
}

TEST (SuggestionPopup, TheCalloutsBodyTipAndTreeFollowItsSize)
{
    SuggestCallout callout;
    juce::TreeView tree;
    tree.setComponentID ("sg");
    callout.addAndMakeVisible (tree);
    // The tree gets no bounds of its own in this test; sizing the callout places it.
    callout.setSize (250, 300);

    // The body lies 10 inside each edge, 250 - 20 by 300 - 20, and the tree another 5 inside that.
    EXPECT_EQ (SuggestCallout::bodyFor (callout.getLocalBounds().toFloat()), juce::Rectangle<float> (10, 10, 230, 280));
    EXPECT_EQ (SuggestCallout::tipFor (callout.getLocalBounds().toFloat()), juce::Point<float> (125, 0));
    EXPECT_EQ (tree.getBounds(), juce::Rectangle<int> (15, 15, 220, 270));
    EXPECT_TRUE (callout.getOutline().contains (125.0f, 150.0f));
    // The point lies in the margin around the body and far from the tip at the top centre.
    EXPECT_FALSE (callout.getOutline().contains (2.0f, 2.0f));

    juce::Image image (juce::Image::ARGB, 250, 300, true);
    juce::Graphics g (image);
    // Painting is what renders the shadow image; a change of size drops it again.
    callout.paintEntireComponent (g, false);
    EXPECT_FALSE (callout.getShadowImage().isNull());
    callout.setSize (200, 200);
    EXPECT_TRUE (callout.getShadowImage().isNull());   // rendered again on the next paint
    // Half of 251 is 125.5; the tip is put on the whole pixel below.
    EXPECT_EQ (SuggestCallout::tipFor ({ 0, 0, 251, 10 }), juce::Point<float> (125, 0));
}

TEST (SuggestionPopup, RowsPaintInTheirColoursAndChoicesCarryTheirRecords)
{
    EXPECT_EQ (QLAutoSuggestTreeViewItemHeader::headerColour, 0xff2962ffu);
    EXPECT_EQ (AutoSuggestItem::hoverColour, 0xff64b5f6u);

    QLAutoSuggestTreeViewItemHeader header ("Category");
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (image);
        header.paintItem (g, 100, 20);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff2962ffu);

    // No delete is needed: the object is reference counted and the var takes it over. The var
    // below is a temporary, so the raw pointer is not used after that statement.
    auto* facet = new juce::DynamicObject();
    facet->setProperty ("id", "Rain");
    facet->setProperty ("type", "facet");
    facet->setProperty ("field", "Category");
    const auto facetMessage = QLAutoSuggestTreeViewItem::chosenMessageFor (juce::var (facet));
    EXPECT_EQ (facetMessage.getProperty ("facet", {}).toString(), "Category");
    EXPECT_EQ (facetMessage.getProperty ("value", {}).toString(), "Rain");

    auto* playlist = new juce::DynamicObject();
    playlist->setProperty ("id", "Storms");
    playlist->setProperty ("type", "playlist");
    playlist->setProperty ("recid", 7);
    // Kept as a named var because object vars compare by identity: the message must carry this
    // very record, not a copy with the same properties.
    const juce::var playlistRecord (playlist);
    const auto playlistMessage = QLAutoSuggestTreeViewItem::chosenMessageFor (playlistRecord);
    EXPECT_EQ (playlistMessage.getProperty ("playlist", {}), playlistRecord);
    EXPECT_EQ (playlistMessage.getProperty ("value", {}).toString(), "Storms");

}
}
