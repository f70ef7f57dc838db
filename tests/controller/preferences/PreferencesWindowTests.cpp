#include "../ControllerTestSupport.h"

#include "scanning/prefs/QLScannerWatcherPrefs.h"
#include "search/prefs/QLDatabaseOrderComponent.h"
#include "transfer/views/QLRelinkerComponent.h"
#include "transfer/views/QLTransferOptionsComponent.h"
#include "widgets/lists/ListOrdering.h"
#include "widgets/prefs/QLPrefHolder.h"
#include "widgets/prefs/QLPrefWindow.h"

using namespace qltest;

namespace
{
struct PreferencesWindow : public ControllerFixture
{
    PreferencesWindow()  { prepareXServer(); }

    QLPrefHolder& holder (QLAppController& c)
    {
        auto* h = dynamic_cast<QLPrefHolder*> (c.getPreferencesWindow()->getContentComponent());
        EXPECT_NE (h, nullptr);
        return *h;
    }

    template <typename Page>
    Page* page (QLAppController& c, int tab)
    {
        return dynamic_cast<Page*> (holder (c).getTabContentComponent (tab));
    }
};

TEST_F (PreferencesWindow, TheFirstToggleMakesTheWindowTheSecondHidesItTheThirdShowsTheSameTab)
{
    auto& c = attached();
    EXPECT_EQ (c.getPreferencesWindow(), nullptr);

    c.togglePreferencesWindow();
    auto* window = c.getPreferencesWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Application Preferences");
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 1100);
    EXPECT_EQ (window->getHeight(), 425);
    EXPECT_EQ (window->getY(), 60);
    EXPECT_EQ (holder (c).getNumTabs(), 12);
    holder (c).setCurrentTabIndex (3);

    c.togglePreferencesWindow();
    EXPECT_FALSE (window->isVisible());
    c.togglePreferencesWindow();
    EXPECT_EQ (c.getPreferencesWindow(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (holder (c).getCurrentTabIndex(), 3);
}

TEST_F (PreferencesWindow, ThePagesAskTheControllerForDatabasesAndFolders)
{
    auto& c = attached();
    c.togglePreferencesWindow();

    // The Watched Folders page offers the controller's databases; without a library the relink
    // page's folders are a null list.
    auto* watched = page<QLScannerWatcherPrefs> (c, 3);
    ASSERT_NE (watched, nullptr);
    ASSERT_TRUE ((bool) watched->databaseNamesProvider);
    EXPECT_EQ (watched->databaseNamesProvider()->size(), 0);

    auto* relink = page<QLRelinkerComponent> (c, 8);
    ASSERT_NE (relink, nullptr);
    EXPECT_EQ (relink->pathnameListProvider(), nullptr);
    EXPECT_TRUE ((bool) page<QLTransferOptionsComponent> (c, 2)->onResized);

    // A library made current while the relink page shows rebuilds its folder menu from the library's folders.
    holder (c).setCurrentTabIndex (8);
    boost::shared_ptr<QLSQLiteController> library;
    const char* const names[3] = { "a.wav", "b.wav", "c.wav" };
    int ids[3];
    openThreeRecordLibrary (library, names, "Pathname", ids);   // every record's Pathname is "Old"
    ASSERT_EQ (relink->getMenuPaths().size(), 1u);
    EXPECT_EQ (relink->getMenuPaths().at (1), "/Old");
}

TEST_F (PreferencesWindow, OrderChangesResortTheDatabaseListAndAreAnnounced)
{
    auto dbOrder = app->v5Prefs.getOrCreateChildWithName ("dbOrder", nullptr);
    dbOrder.appendChild (juce::ValueTree ("item", { { "source", "Zeta" } }), nullptr);
    app->v5Prefs.getOrCreateChildWithName ("fieldOrder", nullptr);
    auto& c = attached();
    c.togglePreferencesWindow();

    auto* orderPage = page<QLDatabaseOrderComponent> (c, 4);
    ASSERT_NE (orderPage, nullptr);
    ASSERT_NE (page<QLDatabaseOrderComponent> (c, 5), nullptr);

    int databaseOrders = 0, fieldOrders = 0;
    boost::signals2::scoped_connection a = c.databaseOrderChanged.connect ([&] { ++databaseOrders; });
    boost::signals2::scoped_connection b = c.fieldOrderChanged.connect ([&] { ++fieldOrders; });
    orderPage->onChange();
    EXPECT_EQ (databaseOrders, 1);
    page<QLDatabaseOrderComponent> (c, 5)->onChange();
    EXPECT_EQ (fieldOrders, 0);   // no library is open
}

TEST_F (PreferencesWindow, WithoutStoredOrdersTheOrderTabsStayEmpty)
{
    auto& c = attached();
    c.togglePreferencesWindow();
    EXPECT_EQ (page<QLDatabaseOrderComponent> (c, 4), nullptr);
    EXPECT_EQ (page<QLDatabaseOrderComponent> (c, 5), nullptr);
    EXPECT_NE (holder (c).getTabContentComponent (4), nullptr);
}

} // namespace
