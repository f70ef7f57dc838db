/*
 * Runs a database client against a small server in the same process, over a loopback socket, and a
 * QLTsugi thread over a socket pair. TestServer makes a ServerEnd for each connection, which
 * stores what the client sends and sends what the test gives it, while CallbackClient notes the
 * callbacks it gets. These arrive on connection threads, so the recorded lists are guarded by a
 * mutex and the tests poll them with waitUntil instead of reading them once.
 */
#include "QLTestSupport.h"

#include "foundation/crypto/QLAESCrypt.h"
#include "network/QLServerClientBase.h"
#include "network/QLTsugi.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/threads/QLThreadId.h"
#include "protocol/codec/QLProtoCodec.h"
#include "server/server.pb.h"
#include "server/server.ql.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
/** The server's end of one connection: keeps every ClientMessage it receives and sends what
    the test gives it. */
class ServerEnd : public juce::InterprocessConnection
{
public:
    // The false makes JUCE call messageReceived on the connection's own thread and not on the
    // message thread. The magic number heads each message and has to be the same at both ends.
    ServerEnd() : juce::InterprocessConnection (false, QLServerClientBase::magicNumber) {}
    // The connection thread calls this class's overrides, so it has to be stopped here, before the
    // object starts to come apart. The -1 waits for it without a limit, and Notify::no leaves out
    // the connectionLost call.
    ~ServerEnd() override  { disconnect (-1, Notify::no); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock& data) override
    {
        auto message = QLProtoCodec::parsed<ClientMessage> (data);
        const std::lock_guard<std::mutex> guard (lock);
        // Data that cannot be parsed is kept as an empty message, so a test that counts messages
        // still notices that something arrived.
        if (message.has_value())
            received.push_back (*message);
        else
            received.push_back (ClientMessage());
    }

    void send (const ServerMessage& message)
    {
        auto bytes = QLProtoCodec::serialize (message);
        // A failed ASSERT leaves only this method; the calling test runs on.
        ASSERT_NE (bytes, nullptr);
        sendMessage (*bytes);
    }

    // Returns a copy, which the test can read without the lock while more messages arrive.
    std::vector<ClientMessage> messages()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

private:
    std::mutex lock;
    std::vector<ClientMessage> received;
};

class TestServer : public juce::InterprocessConnectionServer
{
public:
    // JUCE calls this on the server's thread and does not keep the object, so the list owns it and
    // the caller gets a plain pointer.
    juce::InterprocessConnection* createConnectionObject() override
    {
        auto* end = new ServerEnd();
        const std::lock_guard<std::mutex> guard (lock);
        ends.emplace_back (end);
        return end;
    }

    ServerEnd* waitForEnd()
    {
        // The lock is taken anew for each poll and released in between, since
        // createConnectionObject needs it to add the very connection that is awaited.
        qltest::waitUntil ([this] { const std::lock_guard<std::mutex> guard (lock); return ! ends.empty() && ends[0]->isConnected(); });
        const std::lock_guard<std::mutex> guard (lock);
        return ends.empty() ? nullptr : ends[0].get();
    }

    ~TestServer() override
    {
        // Ends the thread that accepts connections first, so none can be added to the list while
        // it is being cleared.
        stop();
        ends.clear();
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<ServerEnd>> ends;
};

/** A database client that also notes the id of the thread its callbacks run on. */
struct CallbackClient : QLServerClient
{
    // The lambda goes to the base class before the members it uses are constructed. It runs only
    // when a server message arrives, and the fixture connects the client after it is complete.
    CallbackClient() : QLServerClient ([this] (const juce::String& url, const juce::var& parameters)
    {
        callbackThread = qlCurrentThreadId();
        const std::lock_guard<std::mutex> guard (lock);
        // Missing parameters are written as the word void, which keeps them apart from an empty
        // JSON object.
        calls.add (url + " " + (parameters.isVoid() ? juce::String ("void") : juce::JSON::toString (parameters, true)));
    }) {}

    juce::StringArray callsSoFar()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return calls;
    }

    // Stays 0 until the first callback has run, so a test must cause one before it compares thread
    // ids.
    std::atomic<std::int64_t> callbackThread { 0 };
    std::mutex lock;
    juce::StringArray calls;
};

struct ServerClientFixture : ::testing::Test
{
    ServerClientFixture()
    {
        // Port 0 lets the system choose a free port, which getBoundPort then reports, so parallel
        // runs do not collide.
        EXPECT_TRUE (server.beginWaitingForSocket (0, "127.0.0.1"));
        EXPECT_TRUE (client.connectToSocket ("127.0.0.1", server.getBoundPort(), 2000));
        end = server.waitForEnd();
        EXPECT_NE (end, nullptr);
        errors = client.errorOccurred.connect ([this] (int code, const juce::String& text)
        {
            const std::lock_guard<std::mutex> guard (lock);
            reported.add (juce::String (code) + " " + text);
        });
    }

    juce::StringArray errorsSoFar()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return reported;
    }

    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    TestServer server;
    CallbackClient client;
    // Borrowed from the server's list and valid as long as the server. Members are destroyed in
    // reverse order, so the client goes before the server it is connected to.
    ServerEnd* end = nullptr;
    boost::signals2::scoped_connection errors;
    std::mutex lock;
    juce::StringArray reported;
};

ServerMessage serverMessage (ServerMessage::Type type, std::int64_t id)
{
    ServerMessage message;
    message.set_type (type);
    message.set_request_id (id);
    return message;
}

using ServerClient = ServerClientFixture;

TEST_F (ServerClient, CallbacksAreHandedOnAndAProbeIsAnsweredWithTheConnectionThreadsId)
{
    auto withJson = serverMessage (ServerMessage::SERVER_HTTP_CALLBACK, 0);
    withJson.mutable_http_callback()->set_text ("https://a/b");
    withJson.mutable_http_callback()->set_json ("{\"k\": 1}");
    auto withoutJson = serverMessage (ServerMessage::SERVER_HTTP_CALLBACK, 0);
    withoutJson.mutable_http_callback()->set_text ("https://c");
    end->send (withJson);
    end->send (withoutJson);
    // Both messages must be through before the probe is sent: the first has JSON and gives an
    // object, the second has none and gives void, and they also set the thread id compared below.
    ASSERT_TRUE (qltest::waitUntil ([this] { return client.callsSoFar().size() == 2; }));
    EXPECT_EQ (client.callsSoFar(), juce::StringArray ({ "https://a/b {\"k\": 1}", "https://c void" }));

    end->send (serverMessage (ServerMessage::SERVER_ALIVE_CHECK, 0));
    ASSERT_TRUE (qltest::waitUntil ([this] { return end->messages().size() == 1; }));
    const auto answer = end->messages()[0];
    EXPECT_EQ (answer.type(), ClientMessage::CLIENT_ALIVE_REPLY);
    // The reply carries a thread id in the field that otherwise holds the request number. It must
    // be the thread the callbacks ran on, and not the one running the test.
    EXPECT_EQ (answer.request_id(), client.callbackThread.load());
    EXPECT_NE (answer.request_id(), qlCurrentThreadId());
}

TEST_F (ServerClient, ARequestWaitsForItsOwnReplyAndStrayOrBrokenOnesAreDropped)
{
    std::shared_ptr<ServerMessage> reply;
    std::atomic<bool> done { false };
    // request blocks until its reply comes, so it needs a thread of its own. The plain reply
    // pointer is read only after join.
    std::thread requester ([&]
    {
        ClientMessage message;
        message.set_type (ClientMessage::CLIENT_TYPE_4);
        reply = client.request (message, 10000);
        done = true;
    });

    ASSERT_TRUE (qltest::waitUntil ([this] { return end->messages().size() == 1; }));
    // The client chooses the number, so the test learns it from the message that reached the
    // server.
    const auto id = end->messages()[0].request_id();

    qltest::LogCapture log;
    end->send (serverMessage (ServerMessage::SERVER_TYPE_5, id + 1));   // nobody waits for it
    juce::MemoryBlock garbage ("\x08\x05\x10", 3);                       // a truncated envelope
    end->sendMessage (garbage);
    // One connection delivers its messages in order, so once the broken second one is logged, the
    // stray first one has been handled too and can be checked without another wait.
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("Unable to parse message"); }));
    EXPECT_TRUE (log.contains ("Server reply for no waiting request"));
    EXPECT_FALSE (done);

    auto answer = serverMessage (ServerMessage::SERVER_TYPE_5, id);
    answer.set_flag (true);
    end->send (answer);
    ASSERT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
    requester.join();
    ASSERT_NE (reply, nullptr);
    EXPECT_TRUE (reply->flag());
    EXPECT_EQ (reply->request_id(), id);
}

TEST_F (ServerClient, ALostConnectionWakesEveryWaiterAndLaterSendsAreNotConnected)
{
    std::shared_ptr<ServerMessage> reply;
    std::atomic<bool> done { false };
    std::thread requester ([&]
    {
        ClientMessage message;
        message.set_type (ClientMessage::CLIENT_TYPE_4);
        reply = client.request (message, 30000);
        done = true;
    });
    // The request must have reached the server before the connection is cut; otherwise this would
    // test a failed send and not a waiter being woken.
    ASSERT_TRUE (qltest::waitUntil ([this] { return end->messages().size() == 1; }));

    end->disconnect();
    ASSERT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
    requester.join();
    // No reply came, so the waiter gets a null pointer, and well before its own 30 seconds are up.
    EXPECT_EQ (reply, nullptr);
    EXPECT_TRUE (errorsSoFar().contains ("1000 Not Connected"));
    ASSERT_TRUE (qltest::waitUntil ([this] { return alerts.count() == 1; }));
    EXPECT_EQ (alerts.alerts()[0].text, "The server connection was disconnected abruptly.  Please try again.");

    ClientMessage message;
    message.set_type (ClientMessage::CLIENT_TYPE_4);
    EXPECT_FALSE (client.sendClientMessage (client.sendMessage (message, {})));
    EXPECT_FALSE (client.sendClientMessage (nullptr));
    // One entry comes from the lost connection and one from each failed send, the null message
    // included.
    EXPECT_EQ (errorsSoFar().joinIntoString ("|"), "1000 Not Connected|1000 Not Connected|1000 Not Connected");
}

TEST_F (ServerClient, EncipheredMessagesTravelBothWaysAndALogInNeedsAKey)
{
    qltest::LogCapture log;
    // Without a session key login gives up at once with a null pointer and sends nothing.
    EXPECT_EQ (client.login ("ann", "secret", 100), nullptr);
    EXPECT_TRUE (log.contains ("Login refused"));
    qltest::runMessageLoopFor (50);   // a short look: nothing reached the server
    EXPECT_TRUE (end->messages().empty());

    client.setSessionKey ("session");
    ClientMessage probe;
    probe.set_type (ClientMessage::CLIENT_TYPE_3);
    // sendMessage only builds the enciphered bytes and returns them; sendClientMessage is the call
    // that sends.
    auto bytes = client.sendMessage (probe, "session");
    ASSERT_NE (bytes, nullptr);
    EXPECT_FALSE (QLProtoCodec::parsed<ClientMessage> (*bytes).has_value());   // not readable in clear
    // Deciphering works in place, so it is done on a copy.
    juce::MemoryBlock plain (*bytes);
    ASSERT_TRUE (QLAESCrypt::decryptMemoryBlock ("session", plain).wasOk());
    EXPECT_EQ (QLProtoCodec::parsed<ClientMessage> (plain)->type(), ClientMessage::CLIENT_TYPE_3);

    // A clear message to a client that expects cipher text does not decipher: dropped.
    log.clear();
    end->send (serverMessage (ServerMessage::SERVER_ALIVE_CHECK, 0));
    // Clear bytes run through the cipher may be refused there or come out as something that does
    // not parse, so either message is accepted.
    ASSERT_TRUE (qltest::waitUntil ([&] { return log.contains ("Unable to decipher") || log.contains ("Unable to parse"); }));
    // An alive check that got through would have been answered, so an empty list shows that it was
    // dropped.
    EXPECT_TRUE (end->messages().empty());
}

TEST (NamedPipeResponder, EchoesEachReadWithTheTimeAndStaysQuietInSilence)
{
    // A connected pair: the responder is given ends[0] and closes it, while the test keeps ends[1]
    // and closes it itself.
    int ends[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, ends), 0);
    auto responder = std::make_unique<QLTsugi> (ends[0], 100, 4000);
    responder->startThread();

    // Several read time-outs pass without a word written.
    char none = 0;
    // 400 ms spans about four of the responder's 100 ms read time-outs.
    timeval shortWait { 0, 400000 };
    ::setsockopt (ends[1], SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof (shortWait));
    // recv gives -1 when the time runs out and 0 when the other end has closed. Both pass here, so
    // the next line checks that the thread is still running.
    EXPECT_LT (::recv (ends[1], &none, 1, 0), 1);
    EXPECT_TRUE (responder->isThreadRunning());

    const auto before = juce::Time::currentTimeMillis();
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a signal that would end the
    // test program.
    ASSERT_EQ (::send (ends[1], "ping", 4, MSG_NOSIGNAL), 4);
    // Limits each read to ten seconds, so a reply that never comes fails the test instead of
    // hanging it.
    timeval longWait { 10, 0 };
    ::setsockopt (ends[1], SOL_SOCKET, SO_RCVTIMEO, &longWait, sizeof (longWait));
    std::string reply;
    char buffer[512];
    // A stream socket may deliver the reply in pieces, so reading goes on until the closing brace.
    // The payload "ping" has no brace that could end it early.
    while (reply.find ('}') == std::string::npos)
    {
        const auto n = ::recv (ends[1], buffer, sizeof (buffer), 0);
        ASSERT_GT (n, 0);
        reply.append (buffer, (size_t) n);
    }
    const auto after = juce::Time::currentTimeMillis();

    const auto json = juce::JSON::parse (juce::String (reply));
    EXPECT_EQ (json["payload"].toString(), "ping");
    EXPECT_GE ((juce::int64) json["time"], before);
    EXPECT_LE ((juce::int64) json["time"], after);
    EXPECT_TRUE (juce::String (reply).containsChar ('\n'));   // the multi-line form
    EXPECT_TRUE (juce::String (reply).indexOf ("time") < juce::String (reply).indexOf ("payload"));

    // Deleting it ends the pending read at once and closes its end.
    const auto start = juce::Time::getMillisecondCounter();
    responder.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) qltest::waitMilliseconds) << "within its 100 ms read time-out, well before a minute";
    // A result of 0 is the end of the stream, which shows that the responder closed the descriptor
    // it was given.
    EXPECT_EQ (::recv (ends[1], buffer, sizeof (buffer), 0), 0);
    ::close (ends[1]);

    // One whose reads and writes may wait an hour: deleting it while it waits for a word does not
    // wait for its read to run out, however long that is.
    int pair[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto waiting = std::make_unique<QLTsugi> (pair[0], 3600 * 1000, 3600 * 1000);
    waiting->startThread();
    ASSERT_EQ (::send (pair[1], "ping", 4, MSG_NOSIGNAL), 4);
    ::setsockopt (pair[1], SOL_SOCKET, SO_RCVTIMEO, &longWait, sizeof (longWait));
    // Any byte of a reply proves that the thread is past its start and inside its loop, so the
    // deletion below meets a running thread.
    ASSERT_GT (::recv (pair[1], buffer, sizeof (buffer), 0), 0);   // its loop runs, and waits again

    std::atomic<bool> deleted { false };
    // Deletes on a second thread, so a deletion that blocks shows up as a time-out in waitUntil
    // and does not stop the test itself.
    std::thread deleter ([&] { waiting.reset(); deleted = true; });
    const bool ended = qltest::waitUntil ([&] { return deleted.load(); });
    if (! ended)
        ::shutdown (pair[0], SHUT_RDWR);   // lets its thread go, so that the test ends
    deleter.join();
    EXPECT_TRUE (ended) << "the read went on";
    ssize_t last = 0;
    // Part of the first reply may still be unread, and the end of the stream can only be seen
    // after it.
    while ((last = ::recv (pair[1], buffer, sizeof (buffer), 0)) > 0)
        ;   // what is left of the reply
    EXPECT_EQ (last, 0) << "its end is closed";
    ::close (pair[1]);
}
}
