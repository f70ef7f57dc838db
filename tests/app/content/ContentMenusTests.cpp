/*
 * Builds the content's context menu and menu bar, reads them as text and triggers items by id,
 * without showing a menu on screen. ContentMenus runs the real start-up in a temporary home with a
 * small library, while ContentMenuBar uses the shared content fixture with hooks in place of a
 * server. A test puts the table, permissions or preferences into a state, builds the menu again
 * and compares its texts, or calls menuItemSelected() with an item id and the position of its
 * menu. Effects are seen through replaced TrellisContentHooks, the preferences or the database.
 */
#include "ContentTestSupport.h"
#include "../results/ResultsTestSupport.h"
#include "../TwoFieldTemplate.h"

#include "app/startup/HQInitializer.h"
#include "app/window/MainWindow.h"
#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/hooks/TrellisContentHooks.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/daemon/QLUserPerms.h"
#include "platform/displays/QLDisplays.h"
#include "scripting/host/QLScriptMenu.h"
#include "scripting/mainstate/QLLua.h"
#include "spotting/connectors/QLProcess.h"

#include <boost/make_shared.hpp>

namespace
{
/** The items of a menu as a user reads them: texts, "-" for a separator, submenus as
    "name>" with "(off)" when disabled, commands with their texts. */
juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // The iterator stays on this level, so a submenu appears as one entry and its contents have to
    // be read separately. next() has to succeed before getItem() may be called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // The marks are added in a fixed order: a disabled submenu reads "Execute Script>(off)", a
        // disabled command "Edit Category(off)".
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.add ("-");
        else
            items.add (item.text + (item.subMenu != nullptr ? ">" : "") + (item.isEnabled ? "" : "(off)"));
    }
    return items;
}

bool hasRepeatedOrLeadingSeparator (const juce::PopupMenu& menu)
{
    bool previousSeparator = true;   // a separator may not open a menu either
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const bool separator = it.getItem().isSeparator;
        if (separator && previousSeparator)
            return true;
        previousSeparator = separator;
        // Each nested call starts as if a separator had just passed, so one that opens a submenu
        // is found as well.
        if (it.getItem().subMenu != nullptr && hasRepeatedOrLeadingSeparator (*it.getItem().subMenu))
            return true;
    }
    return false;
}

// Looks at the top level only and returns null when no submenu has that name. The pointer belongs
// to the menu passed in, so that menu has to stay alive while the result is used.
const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

using ContentMenuBar = qltest::ContentFixture;

/** The real start-up path over a library of three records: the initializer (with the
    program's command manager), the main window, its content and the controller, a scripts
    folder with two scripts and a UCS category list. */
struct ContentMenus : public ::testing::Test
{
    // Read while the members are initialised, before the constructor body points HOME at the
    // temporary folder. The folder is declared ahead of the application and so outlives it on
    // destruction.
    juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    qltest::TempFolder home;
    TestApplication test;
    QLScopedDisplays displays { { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } } } };
    QLApplication* app = nullptr;
    QLCustomization::Ptr customization = QLCustomization::getInstance();
    HQInitializer::Ptr initializer;
    // This and the pointers below are not owned. They stay null if start-up did not produce the
    // object, which is why the tests assert them before use.
    TrellisContent* content = nullptr;
    QLAppController* controller = nullptr;
    QLListboxModel* model = nullptr;

    // Uses EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a constructor.
    // A failed start-up therefore shows as a null pointer in the test.
    explicit ContentMenus (bool withScripts = true)
    {
        ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        qltest::prepareXServer();
        app = &test.start();
        app->setLanguage ("en");
        // Keeps the program's own scripts out, so that the script count is exactly the two files
        // written below.
        app->setBoolPreference ("showBuiltInScripts", false);
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        // The controller and the user permissions are process-wide, so they are reset here and
        // again in the destructor.
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
        QLUserPerms::resetInstance();

        if (withScripts)
        {
            auto scripts = test.support.getChildFile ("Scripts");
            scripts.createDirectory();
            scripts.getChildFile ("Rename.lua").replaceWithText ("-- renames");
            scripts.getChildFile ("Tidy.lua").replaceWithText ("-- tidies");
        }
        // The French columns carry the suffix _fr. The context menu test clicks CategoryFull_fr
        // and relies on them for its extra submenu.
        test.support.getChildFile ("_categorylist.csv")
            .replaceWithText ("Category,SubCategory,CatID,CategoryFull,Category_fr,SubCategory_fr,CategoryFull_fr\n"
                              "AIR,BURST,AIRBrst,AIR-BURST,AIR,RAFALE,AIR-RAFALE\n"
                              "BELLS,,BELLGen,BELLS,CLOCHES,,CLOCHES\n");
        {
            // The inner block closes this controller before the initializer starts the program on
            // the same library.
            QLSQLiteController library;
            EXPECT_TRUE (library.createDatabase ("Effects", "Music and FX", false).wasOk());
            // The records get a path and a file name but no Description, so the SetField test can
            // tell an edited record from an untouched one.
            for (int i = 0; i < 3; ++i)
            {
                auto record = boost::make_shared<QLCFDictionary>();
                record->setString ("/sounds/s" + juce::String (i) + ".wav", "FilePath");
                record->setString ("s" + juce::String (i) + ".wav", "Filename");
                EXPECT_GT (library.addRecord (record, true, 0, false), 0);
            }
        }

        initializer = new HQInitializer();
        // The initializer does not hand out its window here, so it is found among the top-level
        // windows by type.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                content = window->getContent();
        // Asking without creating keeps a missing controller visible as null instead of quietly
        // making one.
        controller = QLAppController::getInstanceWithoutCreating();
        if (content != nullptr)
        {
            model = dynamic_cast<QLListboxModel*> (content->getResultsTable()->getModel());
            // The window is the active one, as on the user's desktop: commands start at its
            // content. Left to the framework, they would start wherever the display's focus is.
            HQInitializer::getCommandManager()->setFirstCommandTarget (content);
        }
    }

    ~ContentMenus() override
    {
        // The command manager holds a plain pointer to the content, so it is cleared before the
        // initializer goes.
        if (auto* commands = HQInitializer::getCommandManager())
            commands->setFirstCommandTarget (nullptr);
        // The initializer is released first and the controller deleted after it.
        initializer = nullptr;
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
        QLUserPerms::resetInstance();
        QLProcess::setRunningDAWMap ({});
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    /** Puts one column of the field into the results table and clicks its first cell. */
    void clickColumn (const juce::String& field, int rowsSelected = 2)
    {
        // Column ids start at 100 plus the number of columns, hidden ones included, so repeated
        // clicks in one test get new ids.
        auto& header = content->getResultsTable()->getHeader();
        header.addColumn (field, 100 + header.getNumColumns (false), 100);
        // The map is rebuilt directly, because the header's own notice would arrive only later
        // with the message loop.
        model->rebuildColumnMap (header);
        // The range includes both ends, so the default of 2 selects rows 0 and 1.
        content->getResultsTable()->selectRangeOfRows (0, rowsSelected - 1);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, content->getResultsTable(),
                                      content->getResultsTable(), juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false);
        // The count has grown by one since the column was added, hence the minus one. With 8
        // columns before, the new id is 108, and 100 + 9 - 1 gives 108 again.
        model->cellClicked (0, 100 + header.getNumColumns (false) - 1, event);
    }

    juce::PopupMenu menuNamed (const juce::String& name)
    {
        const auto names = content->getMenuBarNames();
        return content->getMenuForIndex (names.indexOf (name), name);
    }
};

//==============================================================================
TEST_F (ContentMenus, TheContextMenuOffersItsItemsInOrderAndARestrictedUserNoEditing)
{
    ASSERT_NE (model, nullptr);
    ASSERT_EQ (content->getResultsTable()->getNumRows(), 3);

    // buildContextMenu() depends on the column last clicked, so each menu is preceded by its own
    // click.
    clickColumn ("Category");
    EXPECT_EQ (menuItems (model->buildContextMenu()).joinIntoString ("|"),
               "CatID Assign>|CategoryFull Assign>|-|Execute Script>|Find same Category|Remove Selected From Playlist(off)|"
               "Edit Category|Reveal Selected File in File Manager(off)|Assign Artwork|Embed Selected|-|Remove Selected Records");

    // A language column offers its localised categories as a second submenu.
    clickColumn ("CategoryFull_fr");
    const auto french = model->buildContextMenu();
    // Only the part before the first separator is compared, since that is where the category
    // submenus stand. The second "CategoryFull Assign>" is the localised one.
    EXPECT_EQ (menuItems (french).joinIntoString ("|").upToFirstOccurrenceOf ("|-|", false, false),
               "CatID Assign>|CategoryFull Assign>|CategoryFull Assign>");

    // Restricted, with a table that does not grant "editRecords": no category menus and no
    // artwork, while a comments column still edits and undoes.
    auto permissions = controller->getUserPermissions();
    ASSERT_NE (permissions, nullptr);
    permissions->librarianAccess = false;
    permissions->restricted = true;
    juce::NamedValueSet table;
    // This is the one right granted, which is why "Embed Selected" stays in the lists below while
    // "Assign Artwork" disappears.
    table.set ("embedMetadata", true);
    permissions->setPermissionTable (table);
    // Does nothing, but answers true, because an UndoManager keeps only actions whose perform()
    // succeeds.
    struct Step : public juce::UndoableAction
    {
        bool perform() override  { return true; }
        bool undo() override     { return true; }
    };
    // The undo manager takes ownership of the action, so nothing deletes it here.
    model->getUndoManager().perform (new Step());

    clickColumn ("Category");
    // The undo step exists by now, yet the category column shows no "Undo"; the comments column
    // below does.
    EXPECT_EQ (menuItems (model->buildContextMenu()).joinIntoString ("|"),
               "Execute Script>|Find same Category|Remove Selected From Playlist(off)|Reveal Selected File in File Manager(off)|"
               "Embed Selected|-|Remove Selected Records(off)");

    clickColumn ("UserComments");
    EXPECT_EQ (menuItems (model->buildContextMenu()).joinIntoString ("|"),
               "Execute Script>|Find same UserComments|Remove Selected From Playlist(off)|Edit UserComments(off)|"
               "Reveal Selected File in File Manager(off)|Undo|Embed Selected|-|Remove Selected Records(off)");
}

TEST_F (ContentMenus, WithoutAUserEveryRightIsRefusedAndTheMenuHasNoEditItems)
{
    ASSERT_NE (model, nullptr);
    TrellisContentHooks::get().userPermissions = [] { return static_cast<QLUserPerms*> (nullptr); };

    clickColumn ("Category");
    const auto items = menuItems (model->buildContextMenu());
    for (auto* edit : { "CatID Assign>", "CategoryFull Assign>", "Edit Category", "Assign Artwork", "Embed Selected" })
        EXPECT_FALSE (items.contains (edit)) << edit;
    // Proves that the menu was built at all; an empty menu would pass the checks above.
    EXPECT_TRUE (items.contains ("Find same Category"));
}

//==============================================================================
TEST_F (ContentMenus, TheMenuBarNamesElevenMenusAndAltAddsTheDiagnosticItems)
{
    ASSERT_NE (content, nullptr);
    // The order matters beyond the display: other tests pass positions to menuItemSelected(),
    // where 1 is Edit and 6 is Layout.
    EXPECT_EQ (content->getMenuBarNames().joinIntoString ("|"),
               "Quillon|Edit|Mark/Tag|View|Database|Transfer|Layout|DAW|Librarian|Sampler|Help");

    // The key test is a replaceable function, so no real keyboard state is involved.
    content->isAltHeldForMenus = [] { return false; };
    const auto plain = menuItems (menuNamed ("Quillon"));
    content->isAltHeldForMenus = [] { return true; };
    const auto withAlt = menuItems (menuNamed ("Quillon"));
    // The extra entries are appended, starting with a separator, so the plain menu stays a prefix
    // of the longer one.
    ASSERT_EQ (withAlt.size(), plain.size() + 5);
    EXPECT_EQ (withAlt[plain.size()], "-");
    EXPECT_EQ (withAlt[plain.size() + 1], "Log Running Apps");
    EXPECT_EQ (withAlt[plain.size() + 2], "Save Logs");
    EXPECT_EQ (withAlt[plain.size() + 3], "HTTP Test");

    // Every menu: separators never repeat or open a menu; an index beyond the names is empty.
    for (auto& name : content->getMenuBarNames())
        EXPECT_FALSE (hasRepeatedOrLeadingSeparator (menuNamed (name))) << name;
    EXPECT_EQ (content->getMenuForIndex (42, "Nothing").getNumItems(), 0);
}

TEST_F (ContentMenus, TheScriptsSubmenuIsOffWithoutASelectionAndAChosenScriptRuns)
{
    ASSERT_NE (content, nullptr);
    content->getResultsTable()->deselectAllRows();
    auto edit = menuItems (menuNamed ("Edit"));
    // Without a selection the submenu is disabled but still listed; it goes away only when there
    // are no scripts, as a later test shows.
    EXPECT_TRUE (edit.contains ("Execute Script>(off)"));
    ASSERT_NE (content->getScriptMenu(), nullptr);
    EXPECT_EQ (content->getScriptMenu()->getNumScripts(), 2);

    content->getResultsTable()->selectRow (1);
    EXPECT_TRUE (menuItems (menuNamed ("Edit")).contains ("Execute Script>"));

    // Choosing a script runs it over the selection and makes it the last script.
    content->menuItemSelected (QLScriptMenu::firstItemId + 1, 1);
    // Script items count from firstItemId. Rename has offset 0 and Tidy offset 1, so firstItemId +
    // 1 runs Tidy.
    EXPECT_EQ (content->getLastScript(), "Tidy");

    // Unknown ids and a script id this menu never handed out do nothing.
    content->menuItemSelected (QLScriptMenu::firstItemId + 7, 1);
    content->menuItemSelected (5000, 1);
    // Checks a low id under another menu, position 9, so an id alone must not be enough to start a
    // script.
    content->menuItemSelected (3, 9);
    EXPECT_EQ (content->getLastScript(), "Tidy");
}

struct ContentMenusWithoutScripts : public ContentMenus
{
    // Same start-up, but no Scripts folder is written, so the difference in the menu comes from
    // the scripts alone.
    ContentMenusWithoutScripts() : ContentMenus (false) {}
};

TEST_F (ContentMenusWithoutScripts, TheEditMenuHasNeitherTheScriptsSubmenuNorReexecute)
{
    ASSERT_NE (content, nullptr);
    // A row is selected, so the submenu can't be missing for want of a selection.
    content->getResultsTable()->selectRow (1);
    const auto edit = menuItems (menuNamed ("Edit")).joinIntoString ("|");
    EXPECT_FALSE (edit.contains ("Execute Script>")) << edit;
    EXPECT_FALSE (edit.contains ("Re-execute")) << edit;
    // Confirms that it was the Edit menu that was read, which makes the two absences above
    // meaningful.
    EXPECT_TRUE (edit.contains ("Undo"));
}

TEST_F (ContentMenus, LayoutMenusNumberTheScreensetsWithTheirLabelsAndRenameIsZeroBased)
{
    ASSERT_NE (content, nullptr);
    juce::ValueTree screensets ("screensets");
    for (auto* label : { "", "Edit", "Mix" })
    {
        juce::ValueTree entry ("screenset");
        entry.setProperty ("label", label, nullptr);
        screensets.appendChild (entry, nullptr);
    }
    // getChildWithName() returns the first match, so an existing list has to be removed or it
    // would hide the new one.
    app->v5Prefs.removeChild (app->v5Prefs.getChildWithName ("screensets"), nullptr);
    app->v5Prefs.appendChild (screensets, nullptr);

    // Held in a variable because findSubMenu() returns a pointer into it.
    const auto layout = menuNamed ("Layout");
    for (auto* name : { "Recall Layout", "Store Layout", "Rename Layout" })
    {
        const auto* sub = findSubMenu (layout, name);
        ASSERT_NE (sub, nullptr) << name;
        // Nine slots are offered although three are stored. An empty label gives the bare number,
        // as in slot 1, and slots without an entry look the same.
        EXPECT_EQ (menuItems (*sub).joinIntoString ("|"), "1|2 - Edit|3 - Mix|4|5|6|7|8|9") << name;
    }

    // A ValueTree is a shared reference, so this changes the entry already inside the preferences.
    // The menu has to be built again to show it.
    screensets.getChild (2).setProperty ("label", "", nullptr);
    // The temporary menu lives until the end of this statement, long enough for the submenu
    // pointer.
    EXPECT_EQ (menuItems (*findSubMenu (menuNamed ("Layout"), "Recall Layout"))[2], "3");

    std::vector<int> renamed;
    TrellisContentHooks::get().renameScreenset = [&] (int index) { renamed.push_back (index); };
    // The first slot has id 200, so 200 gives index 0 and 208 gives index 8, the ninth slot.
    content->menuItemSelected (200, 6);
    content->menuItemSelected (208, 6);
    EXPECT_EQ (renamed, (std::vector<int> { 0, 8 }));
}

TEST_F (ContentMenus, ADAWItemBecomesTheDAWPreferenceAndTheSessionIsReread)
{
    ASSERT_NE (content, nullptr);
    juce::StringPairArray running;
    running.set ("Pro Tools", "11");
    running.set ("Nuendo", "12");
    QLProcess::setRunningDAWMap (running);
    int sessions = 0;
    TrellisContentHooks::get().sessionPathChanged = [&] { ++sessions; };

    // The menu's items: "No DAW", then the running ones sorted.
    const int dawMenu = content->getMenuBarNames().indexOf ("DAW");
    // Pro Tools was set first, but sorting puts Nuendo ahead: id 1 is "No DAW", 2 Nuendo and 3 Pro
    // Tools. Getting Nuendo for 2 therefore proves the sorting as well.
    content->menuItemSelected (2, dawMenu);
    EXPECT_EQ (app->valuePrefs["daw"].toString(), "Nuendo");
    EXPECT_EQ (sessions, 1);

    // Beyond the running list, nothing.
    content->menuItemSelected (4, dawMenu);
    EXPECT_EQ (app->valuePrefs["daw"].toString(), "Nuendo");
    EXPECT_EQ (sessions, 1);
}

//==============================================================================
// The database menu's current name, over a content whose controller announces a server database.
TEST_F (ContentMenuBar, AServerDatabasesNameStartsWithTheMarkerAndItsSpace)
{
    std::vector<std::function<void (QLDatabaseController*, int)>> receivers;
    // Installed before make(), so that the view's request to be told about database changes is
    // caught here. The receivers are kept and called by hand in place of a real controller.
    TrellisContentHooks::get().connectDatabaseChanged = [&] (std::function<void (QLDatabaseController*, int)> receiver)
    {
        receivers.push_back (receiver);
        return boost::signals2::connection();
    };
    auto& view = make();
    EXPECT_EQ (view.getCurrentDatabaseMenuName(), "");

    qltest::CountingProvider server (3);
    model->setDataProvider (&server);
    ASSERT_FALSE (receivers.empty());
    for (auto& announce : receivers)
        announce (&server, 2);
    // The expected text is given through CharPointer_UTF8, because a plain char literal with bytes
    // beyond ASCII is not valid input for juce::String.
    EXPECT_EQ (view.getCurrentDatabaseMenuName(), juce::String (juce::CharPointer_UTF8 ("\xce\xa9 counting")));

    // The submenu offers the controller's list with the current name ticked; a server name
    // opens without its marker as a server database.
    const juce::String serverName (juce::CharPointer_UTF8 ("\xce\xa9 counting"));
    TrellisContentHooks::get().databaseList = [&] (bool)
    {
        return std::make_shared<juce::StringArray> (juce::StringArray { "Effects", serverName });
    };
    juce::StringArray opened;
    TrellisContentHooks::get().openDatabase = [&] (const juce::String& name, int type)
    {
        opened.add (name + ":" + juce::String (type));
        return true;
    };
    const auto database = view.getMenuForIndex (view.getMenuBarNames().indexOf ("Database"), "Database");
    const auto* submenu = findSubMenu (database, "Open Database");
    ASSERT_NE (submenu, nullptr);
    EXPECT_EQ (menuItems (*submenu).joinIntoString ("|"), "Effects|" + serverName);
    // Checks both directions: the current name is ticked and the other one is not.
    for (juce::PopupMenu::MenuItemIterator it (*submenu); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == serverName);

    const int databaseIndex = view.getMenuBarNames().indexOf ("Database");
    // The list has two names with ids 1 and 2, so 3 must open nothing.
    view.menuItemSelected (3, databaseIndex);   // not in the menu
    EXPECT_TRUE (opened.isEmpty());
    view.menuItemSelected (2, databaseIndex);
    view.menuItemSelected (1, databaseIndex);
    // Shows what the hook received, in the order chosen. The server name lost its marker and came
    // with type 2, while Effects came unchanged with type 3.
    EXPECT_EQ (opened.joinIntoString ("|"), "counting:2|Effects:3");
    // The provider is a local object and the model outlives it, so the model has to let go of it
    // first.
    model->setDataProvider (nullptr);
}

TEST_F (ContentMenus, SetFieldEditsTheSelectionThenFocusesTheResults)
{
    ASSERT_NE (model, nullptr);
    auto* commands = HQInitializer::getCommandManager();
    ASSERT_NE (commands, nullptr);

    // Records the ids of the commands that run, without taking part in them.
    struct Invocations : public juce::ApplicationCommandManagerListener
    {
        juce::Array<int> ids;
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override  { ids.add (info.commandID); }
        void applicationCommandListChanged() override {}
    } invocations;
    commands->addListener (&invocations);

    content->getResultsTable()->selectRangeOfRows (0, 1);
    model->setField ("Description", "door slam");
    // The command is posted and not run inside setField(), so it shows up only once the message
    // loop turns, as the wait below expects.
    EXPECT_FALSE (invocations.ids.contains (8368));   // after the current message
    EXPECT_TRUE (qltest::waitUntil ([&] { return invocations.ids.contains (8368); }));
    // The listener is a local object and has to be removed before the test ends.
    commands->removeListener (&invocations);

    auto database = controller->getDatabaseController();
    ASSERT_NE (database, nullptr);
    // Read back through the controller's database and not the table, so the edit is known to have
    // been stored. Records 0 and 1 were selected; record 2 was not and has to keep its empty
    // field.
    EXPECT_EQ (database->getFieldForRecID (database->recIDAtIndex (0), "Description"), "door slam");
    EXPECT_EQ (database->getFieldForRecID (database->recIDAtIndex (1), "Description"), "door slam");
    EXPECT_EQ (database->getFieldForRecID (database->recIDAtIndex (2), "Description"), "");
}

} // namespace
