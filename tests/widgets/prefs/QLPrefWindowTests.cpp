/*
 * Opens the preferences window and checks its tabs, the hooks it gives its pages, and how its
 * height and visibility behave. Most tests pass in a factory that keeps a raw pointer to the pages
 * it makes, so a test can call a hook as the page would, or resize the page, and then read what
 * the window or its tab holder did. The window side owns those pages, so the pointers are good
 * only while the window lives. The factory is declared before the window and so outlives it.
 */
#include "../WidgetTestSupport.h"

#include "widgets/prefs/MainPrefsVP.h"
#include "widgets/prefs/QLPrefHolder.h"
#include "widgets/prefs/QLPrefWindow.h"
#include "widgets/prefs/QLPreferencesComponent.h"

#include <map>

namespace
{
/* A page that remembers its hooks and how often it was asked to reload. */
struct PrefsTestPage : juce::Component
{
    QLPrefPageHooks hooks;
    int visibilityChanges = 0;
    // Counts calls from JUCE when the page is shown or hidden as well as reloads asked for by the
    // window, so tests compare the count before and after a step instead of expecting a fixed
    // total.
    void visibilityChanged() override  { ++visibilityChanges; }
};

struct PrefsTestFactory : QLPrefPageFactory
{
    std::unique_ptr<juce::Component> createPage (Page page, const QLPrefPageHooks& hooks) override
    {
        auto made = std::make_unique<PrefsTestPage>();
        made->hooks = hooks;
        made->setSize (990, 300);
        // The raw pointer is stored before the return hands ownership to the caller. A second page
        // of the same kind would replace the entry.
        pages[page] = made.get();
        return made;
    }
    std::map<Page, PrefsTestPage*> pages;
};

struct PrefWindowFixture : widgettest::PreferencesFixture
{
    PrefWindowFixture()  { qltest::prepareXServer(); }
    // The window is a local of the test body, so it is destroyed before this member is.
    juce::ScopedJuceInitialiser_GUI gui;
};

QLPrefHolder& prefsHolderOf (QLPrefWindow& window)
{
    auto* holder = dynamic_cast<QLPrefHolder*> (window.getContentComponent());
    EXPECT_NE (holder, nullptr);
    return *holder;
}

using PrefWindow = PrefWindowFixture;

TEST_F (PrefWindow, TheHolderHasTwelveTabsInTheirFixedOrder)
{
    QLPrefWindow window;
    EXPECT_EQ (window.getName(), "Application Preferences");
    EXPECT_FALSE (window.isResizable());
    auto& holder = prefsHolderOf (window);

    // Other tests select tabs by their index in this list: 0 is General, 2 Transfers, 5 Field
    // Order, 8 Live Relink and 10 Daemon.
    const juce::StringArray expected { "General", "Scanning/Embedding", "Transfers", "Watched Folders", "Database Order",
                                       "Field Order", "Waveform", "Colours", "Live Relink", "Autosuggest", "Daemon", "HTTP" };
    EXPECT_EQ (holder.getTabNames(), expected);
    // The General tab has its real viewport even though no factory was given.
    EXPECT_NE (dynamic_cast<MainPrefsVP*> (holder.getTabContentComponent (0)), nullptr);
    for (int i = 0; i < holder.getNumTabs(); ++i)
    {
        EXPECT_EQ (holder.getTabBackgroundColour (i), juce::Colour (0xff000000));
        EXPECT_NE (holder.getTabContentComponent (i), nullptr) << i;   // empty pages without a factory
    }
    EXPECT_EQ (holder.getWidth(), 990);
}

TEST_F (PrefWindow, UnsetProvidersGiveNullListsAndSetOnesAreAsked)
{
    PrefsTestFactory factory;
    QLPrefWindow window (&factory);
    auto& watched = factory.pages.at (QLPrefPageFactory::Page::watchedFolders)->hooks;
    auto& relink = factory.pages.at (QLPrefPageFactory::Page::liveRelink)->hooks;

    // The hook can be called before a provider is set and then answers null, so a page needs no
    // check of its own before calling it.
    EXPECT_EQ (watched.databaseListProvider(), nullptr);
    EXPECT_EQ (relink.pathnameListProvider(), nullptr);

    // The pages received their hooks when the window was built, before this line. The new list
    // still reaches them, so a hook has to look up the window's provider when it is called and not
    // keep a copy from construction.
    window.setDatabaseListProvider ([] { return std::make_shared<juce::StringArray> (juce::StringArray { "Effects" }); });
    window.pathnameListProvider = [] { return std::make_shared<juce::StringArray> (juce::StringArray { "/sounds" }); };
    ASSERT_NE (watched.databaseListProvider(), nullptr);
    EXPECT_EQ (*watched.databaseListProvider(), juce::StringArray { "Effects" });
    ASSERT_NE (relink.pathnameListProvider(), nullptr);
    EXPECT_EQ (*relink.pathnameListProvider(), juce::StringArray { "/sounds" });

    // Only the pages that have the hook get it.
    EXPECT_FALSE ((bool) factory.pages.at (QLPrefPageFactory::Page::waveform)->hooks.orderChanged);
    EXPECT_FALSE ((bool) factory.pages.at (QLPrefPageFactory::Page::colours)->hooks.fitToCurrentPage);
}

TEST_F (PrefWindow, TheOrderPagesAnnounceTheirChangesThroughTheirOwnSignals)
{
    PrefsTestFactory factory;
    QLPrefWindow window (&factory);
    int databaseOrders = 0, fieldOrders = 0;
    window.connectDatabaseOrderChanged ([&] { ++databaseOrders; });
    window.connectFieldOrderChanged ([&] { ++fieldOrders; });

    // Both order pages use a hook with the same member name, but each is wired to its own signal:
    // the counts go to 1 and 0 here, then to 1 and 1.
    factory.pages.at (QLPrefPageFactory::Page::databaseOrder)->hooks.orderChanged();
    EXPECT_EQ (databaseOrders, 1);
    EXPECT_EQ (fieldOrders, 0);
    factory.pages.at (QLPrefPageFactory::Page::fieldOrder)->hooks.orderChanged();
    EXPECT_EQ (databaseOrders, 1);
    EXPECT_EQ (fieldOrders, 1);
}

TEST_F (PrefWindow, ARelinkRefreshReloadsOnlyWhileTheRelinkPageShows)
{
    PrefsTestFactory factory;
    QLPrefWindow window (&factory);
    auto& holder = prefsHolderOf (window);
    auto* relink = factory.pages.at (QLPrefPageFactory::Page::liveRelink);
    EXPECT_EQ (holder.getRelinkPage(), relink);

    holder.setCurrentTabIndex (0);
    const auto before = relink->visibilityChanges;
    window.refreshRelinkPage();
    // With General in front the refresh is dropped. Nothing is lost by that, because showing the
    // relink tab reloads the page anyway.
    EXPECT_EQ (relink->visibilityChanges, before);

    holder.setCurrentTabIndex (8);
    // Read after the tab switch, which raises the count by itself, so that the refresh below can
    // be checked as exactly one more call.
    const auto shown = relink->visibilityChanges;
    EXPECT_GT (shown, before);   // showing the tab reloads through the page's own visibilityChanged
    window.refreshRelinkPage();
    EXPECT_EQ (relink->visibilityChanges, shown + 1);
}

TEST_F (PrefWindow, ATallTransfersPageMakesTheHolderAsTallAsTheUserArea)
{
    PrefsTestFactory factory;
    QLPrefWindow window (&factory);
    auto& holder = prefsHolderOf (window);
    auto* transfers = factory.pages.at (QLPrefPageFactory::Page::transfers);
    const auto userHeight = juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({})->userArea.getHeight();

    // A page that is not on show does not resize the window.
    holder.setSize (990, 300);
    transfers->setSize (990, 200);
    transfers->hooks.fitToCurrentPage();
    EXPECT_EQ (holder.getHeight(), 300);

    holder.setCurrentTabIndex (2);
    transfers->setSize (990, 200);
    transfers->hooks.fitToCurrentPage();
    // The page, the tab bar (30) and the one-pixel outline below the page's host: the page fits.
    EXPECT_EQ (holder.getHeight(), 231);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 231);   // the window follows its content
    EXPECT_EQ (holder.getCurrentContentComponent()->getHeight(), 200);

    transfers->setSize (990, userHeight + 500);
    transfers->hooks.fitToCurrentPage();
    // The height is capped: with a user area of 1000 the page would be 1500 and need 1531 with bar
    // and outline, but the holder stops at 1000.
    EXPECT_EQ (holder.getHeight(), userHeight);
}

// A page keeps the height its layout gives it: shorter than its tab, the rest of the tab is the
// pages' background (drawn, not the window's black), and taller, it scrolls in its tab.
TEST_F (PrefWindow, APageFillsItsTabWhenShortAndScrollsWhenTall)
{
    PrefsTestFactory factory;
    QLPrefWindow window (&factory);
    auto& holder = prefsHolderOf (window);
    holder.setSize (990, 400);
    holder.setCurrentTabIndex (10);
    auto* daemon = factory.pages.at (QLPrefPageFactory::Page::daemon);
    // getPage() gives the page itself, while the tab's content component is the viewport that
    // hosts it.
    ASSERT_EQ (holder.getPage (10), daemon);
    auto* host = dynamic_cast<juce::Viewport*> (holder.getCurrentContentComponent());
    ASSERT_NE (host, nullptr);

    struct Case { int pageHeight; bool scrolls; };
    // At a holder height of 400 the host gets 400 - 30 - 1 = 369 pixels, so 120 and 200 fit and
    // 1500 scrolls. Ending on 200 shows that the scroll bar goes away again and the page regains
    // the full width.
    for (const auto& c : { Case { 120, false }, Case { 1500, true }, Case { 200, false } })
    {
        // Only the height is changed here; fitting the width to the host, with or without the
        // scroll bar, is left to the code under test.
        daemon->setSize (daemon->getWidth(), c.pageHeight);
        // The whole content area of the tab, within the tab component's one-pixel outline.
        EXPECT_EQ (host->getBounds(), holder.getLocalBounds().withTrimmedTop (holder.getTabBarDepth())
                                          .withTrimmedLeft (1).withTrimmedRight (1).withTrimmedBottom (1))
            << c.pageHeight;
        // The first call tells whether a bar is permitted, the second whether it is on screen at
        // the moment, so both are needed.
        EXPECT_EQ (host->isVerticalScrollBarShown() && host->getVerticalScrollBar().isVisible(), c.scrolls) << c.pageHeight;
        EXPECT_EQ (daemon->getWidth(), host->getWidth() - (c.scrolls ? host->getScrollBarThickness() : 0)) << c.pageHeight;
        EXPECT_EQ (daemon->getHeight(), c.pageHeight);

        // Every pixel of the tab is painted opaque in the pages' background below the page.
        const auto image = host->createComponentSnapshot (host->getLocalBounds(), true);
        // This point lies near the host's bottom edge, below a page of 120 or 200. A 1500 high
        // page covers it, so that case is left out.
        if (! c.scrolls)
            EXPECT_EQ (image.getPixelAt (5, host->getHeight() - 2).getARGB(), 0xff323030u) << c.pageHeight;
    }
}

TEST_F (PrefWindow, TheCloseButtonOnlyHidesTheWindowAndKeepsItsTab)
{
    QLPrefWindow window;
    auto& holder = prefsHolderOf (window);
    window.setVisible (true);
    holder.setCurrentTabIndex (5);

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    window.setVisible (true);
    // The same window object comes back, so the Field Order tab is still selected.
    EXPECT_EQ (holder.getCurrentTabIndex(), 5);
}

TEST_F (PrefWindow, TheGeneralViewportIsAtMostTheUserAreaLessEighty)
{
    QLPreferencesComponent::Sources sources;
    sources.addresses = [] { return juce::StringArray { "127.0.0.1" }; };
    sources.typefaces = [] { return juce::StringArray(); };
    MainPrefsVP viewport (std::make_unique<QLPreferencesComponent> (sources));
    EXPECT_EQ (viewport.getName(), "MainPrefsVP");
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xffd3d3d3));

    const auto userHeight = juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({})->userArea.getHeight();
    viewport.setSize (990, 300);
    EXPECT_EQ (viewport.getPage().getWidth(), 990 - viewport.getScrollBarThickness());
    EXPECT_EQ (viewport.getPage().getHeight(), 930);
    // Without a parent the viewport sets its own height and the 300 asked for is not kept. A user
    // area of 1000 gives 920, while one of 1200 gives the page's full 930.
    EXPECT_EQ (viewport.getHeight(), juce::jmin (userHeight - 80, 930));

    // Inside a tab it keeps to the tab's room, so the page's foot can still be scrolled to.
    juce::Component tab;
    tab.setSize (990, 395);
    tab.addAndMakeVisible (viewport);
    viewport.setBounds (0, 0, 990, 395);
    EXPECT_EQ (viewport.getHeight(), 395);
    EXPECT_EQ (viewport.getPage().getHeight(), 930);
    // The tab does not own the viewport, which is a local of this test, so it is only detached
    // here.
    tab.removeChildComponent (&viewport);
}

} // namespace
