#include "../ControllerTestSupport.h"
#include "ExternalTool.h"

#include "database/sqlite/QLSQLite.h"
#include "database/sqlite/SQLiteStatement.h"
#include "network/metrics/QLUsageMetrics.h"
#include "network/catalogue/TQErrorMessage.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/launcher/QLLauncher.h"

#include <httplib.h>

#include <thread>

namespace qltest
{
struct CommandRun : public ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLRecordingLauncher launcher;
    QLScopedLauncher launcherScope { launcher };
    QLRecordingChooserPresenter files;
    QLScopedChooserPresenter filesScope { files };

    bool run (int id)
    {
        return controller().perform (juce::ApplicationCommandTarget::InvocationInfo (id));
    }

    /** The event types the controller recorded, after the two of its own start. */
    juce::StringArray recordedEvents()
    {
        const auto analytics = controller().getUsageMetrics()->getFile();
        QLAppController::deleteInstance();
        QLAppController::permitNewInstance();

        QLSQLite store;
        EXPECT_TRUE (store.open (analytics.getFullPathName(), false).isEmpty());
        auto statement = store.prepare ("SELECT type FROM log_metrics ORDER BY rowid");
        juce::StringArray types;

        if (statement == nullptr)
            return types;

        statement->execute();
        for (auto row = statement->fetchRow(); ! row.empty(); row = statement->fetchRow())
            types.add (sqliteRowGetString (row, 0));

        // The start (2) and the closing (3) events frame the commands' own.
        types.removeString ("2");
        types.removeString ("3");
        return types;
    }
};

TEST_F (CommandRun, ForeignIdsAreRefusedAndEveryControllerCommandIsHandledWithNothingToDo)
{
    auto& c = attached();
    alerts.setAnswer (1);   // every dialog cancelled
    QLApplication::getInstance()->valuePrefs.setProperty ("xferPath", support.child ("none").getFullPathName(), nullptr);
    // The catalogue's log-in dialog is answered "Connect", so that the connection goes on to
    // look for its script.
    auto& loginDialog = TunequillHelpers::dialogRunner();
    const auto modalLogin = loginDialog;
    loginDialog = [] (juce::Component&) { return 1; };
    EXPECT_FALSE (run (4711));
    EXPECT_FALSE (run (0));

    juce::Array<juce::CommandID> ids;
    c.getAllCommands (ids);
    ids.add (8381);

    for (auto id : ids)
        EXPECT_TRUE (run (id)) << id;

    // Nothing was open, so only the dialogs that need no library asked (and were cancelled, or
    // for Connect to Daemon answered with the daemon switched off); the cloud look-up, with no
    // metadata server set, says so;
    // Reveal Support Folder needs no library either. The catalogue connection tells that its
    // script is missing ("Error"); Transfer Files, asking nothing first, tells that there is
    // no transfer folder. Check for Update and the two notes pages, which have no address here,
    // say so.
    juce::StringArray titles;
    for (auto& alert : alerts.alerts())
        titles.add (alert.title);
    EXPECT_EQ (titles.joinIntoString ("|"),
               "No Metadata Server|Relink Media|Create a new Database|Update Check|Batch Transfer|Invalid Destination FilePath|Database Connect|"
               "Daemon Connect|Error|No Web Address|No Web Address|HTTP Test");
    loginDialog = modalLogin;
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], app->getSupportFolder());
}

TEST_F (CommandRun, UsageEventsAreRecordedBeforeTheCommandsAndSomeOnlyWithALibrary)
{
    attached();
    run (8266);
    run (8197);     // no library: no event
    run (8234);
    run (8303);

    controller().setCurrentDatabase (listOf ({ 1, 2 }));
    run (8197);
    run (8267);

    EXPECT_EQ (recordedEvents().joinIntoString (","), "13,20,20,8,14");
}

TEST_F (CommandRun, PreferenceTogglesStoreTheNegationOfTheirValueOrOfItsDefault)
{
    attached();
    auto& v5 = app->v5Prefs;
    auto& values = app->valuePrefs;

    run (8220);
    EXPECT_FALSE (app->getBoolPreference ("selectionLink", true));
    run (8221);
    EXPECT_TRUE (app->getBoolPreference ("continuousPlay", false));
    run (8291);
    EXPECT_TRUE ((bool) values.getProperty ("sumToMono", false));
    run (12441);
    EXPECT_TRUE ((bool) v5.getProperty ("loadThroughDSP", false));
    run (8218);
    run (8218);
    EXPECT_FALSE ((bool) v5.getProperty ("autoPlay", true));

    TestPlayer player;
    controller().setPlayer (&player);
    run (8340);
    EXPECT_TRUE (player.loop);
    EXPECT_TRUE (app->getBoolPreference ("loop", false));
    run (8343);
    EXPECT_FALSE ((bool) player.skipSilence.getValue());
    controller().setPlayer (nullptr);
}

TEST_F (CommandRun, DeletingALibraryTakesOnlyFilesOfExactlyItsName)
{
    const auto folder = QLSQLiteController::getDatabasesFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (auto name : { "Music.sqlite", "Music.lucene", "Music.old.sqlite", "Musical.sqlite", "M.sqlite" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    struct Case { const char* name; int deleted; };
    const Case cases[] = { { "M*", 0 }, { "M?sic", 0 }, { "..", 0 }, { "", 0 }, { "Music", 2 } };

    for (auto& c : cases)
        EXPECT_EQ (QLAppController::deleteLibraryFiles (c.name), c.deleted) << c.name;

    EXPECT_FALSE (folder.getChildFile ("Music.sqlite").exists());
    EXPECT_FALSE (folder.getChildFile ("Music.lucene").exists());
    EXPECT_TRUE (folder.getChildFile ("Music.old.sqlite").exists());
    EXPECT_TRUE (folder.getChildFile ("Musical.sqlite").exists());
    EXPECT_TRUE (folder.getChildFile ("M.sqlite").exists());
}

TEST_F (CommandRun, ACancelledDeleteDatabaseKeepsTheLibraryAndStillAnnouncesAChange)
{
    auto& c = attached();
    c.setCurrentDatabase (listOf ({ 1 }));
    int changes = 0;
    boost::signals2::scoped_connection link = c.databaseChanged.connect ([&] { ++changes; });

    alerts.setAnswer (1);
    EXPECT_TRUE (run (8241));

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "Delete Database");
    EXPECT_EQ (alerts.alerts()[0].icon, QLAlert::Icon::warning);
    EXPECT_NE (c.getDatabaseController(), nullptr);
    EXPECT_EQ (changes, 1);
}

TEST_F (CommandRun, HttpTestRefusesOtherSchemesAndTellsTheReplyOfALoopbackServer)
{
    attached();
    alerts.setFieldAnswer ("url", "ftp://x");
    EXPECT_TRUE (run (8351));

    auto shown = alerts.alerts();
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0].title, "HTTP Test");
    EXPECT_EQ (shown[0].text, "Enter a URL to test");
    EXPECT_EQ (shown[1].title, "Incorrect URL");
    EXPECT_EQ (shown[1].text, "The URL must start with http");

    httplib::Server server;
    server.Get ("/x", [] (const httplib::Request&, httplib::Response& response) { response.set_content ("ok", "text/plain"); });
    const int port = server.bind_to_any_port ("127.0.0.1");
    std::thread thread ([&] { server.listen_after_bind(); });
    while (! server.is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const juce::String url = "http://127.0.0.1:" + juce::String (port) + "/x";
    alerts.clear();
    alerts.setFieldAnswer ("url", url);
    run (8351);
    server.stop();
    thread.join();

    shown = alerts.alerts();
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "HTTP Response");
    EXPECT_TRUE (shown[1].text.startsWith ("Status Code:200\nError String:")) << shown[1].text;
    EXPECT_TRUE (shown[1].text.endsWith ("\nEffective URL:" + url + "\n")) << shown[1].text;

    // Cancelled: nothing more is told.
    alerts.clear();
    alerts.setAnswer (1);
    EXPECT_TRUE (run (8351));
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (CommandRun, SaveLogsOffersItsZipWithOrWithoutTheLogArchiveAndMasksThePasswords)
{
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope (chooser);
    attached();

    // A first run has no log archive yet: the logs it has are offered all the same.
    EXPECT_TRUE (run (8321));
    EXPECT_EQ (chooser.count(), 1);

    const auto quillon = QLApplication::getApplicationDataFolder();
    for (auto name : { "LogArchiveVantor.sqlite", "QuillonLog.txt", "plugins.txt" })
        ASSERT_TRUE (quillon.getChildFile (name).replaceWithText (name));

    const auto folder = app->getSupportFolder();
    ASSERT_TRUE (folder.getChildFile ("plugins.sqlite").replaceWithText ("p"));
    for (auto [name, age] : { std::pair<const char*, int> { "young.dmp", 1 }, { "old.dmp", 20 } })
    {
        const auto dump = folder.getChildFile (name);
        ASSERT_TRUE (dump.replaceWithText ("d"));
        dump.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (age));
    }

    app->setPreference ("mysqlPass", "hunter2");
    app->setPreference ("dirserviceuserpass", "s3cret-dir");
    app->setPreference ("cloudSecretKey", "k3y");
    app->setPreference ("mysqlUser", "admin");
    app->v5Prefs.setProperty ("proxyPassword", "v5pass", nullptr);
    // The preferences file is written 300 ms after its last change.
    ASSERT_TRUE (waitUntil ([&] { const auto text = app->getPreferencesFileText(); return text.contains ("hunter2") && text.contains ("v5pass"); }));

    const auto target = support.child ("out.dat");
    chooser.setAnswer ({ target });
    EXPECT_TRUE (run (8321));

    ASSERT_EQ (chooser.count(), 2);
    EXPECT_EQ (chooser.requests()[1].title, "LogFile Export");
    EXPECT_EQ (chooser.requests()[1].patterns, "*.zip");
    EXPECT_EQ (chooser.requests()[1].initialLocation.getFileName(), "debuglog.zip");

    juce::ZipFile zip (target.withFileExtension ("zip"));
    juce::StringArray entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entries.add (zip.getEntry (i)->filename);
    EXPECT_EQ (entries.joinIntoString (","),
               "analytics.sqlite,CurrentHQLog.txt,plugins.txt,plugins.sqlite,young.dmp,LogArchiveVantor.sqlite,prefs_.xml");

    std::unique_ptr<juce::InputStream> prefsEntry (zip.createStreamForEntry (zip.getNumEntries() - 1));
    ASSERT_NE (prefsEntry, nullptr);
    const auto prefs = prefsEntry->readEntireStreamAsString();
    EXPECT_TRUE (prefs.contains ("mysqlUser")) << prefs;
    EXPECT_TRUE (prefs.contains ("admin"));
    for (auto secret : { "hunter2", "s3cret-dir", "k3y", "v5pass" })
        EXPECT_FALSE (prefs.contains (secret)) << secret;
}

// The archive holds the log and the preferences: it is its owner's alone (judged by stat), it
// starts in a folder the user has (a fresh account has no Desktop: the home, else the
// desktop its user-dirs file names), replaces an older file whole, and a folder it cannot be
// written to is told with its path.
TEST_F (CommandRun, SaveLogsWritesTheArchiveForItsOwnerAloneFromAFolderThatExists)
{
    attached();
    const auto home = support.child ("home");
    ASSERT_TRUE (home.createDirectory());
    ASSERT_TRUE (QLApplication::getApplicationDataFolder().getChildFile ("LogArchiveVantor.sqlite").replaceWithText ("log"));

    auto modeOf = [] (const juce::File& file)
    {
        return qltest::runExternalTool ({ "stat", "-c", "%a", file.getFullPathName() }).output.trim();
    };

    const auto target = support.child ("debuglog.zip");
    ASSERT_TRUE (target.replaceWithText ("an older archive"));
    ASSERT_EQ (modeOf (target), "644");
    files.setAnswer ({ target });
    EXPECT_TRUE (run (8321));

    ASSERT_EQ (files.count(), 1);
    EXPECT_EQ (files.requests()[0].initialLocation, home.getChildFile ("debuglog.zip"));
    EXPECT_EQ (modeOf (target), "600");
    juce::ZipFile zip (target);
    EXPECT_GT (zip.getNumEntries(), 0);
    EXPECT_EQ (alerts.count(), 0);

    // The desktop the user's folder list names, once it exists.
    const auto desktop = home.getChildFile ("Schreibtisch");
    ASSERT_TRUE (desktop.createDirectory());
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    // Below a file, where no folder can be made.
    ASSERT_TRUE (support.child ("plain").replaceWithText ("a file"));
    const auto nowhere = support.child ("plain/debuglog.zip");
    files.setAnswer ({ nowhere });
    EXPECT_TRUE (run (8321));
    ASSERT_EQ (files.count(), 2);
    EXPECT_EQ (files.requests()[1].initialLocation, desktop.getChildFile ("debuglog.zip"));

    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts()[0].title, "LogFile Export");
    EXPECT_TRUE (alerts.alerts()[0].text.contains (nowhere.getFullPathName())) << alerts.alerts()[0].text;
    EXPECT_FALSE (nowhere.exists());
}
}
