#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"
#include "controller/delegates/QLPlaylistSpotting.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLCurlConnector.h"
#include "network/QLTunequillViews.h"
#include "network/catalogue/QLDaemonConnector.h"
#include "network/catalogue/TQErrorMessage.h"
#include "network/catalogue/TunequillConnectionComponent.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scripting/host/QLTQConnector.h"
#include "scripting/ui/LuaInterfaceModules.h"
#include "waveform/pathhash/QLPathHash.h"

#include <lua.hpp>
#include <sys/stat.h>

namespace
{
struct RecordingPresenter : public QLAlertPresenter
{
    void show (const QLAlert& alert) override  { shown.push_back ({ alert.title, alert.text }); }
    int ask (const QLAlert& alert) override    { shown.push_back ({ alert.title, alert.text }); return 1; }
    std::vector<std::pair<juce::String, juce::String>> shown;
};

struct RecordingSpotting : public QLPlaylistSpotting
{
    void addPlaylistToSpotList (const QLSpotPlaylist& playlist) override  { received.push_back (playlist); }
    std::vector<QLSpotPlaylist> received;
};

juce::TextEditor* editorNamed (juce::Component& root, const juce::String& name)
{
    for (auto* c : root.getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (c); editor != nullptr && c->getName() == name)
            return editor;
        if (auto* found = editorNamed (*c, name))
            return found;
    }
    return nullptr;
}

struct CatalogueFixture : ::testing::Test
{
    CatalogueFixture()
    {
        qltest::prepareXServer();
        QLApplication::setSupportFolderOverride (support.get());
        QLApplication::setProgramFolderOverride (program.get());
        app = QLApplication::getInstance();
        app->v5Prefs.setProperty ("tunequillChallenge", "0123456789abcdef0123456789abcdef", nullptr);
        QLAlertPresenter::install (&presenter);
        QLPlaylistSpotting::installed() = &spotting;
        QLTunequillViews::install();
        installLuaInterfaceModuleHooks();
        TunequillHelpers::dialogRunner() = [this] (juce::Component& dialog)
        {
            if (auto* url = editorNamed (dialog, "ipaddress")) url->setText (typedURL);
            if (auto* user = editorNamed (dialog, "username")) user->setText ("ann");
            if (auto* password = editorNamed (dialog, "password")) password->setText ("pw");
            return dialogResult;
        };
    }

    ~CatalogueFixture() override
    {
        if (state != nullptr)
            lua_close (state);
        TunequillHelpers::TunequillHolders::setViewsFactory ({});
        TunequillHelpers::dialogRunner() = {};
        QLPlaylistSpotting::installed() = nullptr;
        QLAlertPresenter::install (nullptr);
        app = nullptr;
        QLApplication::setProgramFolderOverride ({});
        QLApplication::setSupportFolderOverride ({});
    }

    void writeScript (const juce::String& body)
    {
        program.child ("Resources").createDirectory();
        program.child ("Resources/tunequill.lua").replaceWithText ("return function (login)\n" + body + "\nend\n");
    }

    lua_State* connect()
    {
        state = QLTQConnector::create (app->extraPrefs);
        qltest::deliverPostedMessages();
        return state;
    }

    juce::String global (const char* name)
    {
        lua_getglobal (state, name);
        const juce::String value = lua_isnil (state, -1) ? juce::String ("nil") : (lua_isboolean (state, -1) ? juce::String (lua_toboolean (state, -1) ? "true" : "false") : juce::String::fromUTF8 (lua_tostring (state, -1)));
        lua_settop (state, 0);
        return value;
    }

    QLTunequillViews* views() const
    {
        lua_getglobal (state, "TQHolder");
        lua_getfield (state, -1, "_proxy");
        auto** holder = static_cast<TunequillHelpers::TunequillHolders**> (lua_touserdata (state, -1));
        lua_settop (state, 0);
        return dynamic_cast<QLTunequillViews*> ((*holder)->getViews());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    qltest::TempFolder support, program;
    QLApplication::Ptr app;
    RecordingPresenter presenter;
    RecordingSpotting spotting;
    juce::String typedURL { "host/a/b" };
    int dialogResult = 1;
    lua_State* state = nullptr;
};

TEST (TunequillConnectionComponent, AddressesAreNormalised)
{
    const struct { const char* typed; const char* address; } cases[] = {
        { "host", "http://host" }, { "http://host/", "http://host" }, { "http://host/a/b", "http://host" },
        { "host/path/", "http://host" }, { "HTTPS://host:8080/a", "HTTPS://host:8080" }, { "Http://h", "Http://h" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TunequillConnectionComponent::normaliseServiceURL (c.typed), juce::String (c.address)) << c.typed;
}

using Tunequill = CatalogueFixture;

TEST_F (Tunequill, ScriptStatusDecidesTheConnection)
{
    // Two results are a failure, shown once the message is delivered; the state is closed.
    writeScript ("serviceIP = login.serviceIP; return 404, 'Not Found'");
    EXPECT_EQ (connect(), nullptr);
    ASSERT_EQ (presenter.shown.size(), 1u);
    EXPECT_EQ (presenter.shown[0].first, "Connection Error");
    EXPECT_EQ (presenter.shown[0].second, "HTTP Error:404 Not Found");

    // A script error is logged, without an alert.
    qltest::LogCapture log;
    writeScript ("error ('broken')");
    EXPECT_EQ (connect(), nullptr);
    EXPECT_TRUE (log.contains ("[ ERROR ] 2:"));
    EXPECT_TRUE (log.contains ("broken"));
    EXPECT_EQ (presenter.shown.size(), 1u);

    // One value is success: the state stays, with what the script was given.
    writeScript ("seen = login.serviceIP .. ' ' .. login.username .. ' ' .. login.password; return true");
    ASSERT_NE (connect(), nullptr);
    EXPECT_EQ (global ("seen"), "http://host ann pw");
}

TEST_F (Tunequill, MissingScriptAndCancel)
{
    EXPECT_EQ (connect(), nullptr);
    ASSERT_EQ (presenter.shown.size(), 1u);
    EXPECT_EQ (presenter.shown[0].first, "Error");
    EXPECT_EQ (presenter.shown[0].second, "Missing tunequill.lua support file.");

    // Cancel still keeps what was typed; the password never goes into the preferences.
    dialogResult = 0;
    writeScript ("return true");
    EXPECT_EQ (connect(), nullptr);
    EXPECT_EQ (app->extraPrefs.getProperty ("lasttqurl").toString(), "http://host");
    EXPECT_EQ (app->extraPrefs.getProperty ("lasttqname").toString(), "ann");
    EXPECT_FALSE (app->extraPrefs.hasProperty ("lasttqpass"));
    EXPECT_EQ (QLDaemonConnector::loadLastPassword(), "pw");
    EXPECT_FALSE (QLDaemonConnector::getPasswordFile().loadFileAsString().contains ("pw\n"));

    TunequillConnectionComponent panel (app->extraPrefs);
    EXPECT_EQ (editorNamed (panel, "password")->getText(), "pw");
}

TEST_F (Tunequill, LoginDigestAndStoredLogins)
{
    writeScript ("c = QLDaemonConnector.tunequillLogin ('u', 'p'); r = c.response; ch = c.challenge; n = c.username\n"
                 "QLDaemonConnector.saveLogin ({ serviceIP = 'http://h', username = 'first', password = 's1' })\n"
                 "QLDaemonConnector:saveLogin ({ serviceIP = 'http://h', username = 'second', password = 's2' })\n"
                 "ok, err = pcall (QLDaemonConnector.saveLogin, 'a', 'b', 'c')\n"
                 "return true");
    ASSERT_NE (connect(), nullptr);

    const auto md5 = [] (const juce::String& t) { return juce::MD5 (t.toUTF8()).toHexString(); };
    EXPECT_EQ (global ("r"), md5 ("u:" + md5 ("p") + ":0123456789abcdef0123456789abcdef"));
    EXPECT_EQ (global ("ch"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (global ("n"), "u");
    EXPECT_TRUE (global ("err").contains ("pass in the credentials"));

    const auto logins = app->extraPrefs.getChildWithName ("tqlogins");
    ASSERT_EQ (logins.getNumChildren(), 1);
    const auto entry = logins.getChild (0);
    EXPECT_EQ (entry.getType().toString(), "login" + sha1OfString ("http://h"));
    EXPECT_EQ (entry.getProperty ("username").toString(), "second");
    EXPECT_GT ((juce::int64) entry.getProperty ("logintime"), (juce::int64) 0);
    EXPECT_FALSE (entry.hasProperty ("password"));
    EXPECT_FALSE (app->extraPrefs.toXmlString().contains ("s2"));
    EXPECT_EQ (QLDaemonConnector::loadSavedPassword ("http://h"), "s2");

    struct stat info {};
    ASSERT_EQ (::stat (QLDaemonConnector::getPasswordFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);
}

TEST_F (Tunequill, RecentLoginsAreListedMostRecentFirst)
{
    auto logins = app->extraPrefs.getOrCreateChildWithName ("tqlogins", nullptr);
    for (auto time : { 100, 300, 200 })
    {
        juce::ValueTree login ("login" + juce::String (time));
        login.setProperty ("serviceIP", "http://h" + juce::String (time), nullptr);
        login.setProperty ("logintime", (juce::int64) time, nullptr);
        logins.appendChild (login, nullptr);
    }
    TunequillConnectionComponent panel (app->extraPrefs);
    juce::StringArray order;
    for (const auto& login : logins)
        order.add (login.getProperty ("logintime").toString());
    EXPECT_EQ (order, juce::StringArray ({ "300", "200", "100" }));

    juce::StringArray menu;
    const auto recallMenu = panel.makeRecallMenu();
    for (juce::PopupMenu::MenuItemIterator it (recallMenu); it.next();)
        menu.add (it.getItem().text);
    EXPECT_EQ (menu, juce::StringArray ({ "http://h300", "http://h200", "http://h100" }));
}

TEST_F (Tunequill, PlaylistsWindowProgressAndImport)
{
    writeScript ("return true");
    ASSERT_NE (connect(), nullptr);

    const auto run = [this] (const char* chunk)
    {
        if (luaL_dostring (state, chunk) != 0)
        {
            ADD_FAILURE() << lua_tostring (state, -1);
            lua_settop (state, 0);
        }
    };

    run ("root = qltreeviewitem ({ name = 'Library' }); QLDaemonConnector.showPlaylists (root)");
    auto* v = views();
    ASSERT_NE (v, nullptr);
    auto* window = v->getWindow();
    auto* view = v->getPlaylistsView();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Tunequill Playlists");
    run ("root2 = qltreeviewitem ({ name = 'Other' }); QLDaemonConnector.showPlaylists (root2)");
    EXPECT_EQ (v->getWindow(), window);
    EXPECT_EQ (v->getPlaylistsView(), view);

    // Progress panels: a second replaces the first; they aim inside the holder.
    run ("p1 = QLDaemonConnector:startPlaylist ('One', 'A/B')");
    auto* first = v->getProgressPanel();
    run ("p2 = QLDaemonConnector:startPlaylist ('Two', 'A/B', function () shown = true end)");
    EXPECT_NE (v->getProgressPanel(), first);
    EXPECT_EQ (v->progressTargetY (-1000, 80), 5);
    EXPECT_EQ (v->progressTargetY (100000, 80), v->getHeight() - 85);
    ASSERT_TRUE (qltest::waitUntil ([&] { return global ("shown") == "true"; }));
    run ("QLDaemonConnector.setPlaylistProgress (0.5)");
    EXPECT_DOUBLE_EQ (v->getProgressPanel()->getProgress(), 0.5);

    // Records: base64 pictures become bytes, invalid ones go; the import lands in A -> B.
    run ("p2:processMetadata ({ Filename = 'kick', Pitch = 0, Picture = 'AAEC' })\n"
         "p2:processMetadata ({ FilePath = '/x.wav', Picture = '***' })\n"
         "p2:processMetadata ('not a table')\n"
         "QLDaemonConnector.processPlaylist (p2)");
    ASSERT_EQ (spotting.received.size(), 1u);
    const auto& playlist = spotting.received[0];
    EXPECT_EQ (playlist.path, "A/B");
    ASSERT_EQ (playlist.records.size(), 2u);
    const auto picture = playlist.records[0]->getData ("Picture");
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getSize(), 3u);
    EXPECT_FALSE (playlist.records[1]->hasKey ("Picture"));

    // Closing the window hides it and tells the script when it asked to be told.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    run ("function playlistWindowClosedPressed () closed = true end");
    window->closeButtonPressed();
    EXPECT_EQ (global ("closed"), "true");

    auto* invalid = luaL_dostring (state, "QLDaemonConnector.setPlaylistProgress (1, 2)") != 0 ? lua_tostring (state, -1) : "";
    EXPECT_TRUE (juce::String (invalid).contains ("invalid parameters"));
    lua_settop (state, 0);
}

TEST_F (Tunequill, TrackRowsWithoutPictureMakeNoRequest)
{
    juce::ValueTree tracks ("tracks");
    juce::ValueTree row ("t");
    row.setProperty ("_PictureLink", 0, nullptr);
    row.setProperty ("TrackTitle", "Kick", nullptr);
    tracks.appendChild (row, nullptr);
    TunequillHelpers::TQValueTreeModel model (tracks);
    juce::Image canvas (juce::Image::ARGB, 300, 70, true);
    juce::Graphics g (canvas);
    model.paintListBoxItem (0, g, 300, 70, false);
    EXPECT_EQ (model.getNumFetches(), 0);
    EXPECT_EQ (model.getNumRows(), 1);
}
}
