/*
 * Drives the daemon client's receiving side against a scripted peer on a loopback socket. Text
 * handed to say() waits under a lock until the peer's thread writes it; the client gathers bytes
 * up to the closing marker, parses the message and then answers, raises a signal or shows an
 * alert. The fixture's slots write the signals down as text in their order, and take() waits for a
 * number of them and empties the list. Alerts go to a recording presenter. Several tests send
 * something that must have no effect and then something that does, and use the second to show that
 * the first was handled.
 */
#include "QLTestSupport.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/daemon/QLDaemonHQ.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
/** The daemon's side on a loopback port: a thread that takes the client's connection, collects
    what it writes (cut at "</message>") and writes what the test hands it. Its loop looks every
    20 ms and ends with the fixture or when the client goes. */
class ScriptedDaemon
{
public:
    ScriptedDaemon()
    {
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this]
        {
            std::unique_ptr<juce::StreamingSocket> peer (listener.waitForNextConnection());
            if (peer == nullptr)
                return;

            juce::String received;
            while (! stopping)
            {
                std::string out;
                {
                    const juce::ScopedLock sl (lock);
                    // Taking the text by swap keeps the lock short and lets the write below run
                    // without it, so say() does not have to wait for the socket.
                    out.swap (outgoing);
                    // Text swapped out in the same pass as a hang-up is not written. A test that
                    // needs its last text heard has to wait for the effect before it calls
                    // hangUp().
                    if (closeRequested)
                        break;
                }
                if (! out.empty())
                    peer->write (out.data(), (int) out.size());

                if (peer->waitUntilReady (true, 20) != 1)
                    continue;
                char buffer[512];
                const auto n = peer->read (buffer, sizeof (buffer), false);
                if (n <= 0)
                    break;
                received += juce::String::fromUTF8 (buffer, n);
                for (int end; (end = received.indexOf ("</message>")) >= 0;)
                {
                    const juce::ScopedLock sl (lock);
                    messages.add (received.substring (0, end + 10));
                    received = received.substring (end + 10);
                }
            }
            peer->close();
        });
    }

    ~ScriptedDaemon()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    int port() const  { return listener.getBoundPort(); }

    // Calls made between two passes of the thread are joined into one write, in their order.
    void say (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        outgoing += text.toStdString();
    }

    void hangUp()
    {
        const juce::ScopedLock sl (lock);
        closeRequested = true;
    }

    juce::StringArray heard()
    {
        const juce::ScopedLock sl (lock);
        return messages;
    }

private:
    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    juce::CriticalSection lock;
    std::string outgoing;
    bool closeRequested = false;
    juce::StringArray messages;
};

/** A connected client whose signals are written down in order. */
struct DaemonClientFixture : ::testing::Test
{
    DaemonClientFixture()
    {
        // The slots are in place before connect() below, so no signal caused by the peer can be
        // missed.
        connections.emplace_back (client.versionAccepted.connect ([this] { events.add ("version"); }));
        connections.emplace_back (client.librarianGranted.connect ([this] { events.add ("librarian"); }));
        connections.emplace_back (client.authenticated.connect ([this] (const juce::String& u, const juce::String& p)
                                                             { events.add ("authenticated " + u + " " + p); }));
        connections.emplace_back (client.authenticationFailed.connect ([this] (const juce::String& t, const juce::String& m)
                                                                    { events.add ("failed " + t + " | " + m); }));
        connections.emplace_back (client.mysqlCredentialsReceived.connect (
            [this] (const juce::String& h, const juce::String& u, const juce::String& p)
            {
                // The slot adds the thread to its text, so that a test can check by plain
                // comparison that the signal arrives on the message thread.
                events.add ("mysql [" + h + "] " + u + " " + p
                            + (juce::MessageManager::getInstance()->isThisTheMessageThread() ? " on message thread" : ""));
            }));
        connections.emplace_back (client.userGroupsReceived.connect ([this] (boost::shared_ptr<QLCFArray> groups)
                                                                  { events.add ("groups " + groups->toStringArray().joinIntoString (",")); }));
        connections.emplace_back (client.userDetailsReceived.connect ([this] (boost::shared_ptr<QLCFDictionary> details)
                                                                   { events.add ("details " + details->getString ("Name", {})); }));
        // An EXPECT, because gtest's ASSERT macros leave by a return statement that a constructor
        // does not allow.
        EXPECT_TRUE (client.connect ("127.0.0.1", daemon.port()));
    }

    /** Waits for that many events and hands them over. */
    juce::StringArray take (int count)
    {
        // Events beyond the count are handed over too, and a wait that runs out gives fewer, so
        // the caller's comparison of the whole list fails in either case.
        qltest::waitUntil ([&] { return events.size() >= count; });
        auto taken = events;
        events.clear();
        return taken;
    }

    juce::StringArray alertTitles()
    {
        juce::StringArray titles;
        for (auto& alert : alerts.alerts())
            titles.add (alert.title + " | " + alert.text);
        return titles;
    }

    // Declaration order fixes the tear-down: the presenter comes first and so outlives the client,
    // whose alerts it records. The daemon is also declared before the client and goes after it.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    ScriptedDaemon daemon;
    QLDaemonHQ client;
    juce::StringArray events;
    // Last member, hence destroyed first: the slots are cut off before the list of events they
    // write to is gone.
    std::vector<boost::signals2::scoped_connection> connections;
};

/** Base64 of an XML property list, as the daemon sends its payloads, optionally wrapped at 76. */
juce::String plistPayload (const juce::String& body, bool wrap)
{
    const juce::String plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
    auto text = juce::Base64::toBase64 (plist.toRawUTF8(), plist.getNumBytesAsUTF8());
    if (! wrap)
        return text;

    juce::String wrapped;
    // The last line may be shorter: 200 characters give lines of 76, 76 and 48, with a newline
    // after each one.
    for (int i = 0; i < text.length(); i += 76)
        wrapped << text.substring (i, i + 76) << "\n";
    return wrapped;
}

// The librarian element stands behind an accepted version: if the rest of such a message were
// read, an extra event would give it away.
const juce::String versionMessage = "<message><version number=\"Nov24,2006\"/><librarian/></message>";

TEST_F (DaemonClientFixture, TheVersionStopsItsMessageAnotherVersionAlertsAndAPingIsAnswered)
{
    daemon.say (versionMessage);
    EXPECT_EQ (take (1), juce::StringArray ("version"));

    // A different version, and one without its attribute, are both out of sync.
    daemon.say ("<message><version number=\"Jan1,2020\"/></message><message><version/></message>");
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() >= 2; }));
    EXPECT_EQ (alerts.alerts()[0].title, "Server Version out of Sync");
    EXPECT_EQ (alerts.alerts()[0].text, "The server reported a different version than I expected.  Check with your sys admin "
                                        "to make sure you are running the most recent versions.");
    EXPECT_EQ (alerts.alerts()[1].title, "Server Version out of Sync");

    // Messages are handled in order, so the pong also shows that the earlier ones were read.
    // Posted messages are then delivered before the list of events is checked.
    daemon.say ("<message><ping/></message>");
    ASSERT_TRUE (qltest::waitUntil ([&] { return daemon.heard().size() >= 1; }));
    EXPECT_EQ (daemon.heard()[0], "<message><pong></pong></message>");

    // The librarian after the matched version was never read.
    qltest::deliverPostedMessages();
    EXPECT_TRUE (events.isEmpty()) << events.joinIntoString ("; ");
}

TEST_F (DaemonClientFixture, MessagesArriveInOrderWhetherTogetherOrSplitAtAnyByte)
{
    // The authenticated signal hands back the name and password of this request, so it has to be
    // made before the result arrives.
    client.sendAuthenticate ("ann", "p&w");
    daemon.say ("<message><librarian/></message><message><usersgroups>" + plistPayload ("<array><string>A</string></array>", false)
                + "</usersgroups></message>");
    EXPECT_EQ (take (2), juce::StringArray ({ "librarian", "groups A" }));

    // One message in three writes, cut inside the marker: parsed only once its end arrives.
    daemon.say ("<message><authresult code=\"0\"/></mes");
    qltest::runMessageLoopFor (100);   // a short look: nothing may come of half a message
    EXPECT_TRUE (events.isEmpty());
    // The marker still lacks its last character here, so nothing is complete. The next text brings
    // it together with a whole second message, and both events follow in order.
    daemon.say ("sage");
    daemon.say ("><message><librarian/></message>");
    EXPECT_EQ (take (2), juce::StringArray ({ "authenticated ann p&w", "librarian" }));
}

TEST_F (DaemonClientFixture, AuthenticationResultsFollowTheirTable)
{
    // result is the attribute as it stands in the element, empty for none; logged is null where
    // the log has to stay empty.
    struct Case { const char* result; const char* event; const char* logged; };
    // Of these codes, just the 0 logs in. The last four rows matter because a lenient number
    // parser turns an empty text, ok and 0x into 0, which would then pass for success.
    const Case cases[] = {
        { "code=\"0\"",      "authenticated ann p&w", nullptr },
        { "code=\"-14090\"", "failed Incorrect Authentication Attempt | Please double check your username and password and try again.", "Daemon Auth Result:-14090" },
        { "code=\"-14096\"", "failed Incorrect Authentication Attempt | Please double check your username and password and try again.", "Daemon Auth Result:-14096" },
        { "code=\"-14292\"", "failed Incorrect Authentication Attempt | Please contact the administrator.  The daemon node is not correct.", "Daemon Auth Result:-14292" },
        { "code=\"-14162\"", "failed Password Expired | The password you entered has expired, please contact the administrator.", "Daemon Auth Result:-14162" },
        { "code=\"-1\"",     "failed An authentication error occurred:-1 | Please check with your system administrator for tips to resolve.", "Daemon Auth Result:-1" },
        // Not a code at all: never a log-in.
        { "code=\"\"",       "failed An authentication error occurred: | Please check with your system administrator for tips to resolve.", "Daemon Auth Result:" },
        { "code=\"ok\"",     "failed An authentication error occurred:ok | Please check with your system administrator for tips to resolve.", "Daemon Auth Result:ok" },
        { "code=\"0x\"",     "failed An authentication error occurred:0x | Please check with your system administrator for tips to resolve.", "Daemon Auth Result:0x" },
        { "",                "failed An authentication error occurred: | Please check with your system administrator for tips to resolve.", "Daemon Auth Result:" },
    };

    client.sendAuthenticate ("ann", "p&w");
    for (const auto& c : cases)
    {
        // A new capture for each row, so that a line logged for an earlier row cannot satisfy this
        // one.
        qltest::LogCapture log;
        daemon.say (juce::String ("<message><authresult ") + c.result + "/></message>");
        EXPECT_EQ (take (1), juce::StringArray (c.event)) << c.result;
        if (c.logged != nullptr)
            EXPECT_TRUE (log.lines().contains (c.logged)) << c.result;
        else
            EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("|");
        EXPECT_FALSE (log.lines().joinIntoString ("|").contains ("p&w"));
    }
}

TEST_F (DaemonClientFixture, PayloadsDecodeWhenWrappedAndBadOnesAreLoggedWithoutASignal)
{
    // The padding makes the payload long enough to wrap: 200 bytes alone give 268 base64
    // characters, more than three lines of 76.
    const auto credentials = "<dict><key>mysqlip</key><string>127.0.0.1</string><key>mysqlname</key><string>u</string>"
                             "<key>mysqlpass</key><string>p</string><key>pad</key><string>"
                             + juce::String::repeatedString ("x", 200) + "</string></dict>";
    daemon.say ("<message><mysqlauth>" + plistPayload (credentials, false) + "</mysqlauth></message>");
    // The same payload with line breaks before it and inside it; decoding has to pass over both.
    daemon.say ("<message><mysqlauth>\n" + plistPayload (credentials, true) + "</mysqlauth></message>");
    // The host and password keys are missing here and arrive as empty text; the signal fires all
    // the same.
    daemon.say ("<message><mysqlauth>" + plistPayload ("<dict><key>mysqlname</key><string>u</string></dict>", true)
                + "</mysqlauth></message>");
    EXPECT_EQ (take (3), juce::StringArray ({ "mysql [127.0.0.1] u p on message thread", "mysql [127.0.0.1] u p on message thread",
                                              "mysql [] u  on message thread" }));

    qltest::LogCapture log;
    // Well-formed, but a dictionary where the groups have to be an array.
    daemon.say ("<message><usersgroups>" + plistPayload ("<dict/>", false) + "</usersgroups></message>");
    daemon.say ("<message><userdetails>not*base64</userdetails></message>");
    daemon.say ("<message><a></b></message>");
    // A good message after three bad ones. That its event is the first to arrive shows that the
    // bad ones raised no signal and did not end the connection.
    daemon.say ("<message><userdetails>" + plistPayload ("<dict><key>Name</key><string>Ann</string></dict>", true)
                + "</userdetails></message>");
    EXPECT_EQ (take (1), juce::StringArray ("details Ann"));
    EXPECT_TRUE (log.lines().contains ("Daemon:no user groups"));
    EXPECT_TRUE (log.lines().contains ("Daemon:no user details"));
    EXPECT_TRUE (log.lines().contains ("ParseError:7"));   // expat's mismatched tag
    EXPECT_TRUE (log.lines().contains ("Daemon: userdetails"));
    EXPECT_FALSE (log.lines().joinIntoString ("|").contains ("mysqlpass"));

    daemon.say ("<message><messagestring>Backup tonight</messagestring></message>");
    ASSERT_TRUE (qltest::waitUntil ([&] { return alerts.count() == 1; }));
    EXPECT_EQ (alertTitles(), juce::StringArray ("Daemon Message: | Backup tonight"));
}

TEST_F (DaemonClientFixture, AClosedConnectionEndsTheThreadWithOneAlert)
{
    daemon.say (versionMessage);
    EXPECT_EQ (take (1), juce::StringArray ("version"));

    daemon.hangUp();
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! client.isThreadRunning() && alerts.count() > 0; }));
    // A second alert could still be queued when the wait ends; delivering it first is what lets
    // the comparison below prove there was just one.
    qltest::deliverPostedMessages();
    EXPECT_EQ (alertTitles(), juce::StringArray ("Connection error: | An error occurred while communicating with the Daemon."));
}

TEST_F (DaemonClientFixture, AMessageThatNeverEndsIsGivenUpAtItsBoundWithOneAlert)
{
    qltest::LogCapture log;
    daemon.say (versionMessage);
    EXPECT_EQ (take (1), juce::StringArray ("version"));

    // Past the bound without its "</message>": the client stops gathering and gives the link up.
    daemon.say ("<message><userdetails>" + juce::String::repeatedString ("A", (int) QLDaemonHQ::maxMessageBytes + 65536));
    ASSERT_TRUE (qltest::waitUntil ([&] { return ! client.isThreadRunning() && alerts.count() > 0; }));
    qltest::deliverPostedMessages();
    EXPECT_EQ (alertTitles(), juce::StringArray ("Connection error: | An error occurred while communicating with the Daemon."));
    EXPECT_TRUE (log.contains ("without its end: connection given up"));

    // The bound on its own, as the receive loop feeds it.
    QLDaemonHQ unconnected;
    const std::string part (64 * 1024, 'B');
    // 22 is the length of this opening text. A message that is still open but within the bound
    // keeps receive() returning true.
    EXPECT_TRUE (unconnected.receive ("<message><userdetails>", 22));
    bool kept = true;
    // Feeds parts of 64 KiB until receive() refuses one or more than the bound has gone in, so the
    // loop ends even if nothing is refused.
    for (size_t fed = 0; kept && fed <= QLDaemonHQ::maxMessageBytes; fed += part.size())
        kept = unconnected.receive (part.data(), part.size());
    EXPECT_FALSE (kept);
}

TEST (DaemonClient, SignalsPostedForADeletedClientAreDropped)
{
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    ScriptedDaemon daemon;
    // Declared outside the inner block, since the slot refers to it and the queued messages are
    // delivered after the client is gone.
    int fired = 0;
    {
        QLDaemonHQ client;
        client.librarianGranted.connect ([&fired] { ++fired; });
        ASSERT_TRUE (client.connect ("127.0.0.1", daemon.port()));
        daemon.say ("<message><librarian/></message><message><ping/></message>");
        // The pong shows the librarian was read; its signal is still queued.
        ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return daemon.heard().size() == 1; }));
    }
    // The queue is emptied after the client's end, which is the moment under test: a signal that
    // still went out for the deleted client would raise the count.
    qltest::deliverPostedMessages();
    EXPECT_EQ (fired, 0);
    EXPECT_EQ (alerts.count(), 0);   // a client being deleted says nothing of its connection
}
}
