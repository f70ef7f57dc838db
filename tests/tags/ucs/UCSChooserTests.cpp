/*
 * Drives the category chooser and checks tile layout, zoom, language, subcategory panels, drawing,
 * assignment and the list download. A fixture points the application at a temporary support
 * folder, records alerts and keeps the last assigned dictionary. Each test calls make() first,
 * since grid() and tileNames() go through the holder it creates. A second make() builds a new
 * chooser on the same preferences, which shows what was stored. Panels and notices change over
 * time, so tests poll with waitUntil before checking an end state.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "tags/locale/QLLocaleManager.h"
#include "tags/categories/QLMasterCategoryLuaList.h"
#include "tags/suggest/UCSTypeAheadEditor.h"
#include "tags/ucs/UCSCatHolder.h"
#include "tags/ucs/UCSHolder.h"

#include <httplib.h>

#include <set>
#include <thread>

namespace
{
// Builds one row as a node with seven name/value children. CategoryFull gets a dash only when
// there is a subcategory: AIR and BURST give AIR-BURST, while AMBIENCE with an empty one stays
// AMBIENCE.
juce::ValueTree ucsChooserId (const juce::String& category, const juce::String& sub, const juce::String& catId,
                              const juce::String& categoryJa, const juce::String& subJa)
{
    juce::ValueTree id ("id");
    id.setProperty ("name", catId, nullptr);
    const std::pair<const char*, juce::String> fields[] = {
        { "Category", category }, { "SubCategory", sub }, { "CatID", catId },
        { "CategoryFull", category + (sub.isNotEmpty() ? "-" + sub : juce::String()) },
        { "Category_ja", categoryJa }, { "SubCategory_ja", subJa }, { "Explanations", "about " + catId },
    };

    for (auto& [name, value] : fields)
    {
        juce::ValueTree entry ("entry");
        entry.setProperty ("name", name, nullptr);
        entry.setProperty ("value", value, nullptr);
        id.appendChild (entry, nullptr);
    }

    return id;
}

/** Seven categories (two rows at zoom 1 and 1000 wide), AIR with two subcategories and
    AMBIENCE with an empty one; Japanese names in katakana. */
juce::ValueTree ucsChooserTree()
{
    juce::ValueTree tree ("catids");
    tree.appendChild (ucsChooserId ("AIR", "BURST", "AIRBrst", juce::CharPointer_UTF8 ("\xe3\x82\xa8\xe3\x82\xa2"), "SOPLO"), nullptr);
    tree.appendChild (ucsChooserId ("AIR", "HISS", "AIRHiss", juce::CharPointer_UTF8 ("\xe3\x82\xa8\xe3\x82\xa2"), "SILBIDO"), nullptr);
    tree.appendChild (ucsChooserId ("AMBIENCE", "", "AMBGen", juce::CharPointer_UTF8 ("\xe3\x82\xa2\xe3\x83\xb3"), ""), nullptr);
    // One subcategory each, with ids such as BELLSGen. The eight rows of the tree make seven
    // tiles, because both AIR rows share one.
    for (auto* name : { "BELLS", "CLOCK", "DOORS", "FIRE", "GLASS" })
        tree.appendChild (ucsChooserId (name, "GEN", juce::String (name) + "Gen", juce::String (name) + "_ja", "GEN"), nullptr);
    return tree;
}

struct UCSChooser : public ::testing::Test
{
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLRecordingAlertPresenter alerts;
    juce::ValueTree catids = ucsChooserTree();
    std::unique_ptr<UCSHolder> holder;
    boost::shared_ptr<QLCFDictionary> assigned;

    UCSChooser()
    {
        // The override must be in place before getInstance(), so that the application works on the
        // temporary folder. The two preferences then give each test the same start: English names
        // at zoom 1.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        app->v5Prefs.setProperty ("ucslang", "Category", nullptr);
        app->v5Prefs.setProperty ("ucszoom", 1.0, nullptr);
        QLAlertPresenter::install (&alerts);
        UCSTypeAheadEditor::setForegroundCheck ([] { return true; });
    }

    ~UCSChooser() override
    {
        // The holder goes first: its callback captures this fixture, and it was built while the
        // foreground check, the presenter and the application were set up.
        holder.reset();
        UCSTypeAheadEditor::setForegroundCheck (nullptr);
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    UCSHolder& make()
    {
        // The new holder is complete before the assignment releases the old one, so both exist for
        // a moment in a second call. References taken from the earlier holder are dead afterwards.
        holder = std::make_unique<UCSHolder> (catids, "Category");
        holder->onCategoryChosen = [this] (boost::shared_ptr<QLCFDictionary> fields) { assigned = fields; };
        holder->setSize (1000, 600);
        qltest::deliverPostedMessages();
        return *holder;
    }

    UCSCatHolder& grid()  { return holder->getGrid(); }

    juce::StringArray tileNames()
    {
        juce::StringArray names;
        for (int i = 0; i < grid().getNumTiles(); ++i)
            names.add (grid().getTile (i)->getName());
        return names;
    }
};

TEST_F (UCSChooser, GridAtZoomOneAndWidth1000HasFiveColumnsOfTiles196By35)
{
    make();
    grid().setSize (1000, 100);
    ASSERT_EQ (grid().getNumTiles(), 7);

    // Columns repeat every 200 pixels and rows every 39: tile 6 is in column 1 of row 1, so it
    // sits at x 202, y 41.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (grid().getTile (k)->getBounds(), juce::Rectangle<int> (2 + 200 * (k % 5), 2 + 39 * (k / 5), 196, 35)) << k;

    // The height set above was 100, but the grid takes what its rows need: one row step of 39, a
    // tile of 35 and 4 more, 78 in all.
    EXPECT_EQ (grid().getHeight(), 39 + 35 + 4);
    EXPECT_EQ (tileNames().joinIntoString ("|"), "AIR|AMBIENCE|BELLS|CLOCK|DOORS|FIRE|GLASS");
}

TEST_F (UCSChooser, ZoomKeysStepByATenthWithinHalfAndFourAndAreKept)
{
    make();
    // Forty steps of 0.1 from 1.0 would reach 5.0, so the result shows the upper limit at work.
    // Forty steps down from 4.0 would likewise reach 0, but stop at 0.5.
    for (int i = 0; i < 40; ++i)
        holder->keyPressed (juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'));
    EXPECT_FLOAT_EQ (grid().getZoom(), 4.0f);
    EXPECT_DOUBLE_EQ ((double) app->v5Prefs["ucszoom"], 4.0);

    for (int i = 0; i < 40; ++i)
        holder->keyPressed (juce::KeyPress ('-', {}, '-'));
    EXPECT_FLOAT_EQ (grid().getZoom(), 0.5f);
    EXPECT_DOUBLE_EQ ((double) app->v5Prefs["ucszoom"], 0.5);

    make();
    EXPECT_FLOAT_EQ (grid().getZoom(), 0.5f);
}

TEST_F (UCSChooser, JapaneseIsChosenStoredAndSelectedAgainWhileEscapeShowsEnglishNames)
{
    make();
    auto& box = holder->getLanguageBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (1), "Japanese");

    // Id 2 is the item at index 1. The synchronous notification runs the change handler before the
    // call returns, so the checks below need no waiting.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (app->v5Prefs["ucslang"].toString(), "Category_ja");
    EXPECT_EQ (grid().getCategoryKey(), "Category_ja");
    EXPECT_EQ (holder->getTypeAheadEditor().getLanguageCode(), "ja");
    // Named in Japanese, in Japanese collation order; the two AIR rows share a tile.
    const auto names = tileNames();
    ASSERT_EQ (names.size(), 7);
    EXPECT_TRUE (names.contains ("BELLS_ja"));
    EXPECT_TRUE (names.contains (juce::CharPointer_UTF8 ("\xe3\x82\xa8\xe3\x82\xa2")));
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LE (QLLocaleManager::getInstance()->compare (names[i - 1], names[i], "ja"), 0) << names[i - 1] << " " << names[i];
    // AMBIENCE now comes before AIR, the reverse of the English order, so the grid has to sort by
    // the name shown and not keep the row order.
    EXPECT_LT (names.indexOf (juce::CharPointer_UTF8 ("\xe3\x82\xa2\xe3\x83\xb3")), names.indexOf (juce::CharPointer_UTF8 ("\xe3\x82\xa8\xe3\x82\xa2")));

    make();
    EXPECT_EQ (holder->getLanguageBox().getSelectedId(), 2);
    EXPECT_EQ (grid().getCategoryKey(), "Category_ja");

    // Escape changes the grid's names but leaves the box on Japanese, so the box's selection does
    // not tell which names are shown.
    holder->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (grid().getCategoryKey(), "Category");
    EXPECT_EQ (tileNames()[0], "AIR");
    EXPECT_EQ (holder->getLanguageBox().getSelectedId(), 2);
}

TEST_F (UCSChooser, TilesOpenSwapAndCloseTheirPanel)
{
    make();
    // Width 1000 gives five columns, which puts AIR and AMBIENCE in the first row and GLASS in the
    // second; the steps below depend on that.
    grid().setSize (1000, 100);
    auto* air = grid().getTile (0);
    auto* ambience = grid().getTile (1);
    auto* glass = grid().getTile (6);

    grid().toggleSubcategories (air, true);
    auto* panel = grid().getOpenPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getNumChips(), 2);
    EXPECT_EQ (panel->getChipText (0), "BURST");
    // Positions are final only once the animation ends. The panel then starts at 39, below the
    // first row, and the first tile of the second row has moved from 41 to 41 plus the panel's
    // full height.
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! grid().isAnimating(); }));
    EXPECT_EQ (panel->getY(), 39);
    EXPECT_EQ (grid().getTile (5)->getY(), 2 + 39 + panel->getFullHeight());

    // Another tile of the same row swaps at once: no panel is left closing.
    grid().toggleSubcategories (ambience, true);
    EXPECT_EQ (grid().getPreviousPanel(), nullptr);
    // Asked for again, as the pointer from the AIR step may no longer be valid. AMBIENCE has just
    // an empty subcategory, and its chip reads ASSIGN.
    ASSERT_NE (grid().getOpenPanel(), nullptr);
    EXPECT_EQ (grid().getOpenPanel()->getChipText (0), "ASSIGN");
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! grid().isAnimating(); }));

    // A tile of another row closes the old panel while the new one opens.
    grid().toggleSubcategories (glass, true);
    EXPECT_NE (grid().getPreviousPanel(), nullptr);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! grid().isAnimating() && grid().getPreviousPanel() == nullptr; }));

    // The same tile again closes its panel.
    grid().toggleSubcategories (glass, true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! grid().isAnimating(); }));
    EXPECT_EQ (grid().getOpenPanel(), nullptr);
    EXPECT_EQ (grid().getPreviousPanel(), nullptr);
    EXPECT_EQ (grid().getSelectedTile(), nullptr);
}

TEST_F (UCSChooser, DrawsItsTilesNamesAndAnOpenPanelAsAUserSeesThem)
{
    make();
    grid().toggleSubcategories (grid().getTile (0), true);
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! grid().isAnimating(); }));

    const auto image = holder->createComponentSnapshot (holder->getLocalBounds());
    // Kept beside the suite for a look at what the chooser shows.
    juce::PNGImageFormat png;
    // FileOutputStream opens an existing file at its end, so the position is reset and the file
    // cut to drop an earlier picture. The checks read the image in memory and go on even if the
    // file cannot be written.
    juce::FileOutputStream out (juce::File (qltest::testPath ("binary")).getChildFile ("ucs-chooser.png"));
    if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
        png.writeImageToStream (image, out);

    // Every tile is drawn with its name on it: more than one colour inside its bounds.
    auto coloursIn = [&image] (juce::Rectangle<int> area)
    {
        std::set<juce::uint32> seen;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                seen.insert (image.getPixelAt (x, y).getARGB());
        return seen.size();
    };
    // Tile and panel bounds are relative to the grid, the image to the holder, so the grid's
    // position is added. This fits as long as the grid's parent starts at the holder's top left.
    const auto gridTop = grid().getBoundsInParent().getPosition();
    for (int k = 0; k < grid().getNumTiles(); ++k)
        EXPECT_GT (coloursIn (grid().getTile (k)->getBounds() + gridTop), 2u) << grid().getTile (k)->getName();
    ASSERT_NE (grid().getOpenPanel(), nullptr);
    EXPECT_GT (coloursIn (grid().getOpenPanel()->getBounds() + gridTop), 2u);
}

TEST_F (UCSChooser, AssigningHandsOverEveryEntryAndGrowsTheNoticeAwayFromTheCorner)
{
    make();
    holder->assign (catids.getChild (0), { 10, 10 });
    ASSERT_NE (assigned, nullptr);
    // Seven is the number of entries ucsChooserId gives a row; a field added there changes this
    // count.
    EXPECT_EQ (assigned->getAllKeys().size(), 7);
    EXPECT_EQ (assigned->getString ("CatID"), "AIRBrst");
    EXPECT_EQ (assigned->getString ("CategoryFull"), "AIR-BURST");

    ASSERT_TRUE (qltest::waitUntil ([&] { auto* n = holder->getNotification(); return n != nullptr && n->isVisible(); }));
    EXPECT_EQ (holder->getNotification()->getPosition(), juce::Point<int> (10, 10));
    ASSERT_TRUE (qltest::waitUntil ([&] { return holder->getNotification() == nullptr; }));

    // Cleared so that the next check cannot pass on the dictionary from the first assignment.
    assigned = nullptr;
    EXPECT_TRUE (holder->chooseCategory ("AMBGen"));
    ASSERT_NE (assigned, nullptr);
    EXPECT_EQ (assigned->getString ("SubCategory"), "");
    EXPECT_FALSE (holder->chooseCategory ("NOPE"));
}

TEST_F (UCSChooser, RefreshingTheListAsksFirstAndTellsTheOutcome)
{
    make();
    // Answer 1 ends the refresh after the question, so one alert is recorded. Answer 0 lets it go
    // on, and a second alert tells the outcome.
    alerts.setAnswer (1);   // Cancel
    holder->pullDownCategoryList();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Overwrite Warning");
    EXPECT_EQ (alerts.alerts()[0].text, "This will overwrite the _categorylist.csv file.  This is safe to do only if you "
                                        "haven't customized this file, do you want to continue?");

    alerts.clear();
    alerts.setAnswer (0);
    app->v5Prefs.removeProperty (QLMasterCategoryLuaList::spreadsheetSetting, nullptr);
    holder->pullDownCategoryList();
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Network error");
    EXPECT_EQ (alerts.alerts()[1].text, "Unable to pull down the master list from google sheets.");

    httplib::Server sheet;
    sheet.Get ("/list.csv", [] (const httplib::Request&, httplib::Response& response)
    {
        response.set_content ("Category,SubCategory,CatID\nDOOR,WOOD,DOORWood\n", "text/csv");
    });
    const int port = sheet.bind_to_any_port ("127.0.0.1");
    std::thread serving ([&sheet] { sheet.listen_after_bind(); });
    while (! sheet.is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    app->v5Prefs.setProperty (QLMasterCategoryLuaList::spreadsheetSetting, "http://127.0.0.1:" + juce::String (port) + "/list.csv", nullptr);
    alerts.clear();
    holder->pullDownCategoryList();
    // Stopped and joined before the next ASSERT: a failing one returns from the test, and
    // destroying a thread that is still joinable ends the whole process.
    sheet.stop();
    serving.join();
    app->v5Prefs.removeProperty (QLMasterCategoryLuaList::spreadsheetSetting, nullptr);

    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[1].title, "Relaunch");
    EXPECT_EQ (alerts.alerts()[1].text, "Relaunch the program for the changes to take affect");
    EXPECT_TRUE (support.child ("_categorylist.csv").loadFileAsString().contains ("DOORWood"));
}
}
