#include "../ControllerTestSupport.h"
#include "ExternalTool.h"
#include "QLScreenCapture.h"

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
        return dynamic_cast<Page*> (holder (c).getPage (tab));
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

// Without stored orders the order pages still list the names, and the order joins the
// preferences only once the user has chosen one.
TEST_F (PreferencesWindow, WithoutStoredOrdersTheOrderPagesListTheNamesAndStoreAChosenOrder)
{
    app->temp.setProperty ("dbList", juce::Array<juce::var> { "Alpha", "Beta" }, nullptr);
    auto& c = attached();
    c.togglePreferencesWindow();
    holder (c).setCurrentTabIndex (4);
    auto* orderPage = page<QLDatabaseOrderComponent> (c, 4);
    ASSERT_NE (orderPage, nullptr);
    ASSERT_NE (page<QLDatabaseOrderComponent> (c, 5), nullptr);
    EXPECT_EQ (orderPage->getListBox().getModel()->getNumRows(), 3);   // the divider, Alpha, Beta

    // Shown with nothing chosen: nothing is stored.
    qltest::deliverPostedMessages();
    EXPECT_FALSE (app->v5Prefs.getChildWithName ("dbOrder").isValid());

    // Beta dragged above the divider.
    auto working = orderPage->getWorkingTree();
    working.moveChild (2, 0, nullptr);
    orderPage->handleAsyncUpdate();
    const auto stored = app->v5Prefs.getChildWithName ("dbOrder");
    ASSERT_TRUE (stored.isValid());
    ASSERT_EQ (stored.getNumChildren(), 1);
    EXPECT_EQ (stored.getChild (0)["source"].toString(), "Beta");
}

// Each page, its tab clicked, is drawn on the screen: what it paints differs from the tab's
// black background over much of its area, and the captured screen shows just that.
TEST_F (PreferencesWindow, EveryPageDrawsOnTheScreenOverItsBackground)
{
    auto& c = attached();
    c.togglePreferencesWindow();
    auto* window = c.getPreferencesWindow();
    ASSERT_TRUE (qltest::waitUntil ([&] { return window->isShowing(); }, 60.0));
    auto& tabs = holder (c);
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const auto artefacts = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts");
    artefacts.createDirectory();

    auto onBlack = [] (juce::Colour colour) { return juce::Colours::black.overlaidWith (colour); };
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 24;
    };

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        const auto name = tabs.getTabNames()[i];
        auto* button = tabs.getTabbedButtonBar().getTabButton (i);
        ASSERT_NE (button, nullptr);
        // A click of the tab on the display, as the user gives it, and again while the tab is
        // not chosen (a click that came before the window took it).
        const auto centre = button->getScreenBounds().getCentre();
        ASSERT_TRUE (qltest::repeatUntil ([&]
        {
            qltest::runExternalTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
        }, [&] { return tabs.getCurrentTabIndex() == i; })) << name;

        auto* shown = tabs.getCurrentContentComponent();
        ASSERT_NE (shown, nullptr) << name;
        const auto area = shown->getScreenBounds().getIntersection (window->getScreenBounds());
        ASSERT_FALSE (area.isEmpty()) << name;

        // What the page paints: mostly something other than the background.
        const auto painted = shown->createComponentSnapshot (area - shown->getScreenPosition(), true, 1.0f);
        int drawn = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                drawn += onBlack (painted.getPixelAt (x, y)) != juce::Colours::black ? 1 : 0;
        const auto pixels = painted.getWidth() * painted.getHeight();
        EXPECT_GT (drawn, pixels / 5) << name;

        // And the screen shows it once the window has drawn.
        double shownFraction = 0.0;
        juce::Image screen;
        qltest::waitUntil ([&]
        {
            screen = qltest::captureScreen (display);
            if (! screen.isValid())
                return false;
            int same = 0;
            for (int y = 0; y < painted.getHeight(); ++y)
                for (int x = 0; x < painted.getWidth(); ++x)
                    same += near (screen.getPixelAt (area.getX() + x, area.getY() + y), onBlack (painted.getPixelAt (x, y))) ? 1 : 0;
            shownFraction = (double) same / (double) pixels;
            return shownFraction > 0.995;
        }, 60.0);

        if (screen.isValid())
        {
            const auto shot = artefacts.getChildFile ("preferences-" + juce::File::createLegalFileName (name).replace (" ", "-") + ".png");
            shot.deleteFile();
            juce::FileOutputStream out (shot);
            juce::PNGImageFormat().writeImageToStream (screen.getClippedImage (window->getScreenBounds()), out);
        }
        EXPECT_GT (shownFraction, 0.995) << name;
    }
}

} // namespace
