/*
 * Builds the application's main content component on a fixture of preference trees, callback hooks
 * and a recording player, and checks its construction, layout, panels, audition strip and
 * teardown. A test puts its input into the trees or hooks first, because construction reads them,
 * and then calls make(). After that it drives the real widgets and reads back layout nodes, stored
 * properties or what the player recorded. The fixture owns the content, so setting its content
 * member to null runs the teardown while the trees live on for a second make(). Metadata links are
 * checked without the fixture, through a static function and a recording launcher.
 */
#include "ContentTestSupport.h"

#include "app/window/TopToolbarComponent.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/controller/QLVSTHQController.h"
#include "search/filters/AmalgamFilterHolder.h"
#include "search/browser/AlbumViewModel.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLPlaylistComponent.h"
#include "widgets/posters/QLPosterViewComponent.h"
#include "waveform/area/QLOverviewArea.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/buttons/QLRecallButtons.h"
#include "widgets/components/popouts/QLMetadataPopoutWindow.h"
#include "widgets/components/controls/QLPitchSlider.h"

#include <boost/make_shared.hpp>

#include <initializer_list>
#include <map>
#include <vector>

namespace
{
using qltest::ContentFixture;

// Returning the whole list lets one comparison cover the number, the spelling and the order of the
// tabs.
juce::StringArray contentTabNames (juce::TabbedComponent& tabs)
{
    return tabs.getTabNames();
}

//==============================================================================
using TrellisContentConstruction = ContentFixture;

TEST_F (TrellisContentConstruction, StartsWithNoRecordsTheControllersModelAndAHiddenBubble)
{
    // A leftover count of 42 is planted so that the zero read below can only come from
    // construction; without it an unset property would also convert to 0.
    app().temp.setProperty ("dbrecordcount", 42, nullptr);
    auto& content = make();

    EXPECT_EQ ((int) app().temp["dbrecordcount"], 0);
    EXPECT_EQ (prepared, 1);
    ASSERT_NE (model, nullptr);
    // Compares pointers: the results table has to use the very model the fixture holds, not an
    // equal one of its own.
    EXPECT_EQ (content.getResultsTable()->getModel(), model.get());
    ASSERT_NE (content.getBubbleMessage(), nullptr);
    // The bubble is already a child of the content but hidden, so showing it later needs no
    // further adding.
    EXPECT_EQ (content.getBubbleMessage()->getParentComponent(), &content);
    EXPECT_FALSE (content.getBubbleMessage()->isVisible());
    EXPECT_EQ (content.getRecordLabel()->getText(), "Found:0");
    EXPECT_EQ (content.getScreensetLabel()->getText(), "Screenset:");
    EXPECT_EQ (content.getCountLabel()->getText(), "Selected:0");
}

TEST_F (TrellisContentConstruction, SideTabsHoldTheirPagesInOrderWithTheMetadataTabCurrent)
{
    auto& content = make();
    auto& left = *content.getLeftTabs();

    // The order matters beyond looks, since other tests here fetch pages by index: Playlists is
    // page 2 on this side, and Artwork is page 2 among the browser tabs.
    EXPECT_EQ (contentTabNames (left), juce::StringArray ({ "Linked Filter", "Saved Searches", "Playlists" }));
    EXPECT_EQ (left.getOrientation(), juce::TabbedButtonBar::TabsAtBottom);
    EXPECT_EQ (left.getTabBarDepth(), 22);

    auto& browser = *content.getBrowserTabs();
    EXPECT_EQ (contentTabNames (browser), juce::StringArray ({ "Metadata", "Summary", "Artwork", "Spotting", "Transfer History" }));
    EXPECT_EQ (browser.getCurrentTabIndex(), 0);
    // The default black metadata background, made contrasting: white at 0.2 over black.
    EXPECT_EQ (browser.getTabBackgroundColour (4), juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.2f)));
}

TEST_F (TrellisContentConstruction, WithoutASavedSearchesTreeTheirTabIsLeftOut)
{
    // Has to be cleared before make(), as the tabs are put together during construction. The tab
    // is dropped rather than left empty, which moves Playlists from index 2 to index 1.
    savedSearches = {};
    auto& content = make();
    EXPECT_EQ (contentTabNames (*content.getLeftTabs()), juce::StringArray ({ "Linked Filter", "Playlists" }));
}

TEST_F (TrellisContentConstruction, ConnectsToTheDaemonOnceAfterOneAndAHalfSecondsOnlyWhenAsked)
{
    // A void useDaemon stands for a preference that was never set, which has to behave like false
    // and not like true.
    struct Case { juce::var useDaemon; bool connects; };
    const Case cases[] = { { true, true }, { false, false }, { juce::var(), false } };

    for (const auto& c : cases)
    {
        // All three cases run in one fixture, so the count of the previous case would otherwise
        // carry over.
        daemonConnections = 0;
        if (c.useDaemon.isVoid())
            app().v5Prefs.removeProperty ("useDaemon", nullptr);
        else
            app().v5Prefs.setProperty ("useDaemon", c.useDaemon, nullptr);

        // A busy machine runs the loop late, never the connection early: before the delay is
        // checked only while the time measured is well short of it.
        const auto made = juce::Time::getMillisecondCounterHiRes();
        // The clock was read before this call, so the measured time includes construction and can
        // only overstate the delay, never understate it.
        auto& content = make();
        // The pending flag is checked at once, before any message loop runs, so it shows the
        // decision taken in construction and not the later connection.
        EXPECT_EQ (content.isDaemonConnectionPending(), c.connects) << c.useDaemon.toString();
        pump (1000);
        if (juce::Time::getMillisecondCounterHiRes() - made < 1300.0)
            EXPECT_EQ (daemonConnections, 0);

        if (c.connects)
        {
            // Waits for the count instead of sleeping for a fixed time, so a slow machine only
            // makes the test longer. The assertion stops the test here, because the timing check
            // below means nothing without a connection.
            ASSERT_TRUE (qltest::waitUntil ([this] { return daemonConnections > 0; })) << c.useDaemon.toString();
            // The limit is 1400 and not 1500 ms, leaving 100 ms for the difference between the
            // timer's clock and this one.
            EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - made, 1400.0) << "connected before the delay";
        }
        // Without a connection nothing has been waited for yet, so 1000 + 800 = 1800 ms are needed
        // to get beyond the 1500 ms delay. With one, the delay is already over and 300 ms are
        // enough to catch a second attempt.
        pump (c.connects ? 300 : 800);   // past the delay: shows that no (further) connection comes
        EXPECT_EQ (daemonConnections, c.connects ? 1 : 0) << c.useDaemon.toString();
        // The local reference hides the fixture's member of the same name, hence this->.
        // Destroying the content here keeps its timer out of the next case.
        this->content = nullptr;
    }
}

TEST_F (TrellisContentConstruction, MissingChildTreesAreMadeAndAnUnreadableSpottingStateIsIgnored)
{
    // The three children are removed before make(), so that finding them valid afterwards proves
    // that construction created them.
    app().v5Prefs.removeChild (app().v5Prefs.getChildWithName ("mini"), nullptr);
    app().extraPrefs.removeChild (app().extraPrefs.getChildWithName ("ovPrefs"), nullptr);
    app().temp.removeChild (app().temp.getChildWithName ("ovcallbacks"), nullptr);
    // The text breaks off inside an attribute, so it cannot be parsed as XML. Construction has to
    // get past it and still add the Spotting tab.
    app().v5Prefs.setProperty ("spottingState", "<OPEN id=", nullptr);

    auto& content = make();

    EXPECT_TRUE (app().v5Prefs.getChildWithName ("mini").isValid());
    EXPECT_TRUE (app().extraPrefs.getChildWithName ("ovPrefs").isValid());
    EXPECT_TRUE (app().temp.getChildWithName ("ovcallbacks").isValid());
    EXPECT_EQ (contentTabNames (*content.getBrowserTabs())[3], "Spotting");
    // Without "ovPrefs" entries the artwork shows and the timeline and track labels do not.
    EXPECT_TRUE (content.getOverviewArea()->isArtworkVisible());
    EXPECT_FALSE (content.getOverviewArea()->isTimelineVisible());
    EXPECT_FALSE (content.getOverviewArea()->areTrackLabelsVisible());
}

TEST_F (TrellisContentConstruction, AColourChangedAfterConstructionReachesTheContent)
{
    auto& content = make();
    // The property is written after make(), so a colour that was read just once during
    // construction would fail here.
    app().colours.setProperty ("waveColor", "ff112233", nullptr);
    EXPECT_EQ (content.getOverviewArea()->getWaveColour(), juce::Colour (0xff112233));
}

//==============================================================================
using TrellisContentOverviewCallbacks = ContentFixture;

TEST_F (TrellisContentOverviewCallbacks, HoldTheEightFunctionsInOrder)
{
    // The returned reference is not needed, since the fixture keeps the content alive and the
    // functions are looked up through the temp tree.
    make();
    const auto callbacks = app().temp.getChildWithName ("ovcallbacks");

    juce::StringArray names;
    for (int i = 0; i < callbacks.getNumProperties(); ++i)
        names.add (callbacks.getPropertyName (i).toString());

    // A value tree keeps its properties in the order in which they were first set, so this list
    // also fixes the order of registration.
    EXPECT_EQ (names, juce::StringArray ({ "skipPrevious", "skipNext", "captureRegion", "rebuildWaveform", "player_stop",
                                           "player_getmatrix", "player_getpitch", "transfer_url" }));
    // A name alone is not enough: each property has to hold a callable function, since a plain
    // value under the same name would pass the check above.
    for (int i = 0; i < callbacks.getNumProperties(); ++i)
        EXPECT_TRUE (callbacks.getProperty (callbacks.getPropertyName (i)).isMethod());
}

TEST_F (TrellisContentOverviewCallbacks, ReachThePlayerAndGoWithTheContent)
{
    auto& content = make();
    auto& overview = *content.getOverviewArea();

    content.getPitchSlider()->setValue (0.5);
    // The value travels from the slider to the player and back out through the registered
    // function, so one check covers both directions.
    EXPECT_DOUBLE_EQ ((double) overview.callCallback ("player_getpitch"), 0.5);
    // A double-click (or alt-click) puts the pitch back to 1.
    content.getPitchSlider()->setValue (content.getPitchSlider()->getDoubleClickReturnValue());
    EXPECT_DOUBLE_EQ ((double) overview.callCallback ("player_getpitch"), 1.0);
    EXPECT_EQ (overview.callCallback ("player_getmatrix").toString(), "<matrix/>");
    overview.callCallback ("player_stop");
    EXPECT_EQ (player.stops, 1);
    EXPECT_TRUE (overview.callCallback ("rebuildWaveform").isVoid());
    // transfer_url takes exactly one path; with none it logs, reads nothing and answers void.
    {
        // The inner scope ends the capture straight after the call that is expected to assert, so
        // that later log output is not swallowed.
        qltest::LogCapture log;
        EXPECT_TRUE (overview.callCallback ("transfer_url", {}).isVoid());
        EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
    }
    TrellisContentHooks::get().auditionSource = [] (const juce::String& path) { return "http://host/" + path; };
    EXPECT_EQ (overview.callCallback ("transfer_url", { "a.wav" }).toString(), "http://host/a.wav");
    for (auto* command : { "skipPrevious", "skipNext", "captureRegion" })
        EXPECT_TRUE (overview.callCallback (command).isVoid()) << command;

    // Someone kept a function; the temp tree outlives the content.
    const auto kept = app().temp.getChildWithName ("ovcallbacks")["player_getpitch"];
    // Gives the slider a value that differs from the earlier 1.0 and 0.5. If the kept function
    // still reached the player it would answer with a number instead of void.
    content.getPitchSlider()->setValue (0.25);
    this->content = nullptr;

    const auto callbacks = app().temp.getChildWithName ("ovcallbacks");
    // Teardown empties the tree node but does not remove it, so code that holds the node finds no
    // functions there.
    EXPECT_EQ (callbacks.getNumProperties(), 0);
    ASSERT_TRUE (kept.isMethod());
    // The copy still holds its function object, and calling it now must not touch the destroyed
    // content. A void answer shows that it notices the content has gone.
    EXPECT_TRUE (kept.getNativeFunction() (juce::var::NativeFunctionArgs (juce::var(), nullptr, 0)).isVoid());
}

//==============================================================================
using TrellisContentLayout = ContentFixture;

TEST_F (TrellisContentLayout, RowsHaveTheirFixedHeights)
{
    auto& content = make();
    const auto& nodes = content.getLayoutNodes();

    EXPECT_EQ (nodes.toolbar->getLayoutHeight(), 55.0f);
    EXPECT_EQ (nodes.toolbar->getLayoutTop(), 4.0f);
    // The toolbar component has to match its node: full width of 1500, 4 down and 55 high. This
    // ties the calculated layout to what is really placed on screen.
    EXPECT_EQ (content.getTopToolbar()->getBounds(), juce::Rectangle<int> (0, 4, 1500, 55));
    EXPECT_EQ (nodes.auditionRow->getLayoutHeight(), 30.0f);
    EXPECT_EQ (nodes.transferRow->getLayoutHeight(), 24.0f);
    EXPECT_EQ (nodes.bottomRow->getLayoutHeight(), 18.0f);
    EXPECT_EQ (nodes.root->getLayoutHeight(), 1000.0f);
}

TEST_F (TrellisContentLayout, OnlyASensibleStoredWaveHeightSplitsTheHeight)
{
    // The last two fields are the expected shares of the height, which add up to 1 in every case.
    struct Case { double stored; float overview, main; };
    // Only 0.3 is used as stored and leaves 0.7 for the main area. A full share of 1.0, values
    // outside the range and zero all end as 0 for the overview and 1 for the main area.
    const Case cases[] = { { 0.3, 0.3f, 0.7f }, { 1.0, 0.0f, 1.0f }, { 1.5, 0.0f, 1.0f }, { -0.2, 0.0f, 1.0f }, { 0.0, 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        app().v5Prefs.setProperty ("interfaceWaveHeight", c.stored, nullptr);
        auto& content = make();
        EXPECT_FLOAT_EQ (content.getOverviewFraction(), c.overview) << c.stored;
        EXPECT_FLOAT_EQ (content.getLayoutNodes().mainArea->getFlexGrow(), c.main) << c.stored;
        this->content = nullptr;
    }
}

TEST_F (TrellisContentLayout, TheReWireSlotStaysEmptyWithoutItsPicture)
{
    {
        auto& content = make();
        const auto* slot = content.getLayoutNodes().bottomRow->getChild (0);
        // The slot keeps its 75 pixels without a component in it, so the rest of the bottom row
        // does not shift when the picture is absent.
        EXPECT_EQ (slot->getLayoutWidth(), 75.0f);
        EXPECT_EQ (slot->getContext(), nullptr);
        EXPECT_EQ (content.getRewireButton()->getParentComponent(), nullptr);
        this->content = nullptr;
    }

    auto customization = QLCustomization::getInstance();
    juce::Path rewire;
    rewire.addRectangle (0.0f, 0.0f, 40.0f, 10.0f);
    // The path is registered between two constructions, because the content decides while it is
    // being built whether the button goes into its slot.
    customization->addPath ("rewire", rewire);

    auto& content = make();
    EXPECT_EQ (content.getRewireButton()->getParentComponent(), &content);
    EXPECT_TRUE (content.getRewireButton()->isVisible());
    EXPECT_EQ (content.getRewireButton()->getWidth(), 75);
}

TEST_F (TrellisContentLayout, NarrowingShrinksOnlyTheSliderTheFillersLoopAndSumToMono)
{
    auto& content = make (1500, 1000);
    auto* row = content.getLayoutNodes().auditionInner;

    // Reads the live nodes at each call, so calling it before and after the resize gives two
    // independent snapshots.
    auto widths = [row]
    {
        std::vector<float> result;
        for (int i = 0; i < row->getChildCount(); ++i)
            result.push_back (row->getChild (i)->getLayoutWidth());
        return result;
    };

    const auto wide = widths();
    const auto wideRow = row->getLayoutWidth();
    content.setSize (1000, 1000);
    content.resized();
    const auto narrow = widths();

    // Children in tree order: speaker, volume, speaker, filler, keyboard, pitch, toggle, filler,
    // REC, Loop, Sum to Mono, four labels.
    const std::set<int> shrinking { 1, 3, 7, 9, 10 };
    for (int i = 0; i < (int) wide.size(); ++i)
    {
        // Equality is allowed here because a filler need not have any width to give up. The strict
        // checks after the loop name the three controls that really must get narrower.
        if (shrinking.count (i) != 0)
            EXPECT_LE (narrow[(size_t) i], wide[(size_t) i]) << i;
        else
            EXPECT_EQ (narrow[(size_t) i], wide[(size_t) i]) << i;
    }
    EXPECT_LT (narrow[1], wide[1]);
    EXPECT_LT (narrow[9], wide[9]);
    EXPECT_LT (narrow[10], wide[10]);
    EXPECT_LT (row->getLayoutWidth(), wideRow);
}

// In the smallest window the slider, "Loop" and "Sum to Mono" give up their minimums, so that the
// fixed-width read-outs at the row's end stay inside it; wherever the minimums fit, nothing moves.
TEST_F (TrellisContentLayout, TheSmallestWindowKeepsTheTimeAndDurationReadOutsInsideIt)
{
    auto& content = make (1500, 1000);
    const auto& nodes = content.getLayoutNodes();
    auto boundsOf = [&content]
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : content.getChildren())
            bounds.push_back (child->getBounds());
        return bounds;
    };
    // Finds a label by its component name, as the read-outs are reached here through the content's
    // children. Renaming a label makes this return null, which the caller asserts against before
    // using it.
    auto readOut = [&content] (const juce::String& name) -> juce::Component*
    {
        for (auto* child : content.getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    };

    // Bounds recorded at the roomy widths before any tight one is tried. The last loop compares
    // against them, so a minimum that was given up and not restored shows as a difference.
    std::map<int, std::vector<juce::Rectangle<int>>> roomy;
    for (int width : { 1500, 1000, 950 })
    {
        content.setSize (width, 1000);
        roomy[width] = boundsOf();
        // The three normal minimums, 150 + 60 + 100 = 310 pixels, are the reserve that the tight
        // widths below may draw on.
        EXPECT_EQ (nodes.auditionVolume->getMinWidth(), 150.0f) << width;
        EXPECT_EQ (nodes.auditionLoop->getMinWidth(), 60.0f) << width;
        EXPECT_EQ (nodes.auditionMono->getMinWidth(), 100.0f) << width;
    }

    for (int width : { 700, 800 })
    {
        content.setSize (width, 382);
        // The fixed widths add up to 60 + 70 + 80 + 70 = 280 pixels at the end of the row; this is
        // the part that has to stay inside the window.
        for (const auto& [name, fixed] : { std::pair<const char*, int> { "timeTextLabel", 60 }, { "playPosition", 70 },
                                           { "durationTextLabel", 80 }, { "durationLabel", 70 } })
        {
            auto* label = readOut (name);
            ASSERT_NE (label, nullptr) << name;
            EXPECT_EQ (label->getWidth(), fixed) << name << " at " << width;
            EXPECT_TRUE (content.getLocalBounds().contains (label->getBounds())) << name << " at " << width << ": " << label->getBounds().toString();
        }
        EXPECT_EQ (content.getPitchSlider()->getWidth(), 200) << "the pitch slider keeps its width";
        // Below 150 the slider has given up its minimum, yet it must not vanish, so its width has
        // to stay above zero.
        EXPECT_LT (content.getVolumeSlider()->getWidth(), 150);
        EXPECT_GT (content.getVolumeSlider()->getWidth(), 0);
    }

    for (int width : { 950, 1000, 1500 })
    {
        content.setSize (width, 1000);
        EXPECT_EQ (boundsOf(), roomy[width]) << width;
    }
}

//==============================================================================
using TrellisContentPanels = ContentFixture;

TEST_F (TrellisContentPanels, AFirstStartShowsBothPanels)
{
    auto& content = make();
    settle();
    const auto& nodes = content.getLayoutNodes();

    // The three shares add up to one: 0.1 on the left, 0.25 on the right and 0.65 for the centre.
    EXPECT_FLOAT_EQ (content.getLeftPanelFraction(), 0.1f);
    EXPECT_EQ (nodes.leftPanel->getMinWidth(), 185.0f);
    EXPECT_EQ (nodes.leftBar->getWidth(), 8.0f);
    EXPECT_FLOAT_EQ (content.getRightPanelFraction(), 0.25f);
    EXPECT_FLOAT_EQ (nodes.centre->getFlexGrow(), 0.65f);
    EXPECT_FALSE (content.isLeftPanelCollapsed());
    EXPECT_FALSE (content.isRightPanelCollapsed());
    // A tenth of 1500 pixels is only 150, so at this size the minimum of 185 decides the width and
    // not the share.
    EXPECT_TRUE (content.getLeftTabs()->getWidth() >= 185);
}

TEST_F (TrellisContentPanels, InTheSmallestWindowThePanelsKeepTheirMinimumsInsideItAndLargerOnesKeepTheirLayout)
{
    auto& content = make();
    settle();
    auto boundsOf = [&content]
    {
        // The order of this list gives the indices used below: 0 left tabs, 1 results table, 2
        // browser tabs, 3 recall buttons, 4 count label, 5 overview.
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* part : std::initializer_list<juce::Component*> { content.getLeftTabs(), content.getResultsTable(), content.getBrowserTabs(),
                                                                   content.getRecallButtons(), content.getCountLabel(), content.getOverviewArea() })
            bounds.push_back (part->getBounds());
        return bounds;
    };
    const auto roomy = boundsOf();

    // The smallest main window less its menu bar, and a width between it and the minimums' sum.
    for (const auto& size : { juce::Point<int> (700, 382), juce::Point<int> (900, 600) })
    {
        // The minimums 185 + 600 + 125 already make 910 pixels without the bars, so neither 700
        // nor 900 can hold them all. The side panels keep theirs and the centre has to give way.
        content.setSize (size.x, size.y);
        const auto tight = boundsOf();
        for (const auto& part : tight)
            EXPECT_TRUE (content.getLocalBounds().contains (part)) << part.toString() << " at " << size.toString();

        EXPECT_EQ (tight[0].getWidth(), 185) << "the left panel at its minimum";
        EXPECT_GE (tight[2].getWidth(), 125) << "the right panel at least at its minimum";
        EXPECT_LE (tight[3].getRight(), tight[2].getX()) << "the label row stays inside the results column";
        EXPECT_LE (tight[4].getRight(), tight[2].getX());
        EXPECT_GE (tight[5].getHeight(), 60) << "the overview keeps its minimum";
    }

    content.setSize (1500, 1000);
    // Back at the first size every part has to be exactly where it was. The two minimums checked
    // next have to be at their normal values again too.
    EXPECT_EQ (boundsOf(), roomy);
    EXPECT_EQ (content.getLayoutNodes().centre->getMinWidth(), 600.0f);
    EXPECT_EQ (content.getLayoutNodes().mainArea->getMinHeight(), 210.0f);
}

TEST_F (TrellisContentPanels, AReopenedLeftPanelUsesTheShareItHadWhenCollapsed)
{
    auto& content = make();
    settle();
    auto* left = content.getLayoutNodes().leftPanel;

    // The share is set on the node alone and not in the preferences, so collapsing has to pick up
    // the live value. With the initial 0.1 still in use, the last check would fail.
    left->setFlexGrow (0.2f);   // what a drag of the bar leaves
    // A button that is off means a collapsed panel. The synchronous notification runs the handler
    // before this call returns, so the checks need no message loop.
    content.getLeftPanelButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (content.isLeftPanelCollapsed());
    EXPECT_EQ (left->getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (content.getLeftPanelFraction(), 0.0f);
    EXPECT_TRUE ((bool) app().v5Prefs["leftPanelCollapsed"]);

    content.getLeftPanelButton()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (content.getLeftPanelFraction(), 0.2f);
}

TEST_F (TrellisContentPanels, CollapsingTheRightPanelGivesItsShareToTheCentre)
{
    auto& content = make();
    settle();

    content.getRightPanelButton()->setToggleState (false, juce::sendNotificationSync);
    // The centre's 0.65 takes over the right panel's 0.25, which makes 0.9; the left panel's 0.1
    // is not touched.
    EXPECT_FLOAT_EQ (content.getLayoutNodes().centre->getFlexGrow(), 0.9f);
    // The preference keeps the open share while the panel is collapsed. Closing the content in
    // that state is different and stores 0, as the next test expects.
    EXPECT_FLOAT_EQ ((float) (double) app().v5Prefs["interfaceRightPanel"], 0.25f);
    EXPECT_TRUE (content.isRightPanelCollapsed());
}

TEST_F (TrellisContentPanels, ClosingStoresThePanelStateThatTheNextStartRestores)
{
    // Stored before the first make() so that it can be checked for a full round trip: read at
    // construction, then written back unchanged at close.
    app().v5Prefs.setProperty ("interfaceWaveHeight", 0.3, nullptr);
    {
        auto& content = make();
        settle();
        content.getLeftPanelButton()->setToggleState (false, juce::sendNotificationSync);
        content.getRightPanelButton()->setToggleState (false, juce::sendNotificationSync);
        this->content = nullptr;
    }

    EXPECT_TRUE ((bool) app().v5Prefs["leftPanelCollapsed"]);
    EXPECT_TRUE ((bool) app().v5Prefs["rightPanelCollapsed"]);
    EXPECT_FLOAT_EQ ((float) (double) app().v5Prefs["interfaceLeftPanel"], 0.0f);
    EXPECT_FLOAT_EQ ((float) (double) app().v5Prefs["interfaceRightPanel"], 0.0f);
    EXPECT_FLOAT_EQ ((float) (double) app().v5Prefs["interfaceWaveHeight"], 0.3f);
    // Counts the controllers deleted so far: exactly one after a single content has gone, so it is
    // neither leaked nor deleted twice.
    EXPECT_EQ (controllerDeletions, 1);

    // The application and its preferences outlived the first content, so this second one starts
    // from what the teardown stored.
    auto& content = make();
    settle();
    EXPECT_TRUE (content.isLeftPanelCollapsed());
    EXPECT_TRUE (content.isRightPanelCollapsed());
}

TEST_F (TrellisContentPanels, TheMetadataViewComesBackAsTheCurrentFirstTab)
{
    auto& content = make();
    content.addToDesktop (0);
    auto& tabs = *content.getBrowserTabs();

    content.toggleMetadataPopout();
    ASSERT_NE (content.getMetadataPopout(), nullptr);
    // While the metadata view is in its popout its tab is gone, not just empty, so every other tab
    // moves down by one index.
    EXPECT_EQ (tabs.getTabNames()[0], "Summary");

    content.toggleMetadataPopout();
    EXPECT_EQ (content.getMetadataPopout(), nullptr);
    EXPECT_EQ (tabs.getTabNames()[0], "Metadata");
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    // Five tabs again shows that the view went back as one tab, with no duplicate and no other tab
    // lost.
    EXPECT_EQ (tabs.getNumTabs(), 5);
}

TEST_F (TrellisContentPanels, TheColumnBrowserTakesTwoHundredPixelsWhenShown)
{
    auto& content = make();
    content.setFilterBrowserVisible (1);
    EXPECT_TRUE (content.isFilterBrowserShown());
    EXPECT_EQ (content.getLayoutNodes().filterBrowser->getLayoutHeight(), 200.0f);
    content.setFilterBrowserVisible (0);
    EXPECT_FALSE (content.isFilterBrowserShown());
    // Hiding takes the node's height to 0, so the rows below get the 200 pixels back.
    EXPECT_EQ (content.getLayoutNodes().filterBrowser->getLayoutHeight(), 0.0f);
}

TEST_F (TrellisContentPanels, TheRackStateIsWrittenAtCloseOnlyWhenTheQuitPathKeptTheRack)
{
    const auto file = app().getSupportFolder().getChildFile ("lastdspstate.plist");
    // The player hands out this array as its rack state, and its text is what the file is searched
    // for after the close.
    player.rackState = boost::make_shared<QLCFArray> (juce::StringArray ({ "slot one" }));

    make();
    this->content = nullptr;
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("slot one"));

    // Marker text that a write at close would replace, so reading it back unchanged proves that
    // nothing was written.
    file.replaceWithText ("kept");
    // Releasing the rack before the content goes is what suppresses the write; the rack state
    // itself is still the filled one.
    make().releaseRack();
    this->content = nullptr;
    EXPECT_EQ (file.loadFileAsString(), "kept");

    // An empty rack leaves no file behind.
    player.rackState = boost::make_shared<QLCFArray>();
    make();
    this->content = nullptr;
    // The marker file was still there before this close, so the check proves a deletion and not
    // just a skipped write.
    EXPECT_FALSE (file.exists());

    // Once the content is gone its player is out of the rack controller's reach.
    auto rack = QLVSTHQController::getInstanceIfCreated();
    // Both outcomes are fine: no controller was ever created, or it exists and its function that
    // leads back to the player has been cleared.
    EXPECT_TRUE (rack == nullptr || ! rack->getSlotState);
}

TEST_F (TrellisContentPanels, SavedFacetFieldsAreKeptInSavedOrderAsFarAsTheDatabaseHasThem)
{
    auto saved = app().v5Prefs.getOrCreateChildWithName ("leftpanelSavedState", nullptr);
    juce::ValueTree panel ("panel");
    // The saved names differ from the database's field list on purpose: Missing is not in it, and
    // Library comes before Category here but after it there.
    for (auto* name : { "Library", "Missing", "Category" })
        panel.appendChild (juce::ValueTree ("item", { { "name", name } }), nullptr);
    saved.appendChild (panel, nullptr);
    app().temp.setProperty ("fieldList", juce::Array<juce::var> { "Category", "Description", "Library", "Category" }, nullptr);

    auto& content = make();
    content.restoreSavedFacetFields();
    // The saved order leads, and each saved name brings every match. Library comes first, Missing
    // drops out, Category appears twice because the field list holds it twice, and the unsaved
    // Description stays away.
    EXPECT_EQ (content.getSavedFacetFields(), juce::StringArray ({ "Library", "Category", "Category" }));

    // A string in place of an array has to count as no fields at all, so none of the saved names
    // may come through.
    app().temp.setProperty ("fieldList", "not a list", nullptr);
    auto& again = make();
    again.restoreSavedFacetFields();
    EXPECT_TRUE (again.getSavedFacetFields().isEmpty());
}

TEST_F (TrellisContentPanels, APosterWithArtworkAndAPlaylistBecomeFilters)
{
    auto& content = make();
    auto& filters = *content.getFilterHolder();
    auto* posters = dynamic_cast<QLPosterViewComponent*> (content.getBrowserTabs()->getTabContentComponent (2));
    ASSERT_NE (posters, nullptr);

    // Row -1 means that nothing is selected, and it must not reach the list of keys.
    posters->itemSelected (-1);
    EXPECT_EQ (filters.getFilters().size(), 0);

    // The model's second item has no artwork key.
    auto* model = dynamic_cast<AlbumViewModel*> (posters->getModel());
    ASSERT_NE (model, nullptr);
    model->setArtworkKeys (boost::make_shared<const juce::StringArray> (juce::StringArray { "abc123", "" }));
    posters->itemSelected (1);
    EXPECT_EQ (filters.getFilters().size(), 0);
    posters->itemSelected (0);
    ASSERT_EQ (filters.getFilters().size(), 1);
    EXPECT_EQ (filters.getFilters()[0]["artwork"].toString(), "abc123");

    auto* playlists = dynamic_cast<QLPlaylistComponent*> (content.getLeftTabs()->getTabContentComponent (2));
    ASSERT_NE (playlists, nullptr);
    playlists->playlistSelected (juce::ValueTree ("playlist", { { "recid", 7 }, { "name", "Doors" } }));
    // The count is still one: the playlist filter took the place of the artwork filter instead of
    // joining it.
    ASSERT_EQ (filters.getFilters().size(), 1);
    EXPECT_EQ ((int) filters.getFilters()[0]["listleg"]["recid"], 7);
    EXPECT_EQ (filters.getFilters()[0]["listleg"]["name"].toString(), "Doors");
    EXPECT_TRUE (content.hasPlaylistFilter());
}

//==============================================================================
using TrellisContentAuditionStrip = ContentFixture;

TEST_F (TrellisContentAuditionStrip, TheSlidersFollowTheirValuesWithinTheirRanges)
{
    juce::Array<float> volumes;
    // Installed before make(), because the first volume is already sent during construction and
    // would be missed otherwise.
    TrellisContentHooks::get().setAuditionVolume = [&volumes] (float volume) { volumes.add (volume); };
    app().valuePrefs.setProperty ("auditionVolume", 0.5, nullptr);
    auto& content = make();
    // The player starts at the slider's volume.
    EXPECT_EQ (volumes, juce::Array<float> ({ 0.5f }));

    app().valuePrefs.setProperty ("auditionVolume", 0.25, nullptr);
    EXPECT_DOUBLE_EQ (content.getVolumeSlider()->getValue(), 0.25);
    // A move of the slider itself goes to the player.
    content.getVolumeSlider()->setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (volumes.getLast(), 0.75f);
    EXPECT_DOUBLE_EQ ((double) app().valuePrefs["auditionVolume"], 0.75);
    EXPECT_DOUBLE_EQ (content.getVolumeSlider()->getDoubleClickReturnValue(), 1.0);

    auto& pitch = *content.getPitchSlider();
    pitch.setValue (5.0);
    // Values outside the range are clamped, not refused: 5.0 becomes 2.0, and the 0.0 below
    // becomes 0.001, so the pitch never gets to zero.
    EXPECT_DOUBLE_EQ (pitch.getValue(), 2.0);
    pitch.setValue (0.0);
    EXPECT_DOUBLE_EQ (pitch.getValue(), 0.001);
    // The player's pitch has gone through a float, so it is compared with 0.001f; the double 0.001
    // is a slightly different number and would fail.
    EXPECT_DOUBLE_EQ (player.getPitch(), 0.001f);
    EXPECT_TRUE (pitch.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (pitch.getDoubleClickReturnValue(), 1.0);
}

TEST_F (TrellisContentAuditionStrip, TheTransferCaptionIsAsWideAsItsTextAndTen)
{
    auto& content = make();
    auto& caption = *content.getXferLabel();
    // Rounds up before adding the margin, so the text is never cut off by a fraction: a measured
    // 80.3 would give 81 + 10 = 91.
    const auto expected = (int) std::ceil (caption.getFont().getStringWidthFloat ("Transfer Path:")) + 10;

    EXPECT_EQ ((int) caption.getProperties()["width"], expected);
    // The stored property and the width after layout are checked separately, since the layout
    // could still shrink or stretch the label.
    EXPECT_EQ (caption.getWidth(), expected);
}

//==============================================================================
TEST (TrellisContentLinks, OnlyWebAndMailAddressesOpenAndAreLoggedOtherwise)
{
    // This test has no fixture, so it starts JUCE's message handling itself for as long as it
    // runs.
    juce::ScopedJuceInitialiser_GUI gui;
    qltest::LogCapture log;
    QLRecordingLauncher launcher;
    // Puts the recording launcher in place for this scope, so the addresses are noted and no
    // browser or mail program starts.
    QLScopedLauncher scoped (launcher);

    // A null in opened marks text that must be refused.
    struct Case { const char* text; const char* opened; };
    // A bare mail address gains the mailto: prefix, and one that already has it is not given a
    // second. The last case contains an at sign but continues with a colon and a path, so the at
    // sign alone does not make it a mail address.
    const Case cases[] = {
        { "https://example.com/library", "https://example.com/library" },
        { "http://example.com", "http://example.com" },
        { "someone@example.com", "mailto:someone@example.com" },
        { "mailto:someone@example.com", "mailto:someone@example.com" },
        { "/usr/bin/xterm", nullptr },
        { "file:///etc/passwd", nullptr },
        { "smb://server/share", nullptr },
        { "launcher.desktop", nullptr },
        { "javascript:alert(1)", nullptr },
        { "user@host:/path", nullptr },
    };

    for (const auto& c : cases)
    {
        launcher.clear();
        EXPECT_EQ (TrellisContent::openMetadataLink (c.text), c.opened != nullptr) << c.text;
        // Comparing the whole list also catches a refused link that was launched anyway and an
        // accepted one that was launched twice.
        EXPECT_EQ (launcher.openedURLs(), c.opened != nullptr ? juce::StringArray (c.opened) : juce::StringArray()) << c.text;
    }
    EXPECT_TRUE (log.contains ("Not opening a metadata link that is not a web or mail address: \"smb://server/share\""));
}
}
