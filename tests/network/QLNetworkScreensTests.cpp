/*
 * Puts the network pages and windows on a display and checks the pixels they draw. The fixture
 * prepares the display, the alerts, the folders and the main Lua state for each test. A test then
 * fills the preferences or data, builds its component and passes it to show, which returns an
 * image of what the component drew, and holdsColour searches such an image for an expected colour.
 */
#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "network/QLHTTPAuditionPrefs.h"
#include "network/QLMappingPreferences.h"
#include "network/QLTunequillViews.h"
#include "network/folderselector/QLRDBSelector.h"
#include "network/signing/QLSignature.h"
#include "network/catalogue/TQErrorMessage.h"
#include "network/catalogue/TunequillHolders.h"
#include "foundation/values/QLCFArray.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"
#include "scripting/ui/LuaInterfaceModules.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

#include <cstdlib>
#include <cmath>

namespace
{
/** The network pages and windows on a real (virtual) screen. With QL_SCREENSHOT_DIR set, each
    screen is also written there as a PNG of the whole display, for a person to look at. */
struct ScreensFixture : ::testing::Test
{
    ScreensFixture()
    {
        qltest::prepareXServer();
        // A box the start-up configuration raises is recorded, never left waiting for a click.
        QLAlertPresenter::install (&alerts);
        // Both folder overrides are set before the application is asked for, so that what it reads
        // from those folders comes from the test's own and not from a user's settings.
        QLApplication::setSupportFolderOverride (support.get());
        // The icon packs the build makes lie in the program's Resources folder.
        QLApplication::setProgramFolderOverride (juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app"));
        app = QLApplication::getInstance();
        // The main state as start-up leaves it for the customisation (qlsystem, the paths).
        configureLuaState (QLLua::getInstance()->getLuaState());
        customization = QLCustomization::getInstance();
    }

    // The customisation and the application are let go before the folder overrides they were made
    // under are cleared. The presenter was given a pointer to the alerts member, so it is
    // withdrawn here, while that member still exists.
    ~ScreensFixture() override
    {
        customization = nullptr;
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setSupportFolderOverride ({});
    }

    /** Puts the component on the screen, waits until it shows and returns what it drew. */
    juce::Image show (juce::Component& component, const char* screenName)
    {
        // A top-level window may be on the desktop already, and adding it again with other style
        // flags would make JUCE replace its native window.
        if (! component.isOnDesktop())
            component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setTopLeftPosition (40, 40);
        component.setVisible (true);
        component.toFront (false);
        EXPECT_TRUE (qltest::waitUntil ([&] { return component.isShowing(); }));
        qltest::deliverPostedMessages();
        component.repaint();
        // repaint only marks the area as dirty, so the pending painting is carried out here
        // instead of at some later turn of the message loop.
        if (auto* peer = component.getPeer())
            peer->performAnyPendingRepaintsNow();
        // At scale 1.0 one image pixel is one component pixel, so tests can use component
        // coordinates on the result.
        auto drawn = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        if (const char* folder = std::getenv ("QL_SCREENSHOT_DIR"))
        {
            // What the component drew, and the display once the window manager-less server has
            // mapped and exposed the window (given half a second of the message loop).
            const juce::File shots (folder);
            juce::FileOutputStream out (shots.getChildFile (juce::String (screenName) + ".png"));
            // JUCE opens an existing file for appending, so the stream is wound back and cut off
            // to replace the picture of an earlier run.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (drawn, out);
            // The condition is never true, so this is simply a wait of half a second that keeps
            // messages flowing.
            qltest::waitUntil ([] { return false; }, 0.5);
            // The single quotes keep a path with spaces together as one argument for the shell.
            const auto command = "import -window root '" + shots.getChildFile (juce::String (screenName) + "-screen.png").getFullPathName() + "'";
            EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
        }
        return drawn;
    }

    /** Whether a pixel is the colour, each component within the tolerance (for what is drawn
        translucent). */
    static bool holdsColour (const juce::Image& image, juce::Colour colour, int tolerance = 0)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Only fully opaque pixels count. With a tolerance of 24, a wanted component of
                // 0xf9 (249) accepts 225 up to 255; with 0 the match must be exact.
                if (p.getAlpha() == 0xff && near (p.getRed(), colour.getRed()) && near (p.getGreen(), colour.getGreen())
                    && near (p.getBlue(), colour.getBlue()))
                    return true;
            }
        return false;
    }

    // Declared first, so JUCE is started before the members below are made and shut down only
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    QLRecordingAlertPresenter alerts;
    qltest::TempFolder support;
    QLApplication::Ptr app;
    QLCustomization::Ptr customization;
};

using NetworkScreens = ScreensFixture;

TEST_F (NetworkScreens, TheHTTPPageAndItsMappingEditorDraw)
{
    auto& prefs = app->v5Prefs;
    prefs.setProperty ("useHTTP", true, nullptr);
    prefs.setProperty ("httpurl", "http://library.example/files/", nullptr);
    prefs.setProperty ("useHttpMappings", true, nullptr);
    prefs.setProperty ("s3accessID", "AKIDEXAMPLE", nullptr);
    prefs.setProperty ("s3region", "eu-west-1", nullptr);
    // Unlike its neighbours, the secret is stored in encoded form, as a child tree and not as a
    // property. The encoding takes the application's short name as its second input.
    prefs.getOrCreateChildWithName ("s3secret", nullptr).appendChild (QLSignature::encodeSecureSetting ("secret", app->getShortName()), nullptr);
    auto mappings = prefs.getOrCreateChildWithName ("httpmappings", nullptr);
    // Each text is a source and a destination split at the first bar: "/Volumes/Lib|/audio" gives
    // src "/Volumes/Lib" and dest "/audio".
    for (auto* pair : { "/Volumes/Lib|/audio", "^/Archive/(.*)$|/old/$1" })
    {
        juce::ValueTree row ("map");
        row.setProperty ("src", juce::String (pair).upToFirstOccurrenceOf ("|", false, false), nullptr);
        row.setProperty ("dest", juce::String (pair).fromFirstOccurrenceOf ("|", false, false), nullptr);
        mappings.appendChild (row, nullptr);
    }
    // Only the second row is a regular expression; the $1 in its destination refers to the group
    // in parentheses in its source.
    mappings.getChild (1).setProperty ("regex", true, nullptr);

    {
        QLHTTPAuditionPrefs page;
        // The height of 10 is only a start. The page is expected to grow to fit its contents,
        // which the check for more than 400 confirms.
        page.setSize (700, 10);
        const auto drawn = show (page, "http-page");
        EXPECT_EQ (drawn.getPixelAt (3, 3).getARGB(), 0xff5b5b5eu);     // the title band
        EXPECT_EQ (drawn.getPixelAt (3, 60).getARGB(), 0xff323030u);    // the page
        EXPECT_GT (page.getHeight(), 400);
        EXPECT_EQ (page.mappingHolder->getHeight(), 70);
    }
    {
        // A ValueTree is a handle to shared data, so the editor works on the same two rows that
        // were appended above.
        HTTPMappingHolder editor (mappings);
        editor.setSize (560, 120);
        const auto drawn = show (editor, "mapping-editor");
        EXPECT_EQ (editor.treeView.getNumRowsInTree(), 2);
        EXPECT_FALSE (drawn.isNull());
    }
}

TEST_F (NetworkScreens, TheCatalogueDialogAndPlaylistsWindowDraw)
{
    app->extraPrefs.setProperty ("lasttqurl", "http://catalogue.example", nullptr);
    app->extraPrefs.setProperty ("lasttqname", "ann", nullptr);

    bool dialogShown = false;
    // dialogRunner returns a reference to a replaceable function. This one stands in for the modal
    // loop: it draws the dialog and answers at once, so nothing waits for a click.
    TunequillHelpers::dialogRunner() = [&] (juce::Component& dialog)
    {
        const auto drawn = show (dialog, "catalogue-dialog");
        EXPECT_TRUE (holdsColour (drawn, juce::Colour (0xffd3d3d3)));
        // The title is written dark on the light background.
        EXPECT_TRUE (holdsColour (drawn.getClippedImage ({ 0, 0, drawn.getWidth(), 50 }), juce::Colours::black, 60));
        dialogShown = true;
        return 0;   // Cancel
    };
    lua_State* plain = luaL_newstate();
    EXPECT_FALSE (TQErrorMessage::show (plain, app->extraPrefs));
    lua_close (plain);
    // The handler refers to the local dialogShown, so it is taken out before it could be called
    // after the test.
    TunequillHelpers::dialogRunner() = {};
    EXPECT_TRUE (dialogShown);

    installLuaInterfaceModuleHooks();
    QLTunequillViews::install();
    auto* holder = new TunequillHelpers::TunequillHolders();
    auto* L = holder->getLuaState();
    // Builds Library with the children Sound Effects, holding Doors and Rain, and Score. The tree
    // is kept in the global root so that the C++ side can fetch it, and a result of 0 means the
    // script ran without an error.
    ASSERT_EQ (luaL_dostring (L, "root = qltreeviewitem({name = 'Library'})\n"
                                 "local sfx = root:addChildItem({name = 'Sound Effects'})\n"
                                 "sfx:addChildItem({name = 'Doors', id = 1, trackcount = 12})\n"
                                 "sfx:addChildItem({name = 'Rain', id = 2, trackcount = 1})\n"
                                 "root:addChildItem({name = 'Score', id = 3, trackcount = 4})"), 0);
    lua_getglobal (L, "root");
    // lua_getglobal has just pushed the tree, so the top of the stack is its index. The stack is
    // emptied afterwards.
    holder->showPlaylists (L, lua_gettop (L));
    lua_settop (L, 0);

    auto* views = dynamic_cast<QLTunequillViews*> (holder->getViews());
    ASSERT_NE (views, nullptr);
    TunequillHelpers::PlaylistImport import;
    import.title = "Doors";
    // LUA_NOREF is Lua's mark for no reference, so no Lua callback goes with this import.
    holder->showProgress (import, LUA_NOREF);
    holder->setProgress (0.4);
    // The panel moves into view over time, and a picture taken before it arrives would miss it.
    ASSERT_TRUE (qltest::waitUntil ([&] { return views->getProgressPanel()->getY() >= 5; }));

    auto* window = views->getWindow();
    ASSERT_NE (window, nullptr);
    const auto drawn = show (*window, "playlists-window");
    EXPECT_EQ (window->getName(), "Tunequill Playlists");
    EXPECT_TRUE (holdsColour (drawn, juce::Colour (0xff373737)));   // the playlists' background
    EXPECT_TRUE (holdsColour (drawn, juce::Colour (0xfff9f9f9), 24));   // the progress panel, at 90 %
    // Its title is legible: dark text left of the bar.
    auto* panel = views->getProgressPanel();
    // The image is of the window, so the panel's area is converted to window coordinates. It
    // starts at x 20 and leaves out the last 210 pixels, where the bar is: a panel 600 wide is
    // searched from 20 to 390.
    const auto titleArea = window->getLocalArea (panel, juce::Rectangle<int> (20, 0, panel->getWidth() - 230, panel->getHeight()));
    EXPECT_TRUE (holdsColour (drawn.getClippedImage (titleArea), juce::Colour (0xff323030), 60));

    // The holder goes first, while the Lua state it worked with is still open; closing the state
    // before it would leave the holder with a dead pointer.
    delete holder;
    lua_close (L);
}

TEST_F (NetworkScreens, TheFolderSelectorDrawsItsIcon)
{
    QLRDBSelector selector;
    // The folders are handed over before the selector is sized and shown, so the picture is of one
    // that has folders to offer.
    selector.setFolders (boost::make_shared<QLCFArray> (juce::StringArray ({ "/Volumes/Disk1/Sounds", "/Users/ann" })));
    selector.setSize (70, 70);
    const auto drawn = show (selector, "folder-selector");
    EXPECT_TRUE (holdsColour (drawn, juce::Colour (0xffd3d3d3)));
}
}
