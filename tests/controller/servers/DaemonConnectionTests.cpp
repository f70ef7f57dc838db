/*
 * Runs the controller's daemon log-in against a listening socket in the test itself, so that both
 * sides of the exchange can be watched. The fixture puts the switch, address, user name and
 * password in place, and each test adds the port before it calls connectToDaemon(). Bytes the
 * client writes are read back through nextMessage(), while the daemon's replies are not sent over
 * the socket: the tests call the client's callbacks directly. Dialogs go to a recording presenter
 * whose set answer stands for the button pressed, and titles() empties that record, so each
 * comparison covers only the boxes since the last one.
 */
#include "../ControllerTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "network/daemon/QLDaemonHQ.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <memory>

namespace qltest
{
namespace
{
/** A daemon stand-in on a loopback port: takes the connection and reads what the client writes,
    message by message as the "</message>" framing cuts them. */
class LoopbackDaemon
{
public:
    // Port 0 lets the system pick a free port, so tests need no fixed number; port() gives the one
    // chosen.
    LoopbackDaemon()  { listener.createListener (0, "127.0.0.1"); }

    int port() const  { return listener.getBoundPort(); }

    /** The next whole message the client sent ("" when none came within a second). */
    juce::String nextMessage()
    {
        // The connection is accepted at the first read and kept, so later calls go on with the
        // same stream. With no client connecting this waits without a limit; the one-second limit
        // covers the reading alone.
        if (peer == nullptr)
            peer.reset (listener.waitForNextConnection());

        // 100 rounds of at most 10 ms each make the second. The buffer is searched before the
        // socket, so a message that arrived together with an earlier one is returned without
        // waiting.
        for (int i = 0; i < 100 && peer != nullptr; ++i)
        {
            const auto end = pending.indexOf ("</message>");
            if (end >= 0)
            {
                // 10 is the length of "</message>", so the closing tag stays in the message and
                // what follows it stays in pending for the next call.
                const auto message = pending.substring (0, end + 10);
                pending = pending.substring (end + 10);
                return message;
            }
            if (peer->waitUntilReady (true, 10) == 1)
            {
                char buffer[512];
                const auto n = peer->read (buffer, sizeof (buffer), false);
                // A socket that is ready but gives no bytes has been closed or has failed, so
                // waiting longer would bring nothing.
                if (n <= 0)
                    break;
                pending += juce::String::fromUTF8 (buffer, n);
            }
        }
        return {};
    }

private:
    juce::StreamingSocket listener;
    std::unique_ptr<juce::StreamingSocket> peer;
    juce::String pending;
};

struct DaemonConnection : public ControllerFixture
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };

    DaemonConnection()
    {
        app->v5Prefs.setProperty ("useDaemon", true, nullptr);
        app->v5Prefs.setProperty ("dirserviceip", "127.0.0.1", nullptr);
        app->v5Prefs.setProperty ("dirserviceusername", "ann", nullptr);
        app->temp.setProperty ("dirserviceuserpass", "typed-secret", nullptr);
    }

    // Reading also clears, so a box left unread by one step would turn up in the next comparison.
    juce::StringArray titles()
    {
        juce::StringArray t;
        for (auto& a : alerts.alerts())
            t.add (a.title);
        alerts.clear();
        return t;
    }
};

TEST_F (DaemonConnection, CancelTheDaemonSwitchedOffOrNoAddressConnectsNothingAndSaysNothing)
{
    auto& c = attached();
    LoopbackDaemon daemon;
    app->v5Prefs.setProperty ("dirserviceport", juce::String (daemon.port()), nullptr);

    // Switch, address and port are all good here, so the answer alone keeps the client from being
    // made.
    alerts.setAnswer (1);   // Cancel
    c.connectToDaemon();
    EXPECT_EQ (titles(), juce::StringArray ("Daemon Connect"));
    EXPECT_EQ (c.getDaemonClient(), nullptr);

    alerts.setAnswer (0);
    struct Case { bool use; const char* address; const char* port; };
    // An empty port in a case stands for the live daemon's port. The first case can thus fail to
    // connect only through the switch and the third only through the empty address, while the
    // second has port "0".
    for (const auto& k : { Case { false, "127.0.0.1", "" }, Case { true, "127.0.0.1", "0" }, Case { true, "", "" } })
    {
        app->v5Prefs.setProperty ("useDaemon", k.use, nullptr);
        app->v5Prefs.setProperty ("dirserviceip", k.address, nullptr);
        app->v5Prefs.setProperty ("dirserviceport", *k.port != 0 ? juce::String (k.port) : juce::String (daemon.port()), nullptr);
        c.connectToDaemon();
        // The log-in dialog still appears in each case; a second title here would mean that the
        // refusal was reported.
        EXPECT_EQ (titles(), juce::StringArray ("Daemon Connect")) << k.address << " " << k.port;
        EXPECT_EQ (c.getDaemonClient(), nullptr);
    }
}

TEST_F (DaemonConnection, AnUnreachableDaemonIsLoggedAndToldAndItsClientGoes)
{
    auto& c = attached();
    int port = 0;
    {
        // The block ends the listener's life, which leaves a port number that was just valid but
        // has nobody listening on it.
        LoopbackDaemon closed;
        port = closed.port();
    }
    app->v5Prefs.setProperty ("dirserviceport", juce::String (port), nullptr);
    LogCapture log;

    c.connectToDaemon();
    EXPECT_TRUE (log.contains ("Unable to Connect to Daemon:127.0.0.1"));
    // The texts are needed too, so the alerts are copied instead of going through titles(). Entry
    // 0 is the log-in dialog and entry 1 the failure.
    const auto shown = alerts.alerts();
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "Unable to connect to the Daemon");
    EXPECT_EQ (shown[1].text, "The Daemon isn't responding.  Check the IP address and Port in the Preferences.");
    EXPECT_EQ (c.getDaemonClient(), nullptr);
}

TEST_F (DaemonConnection, TheLogInExchangeReachesTheControllersParts)
{
    auto& c = attached();
    LoopbackDaemon daemon;
    app->v5Prefs.setProperty ("dirserviceport", juce::String (daemon.port()), nullptr);

    c.connectToDaemon();
    auto* client = c.getDaemonClient();
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (daemon.nextMessage(), "<message><queryversion></queryversion></message>");

    // Version accepted: the log-in goes out with the stored name and the session's password.
    client->versionAccepted();
    EXPECT_EQ (daemon.nextMessage(), QLDaemonHQ::makeAuthenticateMessage ("ann", "typed-secret"));

    auto perms = c.getUserPermissions();
    // Both rights are cleared first, so that the one found set afterwards must come from
    // librarianGranted().
    perms->librarianAccess = false;
    perms->setLibrarian (false);
    client->librarianGranted();
    EXPECT_TRUE (perms->isLibrarian());
    EXPECT_FALSE (perms->librarianAccess);   // full access comes with the opening of a library

    client->authenticated ("streamer", "pw");
    EXPECT_EQ (c.getStreamUserName(), "streamer");
    EXPECT_EQ (c.getStreamPassword(), "pw");

    auto groups = boost::make_shared<QLCFArray> (juce::StringArray { "editors", "guests" });
    client->userGroupsReceived (groups);
    EXPECT_EQ (perms->groups, juce::StringArray ({ "editors", "guests" }));

    LogCapture log;
    auto details = boost::make_shared<QLCFDictionary>();
    details->setString ("Ann Example", "fullname");
    details->setString ("ann@example.org", "email");
    client->userDetailsReceived (details);
    // What the server tells of the user stays out of the log: its keys alone are written.
    EXPECT_TRUE (log.contains ("fullname"));
    EXPECT_TRUE (log.contains ("email"));
    EXPECT_FALSE (log.contains ("Ann Example"));
    EXPECT_FALSE (log.contains ("ann@example.org"));

    // The server log-in goes to the server connection, whose failure is shown.
    alerts.clear();
    client->mysqlCredentialsReceived ("localhost", "nobody", "none");
    EXPECT_TRUE (log.contains ("Attempting MySQL connection"));
    EXPECT_EQ (titles(), juce::StringArray ("MySQL Error"));

    // A daemon message shows its box and the log-in dialog comes back; cancelling it keeps the client.
    alerts.setAnswer (1);
    client->authenticationFailed ("Password Expired", "The password you entered has expired, please contact the administrator.");
    EXPECT_EQ (titles(), juce::StringArray ("Password Expired"));
    // titles() has just emptied the record, so this waits for the second box, which comes back
    // later through the message loop.
    EXPECT_TRUE (waitUntil ([&] { return alerts.count() > 0; }));
    EXPECT_EQ (titles(), juce::StringArray ("Daemon Connect"));
    EXPECT_EQ (c.getDaemonClient(), client);

    EXPECT_FALSE (app->getPreference ("v5Prefs").contains ("typed-secret"));
    EXPECT_FALSE (app->getPreference ("temp").contains ("typed-secret"));
}
}
}
