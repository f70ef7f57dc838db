#include "../preferences/QLApplicationTestSupport.h"
#include "../TwoFieldTemplate.h"

#include "app/startup/HQInitializer.h"
#include "app/window/LuaMainWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowPlacement.h"
#include "app/content/TrellisContent.h"
#include "app/identity/QLApplicationName.h"
#include "app/identity/QLApplicationVersion.h"
#include "app/branding/QLCustomization.h"
#include "controller/QLAppController.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "scripting/mainstate/QLLua.h"
#include "widgets/components/browsing/LeftPanelSavedState.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace
{
/** 1920 by 1080 with a 40-pixel panel at the bottom. */
const QLDisplayArea mwTestDisplay { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } };

/** The number of the program's main windows on the desktop. */
int countMainWindows()
{
    int n = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        n += dynamic_cast<MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr ? 1 : 0;
    return n;
}

/** A support folder with the library template, the test display and a controller that each
    test makes anew; libraries are written into the Databases folder by makeLibrary. */
struct MainWindowFixture : public ::testing::Test
{
    TestApplication test;
    QLScopedDisplays displays { { mwTestDisplay } };
    QLApplication* app = nullptr;
    // Held for the whole test: the customisation lives while a reference does.
    QLCustomization::Ptr customization = QLCustomization::getInstance();

    MainWindowFixture()
    {
        qltest::prepareXServer();
        app = &test.start();
        app->setLanguage ("en");
        EXPECT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Music and FX").toRawUTF8()), 0);
        QLAppController::permitNewInstance();
        QLAppController::installProgramHooks();
    }

    ~MainWindowFixture() override
    {
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }

    void makeLibrary (const juce::String& name, int records = 1)
    {
        QLSQLiteController library;
        ASSERT_TRUE (library.createDatabase (name, "Music and FX", false).wasOk());

        for (int i = 0; i < records; ++i)
        {
            auto record = boost::make_shared<QLCFDictionary>();
            record->setString ("/sounds/" + name + juce::String (i) + ".wav", "FilePath");
            record->setString (name + juce::String (i) + ".wav", "Filename");
            ASSERT_GT (library.addRecord (record, true, 0, false), 0);
        }
    }

    /** The libraries opened, by the log; once the initializer runs, its log file is the log. */
    juce::StringArray openedLibraries() const
    {
        auto lines = test.log.lines();
        if (juce::Logger::getCurrentLogger() != &test.log)
            lines = juce::StringArray::fromLines (HQInitializer::getLogFile().loadFileAsString().removeCharacters ("\r"));

        juce::StringArray opened;
        for (auto& line : lines)
            if (line.startsWith ("Open Database:"))
                opened.add (line.fromFirstOccurrenceOf (":", false, false));
        return opened;
    }

    /** The keys of the preferences file in the order they were first stored. */
    juce::StringArray storedKeyOrder()
    {
        test.restart();
        auto xml = juce::parseXML (test.support.getChildFile ("QLHQPrefsWinBeta.xml"));
        juce::StringArray keys;
        if (xml != nullptr)
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                keys.add (value->getStringAttribute ("name"));
        return keys;
    }
};

//==============================================================================
TEST (MainWindowPlacement, StoredBoundsAreFittedOntoTheNearestDisplaysUserArea)
{
    struct Case { juce::Point<int> position; int width, height; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { { 0, 0 }, 1500, 1000, { 0, 0, 1500, 1000 } },          // a first start: the defaults
        { { 0, 0 }, 600, 1000, { 0, 0, 700, 1000 } },            // the least width
        { { 0, 0 }, 2500, 1000, { 0, 0, 1920, 1000 } },          // wider than the user area
        { { 0, 0 }, 1500, 100, { 0, 0, 1500, 400 } },            // the least height
        { { 0, 0 }, 1500, 1200, { 0, 0, 1500, 1040 } },          // higher than the user area
        { { -5000, -5000 }, 1500, 1000, { 0, 0, 1500, 1000 } },  // off every display
        { { 120, 80 }, 900, 500, { 120, 80, 900, 500 } },
        { { 1000, 200 }, 1500, 1000, { 1000, 200, 1500, 1000 } }, // partly off the right edge: kept
        // Pulled to the bottom or right edge the window would be wholly outside: moved inside.
        { { 300, 5000 }, 1500, 1000, { 300, 40, 1500, 1000 } },
        { { 9000, 500 }, 1500, 1000, { 420, 40, 1500, 1000 } },
        { { 1920, 0 }, 700, 400, { 1220, 0, 700, 400 } },
    };

    for (auto& c : cases)
    {
        const auto placement = MainWindowPlacement::compute ({ mwTestDisplay }, c.position, c.width, c.height);
        EXPECT_EQ (placement.bounds, c.expected) << c.position.toString() << " " << c.width << "x" << c.height;
        EXPECT_EQ (placement.maximumWidth, 1920);
        EXPECT_EQ (placement.maximumHeight, 1040);
    }
}

TEST (MainWindowPlacement, ASecondDisplayGetsItsOwnUserAreaAndTheLimitsSpanBoth)
{
    const std::vector<QLDisplayArea> both { { { 0, 40, 1920, 1080 }, { 0, 80, 1920, 1040 } },
                                            { { 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1000 } } };

    // On the second display; then pulled up into the first display's user area below its panel.
    EXPECT_EQ (MainWindowPlacement::compute (both, { 2000, 10 }, 1500, 1000).bounds, juce::Rectangle<int> (2000, 10, 1280, 1000));
    EXPECT_EQ (MainWindowPlacement::compute (both, { -5000, 0 }, 1500, 1000).bounds, juce::Rectangle<int> (0, 80, 1500, 1000));

    const auto placement = MainWindowPlacement::compute (both, {}, 1500, 1000);
    EXPECT_EQ (placement.maximumWidth, 3200);
    EXPECT_EQ (placement.maximumHeight, 1120);
}

//==============================================================================
TEST_F (MainWindowFixture, AFirstStartShowsTheTitledWindowAtTheDefaultPlaceWithTheContent)
{
    makeLibrary ("Effects");
    MainWindow window;

    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1500, 1000));
    EXPECT_EQ (window.getName(), "Quillon Razi - build " + getQLApplicationVersion());
    EXPECT_EQ (MainWindow::getWindowTitle(), getQLApplicationName() + " - build " + getQLApplicationVersion());
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour::fromRGB (92, 104, 110));
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());

    auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 700);
    EXPECT_EQ (limits->getMinimumHeight(), 400);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 1040);

    ASSERT_NE (window.getContent(), nullptr);
    EXPECT_EQ (window.getContent()->getParentComponent(), &window);
    EXPECT_EQ (openedLibraries(), juce::StringArray { "Effects" });
}

TEST_F (MainWindowFixture, StoredBoundsAndTheCustomBackgroundAreUsed)
{
    app->setIntPreference ("mainWindowPosX", -5000);
    app->setIntPreference ("mainWindowPosY", -5000);
    app->setIntPreference ("mainWindowWidth", 600);
    app->setIntPreference ("mainWindowHeight", 5000);
    customization->setCustomColour ("MainWindowBGColour", "FF102030");

    {
        MainWindow window;
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 700, 1040));
        EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff102030));
    }
}

TEST_F (MainWindowFixture, TheCloseButtonQuitsAndTheWindowStoresItsBoundsInOrderAsItGoes)
{
    makeLibrary ("Effects");
    {
        MainWindow window;
        window.setBounds (50, 60, 1200, 800);
        window.closeButtonPressed();
        EXPECT_EQ (test.quitRequests, 1);
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_FALSE (app->getPreference ("mainWindowWidth").isNotEmpty());
    }

    EXPECT_EQ (app->getIntPreference ("mainWindowWidth", 0), 1200);
    EXPECT_EQ (app->getIntPreference ("mainWindowHeight", 0), 800);
    EXPECT_EQ (app->getIntPreference ("mainWindowPosX", 0), 50);
    EXPECT_EQ (app->getIntPreference ("mainWindowPosY", 0), 60);

    auto keys = storedKeyOrder();
    const auto width = keys.indexOf ("mainWindowWidth");
    ASSERT_GE (width, 0) << keys.joinIntoString (",");
    EXPECT_EQ (keys[width + 1], "mainWindowHeight");
    EXPECT_EQ (keys[width + 2], "mainWindowPosX");
    EXPECT_EQ (keys[width + 3], "mainWindowPosY");
}

//==============================================================================
TEST_F (MainWindowFixture, TheStartupLibraryIsTheFirstRuleThatAppliesAndAFailureTriesNoOther)
{
    struct Case
    {
        const char* description;
        const char* libraryName;
        const char* lastOpened;
        juce::StringArray libraries, broken;
        juce::StringArray expectedOpened;
        const char* expectedCurrent;
    };

    const Case cases[] = {
        { "the customisation's library", "Branded", "Fixture", { "Aardvark", "Branded", "Fixture" }, {}, { "Branded" }, "Branded" },
        { "its file is missing: the last one", "Branded", "Fixture", { "Aardvark", "Fixture" }, {}, { "Fixture" }, "Fixture" },
        { "no last one: the first by name", "", "", { "Zebra", "Aardvark" }, {}, { "Aardvark" }, "Aardvark" },
        { "the last one is gone: the first by name", "", "Gone", { "Zebra", "Aardvark" }, {}, { "Aardvark" }, "Aardvark" },
        { "a broken customisation library stays the only try", "Branded", "Fixture", { "Fixture" }, { "Branded" }, { "Branded" }, "" },
        { "a broken first library stays the only try", "", "", { "Zebra" }, { "Aardvark" }, { "Aardvark" }, "" },
        { "a broken last one falls through to the listing, without it", "", "Broken", { "Fixture" }, { "Broken" }, { "Broken", "Fixture" }, "Fixture" },
        { "a broken last one alone is tried once", "", "Broken", {}, { "Broken" }, { "Broken" }, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        QLSQLiteController::getDatabasesFolder().deleteRecursively();
        for (auto& name : c.libraries)
            makeLibrary (name);
        for (auto& name : c.broken)
        {
            QLSQLiteController::getDatabasesFolder().createDirectory();
            QLSQLiteController::getDatabasesFolder().getChildFile (name + ".sqlite").replaceWithText ("not a library");
        }

        customization->setLibraryName (c.libraryName);
        app->setPreference ("lastOpenedDB", c.lastOpened);
        storeLeftPanelSavedState ({ "Category", "Gone", "Description" });
        test.log.clear();

        {
            MainWindow window;
            EXPECT_EQ (openedLibraries(), c.expectedOpened);

            auto* controller = QLAppController::getInstanceWithoutCreating();
            ASSERT_NE (controller, nullptr);
            auto database = controller->getDatabaseController();
            EXPECT_EQ (database != nullptr ? database->getDatabaseName() : juce::String(), c.expectedCurrent);

            // Only the last library gets the left panel's saved fields back.
            ASSERT_NE (window.getContent(), nullptr);
            const bool lastOneOpened = juce::String (c.expectedCurrent) == c.lastOpened && c.expectedCurrent != juce::String();
            const juce::StringArray restored = lastOneOpened ? juce::StringArray ("Category", "Description") : juce::StringArray();
            EXPECT_EQ (window.getContent()->getSavedFacetFields(), restored);
        }

        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();
    }
}

//==============================================================================
/** Records the command invocations that reach it. */
class RecordingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override  { commands.add (MainWindow::createNewDatabaseCommand); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Create a New Database", {}, "Database", 0);
        info.commandID = id;
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        return true;
    }

    juce::Array<juce::CommandID> performed;
};

/** The start-up path itself: the initializer makes the window through `MW.new`. */
struct MainWindowStartup : public MainWindowFixture
{
    juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    qltest::TempFolder home;

    MainWindowStartup()  { ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1); }
    ~MainWindowStartup() override  { ::setenv ("HOME", previousHome.toRawUTF8(), 1); }
};

TEST_F (MainWindowStartup, AnEmptyDatabasesFolderAsksForANewLibraryOnceStartupHasReturned)
{
    HQInitializer::Ptr initializer = new HQInitializer();
    ASSERT_TRUE (initializer->isComplete());
    ASSERT_EQ (countMainWindows(), 1);

    auto* commands = HQInitializer::getCommandManager();
    ASSERT_NE (commands, nullptr);
    RecordingCommandTarget target;
    commands->registerAllCommandsForTarget (&target);
    commands->setFirstCommandTarget (&target);

    EXPECT_TRUE (target.performed.isEmpty());
    EXPECT_TRUE (openedLibraries().isEmpty());
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! target.performed.isEmpty(); }));
    qltest::runMessageLoopFor (50);   // shows that it asks once
    EXPECT_EQ (target.performed, juce::Array<juce::CommandID> { 8240 });

    commands->setFirstCommandTarget (nullptr);
    initializer = nullptr;
    EXPECT_EQ (countMainWindows(), 0);
}

// What the start-up script saw of the key mappings of command 8240.
juce::Array<juce::KeyPress> mwKeysSeenByTheScript;
int mwScriptRuns = 0;

int mwProbeKeyMappings (lua_State*)
{
    ++mwScriptRuns;
    if (auto* commands = HQInitializer::getCommandManager())
        mwKeysSeenByTheScript = commands->getKeyMappings()->getKeyPressesAssignedToCommand (8240);
    return 0;
}

TEST_F (MainWindowStartup, StoredKeyMappingsAreAppliedBeforeTheStartupScriptRuns)
{
    makeLibrary ("Effects");

    // The framework's own key-mapping file, as the preferences window stores it.
    const juce::KeyPress mapped ('n', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    {
        juce::ApplicationCommandManager scratch;
        RecordingCommandTarget target;
        scratch.registerAllCommandsForTarget (&target);
        scratch.getKeyMappings()->addKeyPress (8240, mapped);
        auto xml = scratch.getKeyMappings()->createXml (false);
        ASSERT_EQ (xml->getTagName(), "KEYMAPPINGS");
        ASSERT_TRUE (xml->writeTo (test.support.getChildFile ("keymappings.xml")));
    }

    auto* L = QLLua::getInstance()->getLuaState();
    lua_pushcfunction (L, mwProbeKeyMappings);
    lua_setglobal (L, "probeKeyMappings");
    ASSERT_EQ (QLLua::getInstance()->runString ("package.preload.startupscript = function () probeKeyMappings () end"), 0);

    HQInitializer::Ptr initializer = new HQInitializer();
    ASSERT_EQ (countMainWindows(), 1);
    EXPECT_EQ (mwScriptRuns, 1);
    EXPECT_TRUE (mwKeysSeenByTheScript.contains (mapped));
    EXPECT_FALSE (HQInitializer::getLogFile().loadFileAsString().contains ("[ ERROR ] 1:"));

    initializer = nullptr;
}

TEST_F (MainWindowStartup, CollectingMainwDeletesTheWindowOnceAndStoresItsBounds)
{
    makeLibrary ("Effects");
    HQInitializer::Ptr initializer = new HQInitializer();
    ASSERT_EQ (countMainWindows(), 1);
    auto* L = QLLua::getInstance()->getLuaState();

    lua_getglobal (L, "mainw");
    ASSERT_EQ (lua_type (L, -1), LUA_TUSERDATA);
    ASSERT_NE (lua_getmetatable (L, -1), 0);
    luaL_getmetatable (L, "mwmeta");
    EXPECT_TRUE (lua_rawequal (L, -1, -2));
    lua_settop (L, 0);

    // A finaliser called by hand deletes the window; the collector's later call finds nothing.
    ASSERT_EQ (QLLua::getInstance()->runString ("getmetatable (mainw).__gc (mainw)"), 0);
    EXPECT_EQ (countMainWindows(), 0);
    EXPECT_EQ (app->getIntPreference ("mainWindowWidth", 0), 1500);

    ASSERT_EQ (QLLua::getInstance()->runString ("getmetatable (mainw).__gc (mainw) mainw = nil collectgarbage ('collect')"), 0);
    EXPECT_EQ (countMainWindows(), 0);
    lua_settop (L, 0);

    initializer = nullptr;
}

TEST_F (MainWindowStartup, SettingMainwToNilAndCollectingDeletesTheWindow)
{
    makeLibrary ("Effects");
    HQInitializer::Ptr initializer = new HQInitializer();
    ASSERT_EQ (countMainWindows(), 1);
    EXPECT_EQ (openedLibraries(), juce::StringArray { "Effects" });

    ASSERT_EQ (QLLua::getInstance()->runString ("mainw = nil collectgarbage ('collect')"), 0);
    EXPECT_EQ (countMainWindows(), 0);
    EXPECT_EQ (app->getIntPreference ("mainWindowHeight", 0), 1000);

    initializer = nullptr;
}
}
