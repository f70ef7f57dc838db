/*
 * Runs the real QLBlockingHTTPServerImpl on loopback ports and talks to it through httplib,
 * hand-written sockets and curl. The fixture gives it a temporary support folder, preferences and
 * hooks that record what reaches the application. Requests are answered by the server while
 * commands and assignments wait for the message thread, so tests first check the reply, then let
 * messages run with waitUntil or deliverPostedMessages, then count what was recorded. A request
 * that needs the message thread for its answer, such as /meta, is sent from a second thread. The
 * server has to go before the hooks and the fixture's members, because the hooks point into the
 * fixture.
 */
#include "QLTestSupport.h"
#include "ExternalTool.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/QLBlockingHTTPServer.h"
#include "network/QLHTTPCommandDelegate.h"
#include "network/QLHTTPLibServer.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
/** A command target that writes down the commands it is asked to perform. */
struct RecordingTarget : juce::ApplicationCommandTarget
{
    // This target names no successor, so what it does not list is not passed on to another
    // recording target and cannot be counted twice.
    ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override  { commands.add (8386, 8387, 8204); }
    // JUCE does not perform a command whose info says it is disabled. Marking each one active lets
    // the invocation get as far as perform.
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override  { info.setActive (true); }
    bool perform (const InvocationInfo& info) override  { performed.add (info.commandID); return true; }
    juce::Array<int> performed;
};

/** The answer of a request written by hand from a chosen loopback source address. */
struct RawReply
{
    int status = 0;   // 0: the connection was refused
    juce::String head, body;
};

/** Connects from a chosen loopback source address, sends the bytes and reads until the server
    closes (or `seconds` pass without a byte). */
RawReply rawExchange (const char* from, const char* to, int port, const std::string& request, int seconds = 10)
{
    // The status stays 0 when the bind or the connect fails, and also when the server closes
    // without sending a byte. Tests that expect 0 rely on both.
    RawReply reply;
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in source {}, target {};
    source.sin_family = target.sin_family = AF_INET;
    ::inet_pton (AF_INET, from, &source.sin_addr);
    ::inet_pton (AF_INET, to, &target.sin_addr);
    target.sin_port = htons ((uint16_t) port);
    // This limits each single recv, not the whole exchange. A server that keeps sending can hold
    // the call for longer than `seconds`.
    timeval limit { seconds, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));

    if (::bind (fd, reinterpret_cast<sockaddr*> (&source), sizeof (source)) != 0
        || ::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) != 0)
    {
        ::close (fd);
        return reply;
    }

    ::send (fd, request.data(), request.size(), MSG_NOSIGNAL);

    std::string answer;
    char buffer[4096];
    // A close, an error and the time limit all end the loop alike, and what has arrived so far is
    // still parsed. A request that leaves the connection open therefore costs the full wait unless
    // the server closes first.
    for (ssize_t n; (n = ::recv (fd, buffer, sizeof (buffer), 0)) > 0;)
        answer.append (buffer, (size_t) n);
    ::close (fd);

    const auto text = juce::String::fromUTF8 (answer.data(), (int) answer.size());
    reply.head = text.upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    reply.body = text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    // The number is read after the first blank, so "HTTP/1.1 401 Unauthorized" gives 401. An empty
    // head gives 0.
    reply.status = reply.head.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    return reply;
}

/** A request naming the server by the address it reaches, as a client would. */
RawReply rawRequest (const char* from, const char* to, int port, const juce::String& path, const juce::String& headers = {},
                     const juce::String& method = "GET")
{
    // The server answers 403 to a Host that is not one of its names with its port, so the address
    // connected to is named here together with the port.
    const auto host = "Host: " + juce::String (to) + ":" + juce::String (port) + "\r\n";
    // Connection: close makes the server end the connection after its reply, which is what lets
    // rawExchange return at once instead of at its time limit.
    return rawExchange (from, to, port, (method + " " + path + " HTTP/1.1\r\n" + host + "Connection: close\r\n"
                                         + headers + "\r\n").toStdString());
}

// Compared as a whole with the body of 401 replies, so a change to the wording or markup of the
// error page has to be made here too.
const juce::String errorPage401 = "<p>Error Status: <span style='color:red;'>401</span></p>";

struct HTTPServerFixture : ::testing::Test
{
    HTTPServerFixture()
    {
        // The override is in place before the application object is asked for, so the files
        // written below and those the server looks up are in the same temporary folder.
        QLApplication::setSupportFolderOverride (support.get());
        app = QLApplication::getInstance();
        support.child ("UCS").createDirectory();
        // The letters around %DATA% show in the expected pages that the template was used and that
        // just the mark was replaced.
        support.child ("UCS/ucscat.html").replaceWithText ("X%DATA%Y");
        support.child ("UCS/ucssubcat.html").replaceWithText ("<ul>%DATA%</ul>");
        support.child ("ferriteweb").createDirectory();
        support.child ("ferriteweb/index.html").replaceWithText ("<html>ferrite</html>");
        setCategories ({ "A/X", "A/Y", "B" });

        auto& hooks = QLHTTPCommandDelegate::hooks();
        // The hook hands out whatever tree the fixture holds at the time of the call.
        // setCategories puts a new tree there instead of editing the old one, so a server that has
        // already read its list does not see the change.
        hooks.categoryTree = [this] { return categories; };
        // Notes the choice and splits it at the first slash: "A/X" gives Category A and
        // SubCategory X. Without a slash the whole text is the category and the subcategory is
        // empty.
        hooks.assignmentForChoice = [this] (const juce::String& choice)
        {
            choices.add (choice);
            juce::StringPairArray fields;
            fields.set ("Category", choice.upToFirstOccurrenceOf ("/", false, false));
            fields.set ("SubCategory", choice.fromFirstOccurrenceOf ("/", false, false));
            return fields;
        };
        // Command 8204 goes to the content target and the others to the controller, so a test can
        // tell where a command went as well as that it arrived.
        hooks.commandTarget = [this] (int id) -> juce::ApplicationCommandTarget* { return id == 8204 ? &content : &controller; };
        hooks.collectSelectedRecords = [this] { return selection; };
        hooks.applyMetadataToSelection = [this] (const juce::StringPairArray& fields) { assigned.add (fields); return true; };
        // The server listens only while this preference is on, so it has to be set before start(),
        // which waits for the port to open.
        app->v5Prefs.setProperty ("httpserver", true, nullptr);
    }

    ~HTTPServerFixture() override
    {
        // The server goes first, while the hooks it may call are still there. The hooks capture
        // this fixture, so they are cleared next, before its members are destroyed.
        server.reset();
        QLHTTPCommandDelegate::hooks() = {};
        app->v5Prefs.removeProperty ("httpserver", nullptr);
        app->v5Prefs.removeProperty ("httpserverNetwork", nullptr);
        // A token left in the preferences would be taken up by the next test's server. When no
        // token was stored, the child looked up is invalid and the removal does nothing.
        app->v5Prefs.removeChild (app->v5Prefs.getChildWithName ("httpServerToken"), nullptr);
        app = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    /** The category list's tree as the master list builds it from "Category[/SubCategory]". */
    void setCategories (const juce::StringArray& entries)
    {
        // With "A/X", "A/Y" and "B" the root gets a node A with the children X and Y, and a node B
        // without children.
        categories = juce::ValueTree ("tag");
        categories.setProperty ("name", "Category", nullptr);
        for (auto& entry : entries)
        {
            const auto name = entry.upToFirstOccurrenceOf ("/", false, false);
            // A category that is already there is used again, so "A/Y" adds to the node "A/X" made
            // instead of starting a second A.
            auto node = categories.getChildWithProperty ("name", name);
            if (! node.isValid())
            {
                node = juce::ValueTree ("tag");
                node.setProperty ("name", name, nullptr);
                categories.appendChild (node, nullptr);
            }
            if (entry.containsChar ('/'))
            {
                juce::ValueTree sub ("tag");
                sub.setProperty ("name", entry.fromFirstOccurrenceOf ("/", false, false), nullptr);
                node.appendChild (sub, nullptr);
            }
        }
    }

    void start (const juce::String& networkHost = "0.0.0.0")
    {
        // Port 0 lets the system choose a free port, so test runs do not collide. Ask getPort()
        // for the number once the server is listening.
        server = std::make_unique<QLBlockingHTTPServerImpl> (0, networkHost);
        // A failed ASSERT leaves this function only, and the calling test carries on after it.
        ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    }

    httplib::Client client() const
    {
        httplib::Client c ("127.0.0.1", server->getPort());
        // Twenty seconds is far above what these replies need, so a client that gives up points to
        // a server that does not answer.
        c.set_read_timeout (20, 0);
        return c;
    }

    qltest::TempFolder support;
    QLApplication::Ptr app;
    RecordingTarget controller, content;
    // Null until a test fills it, which stands for no selected record; /meta then answers "null".
    boost::shared_ptr<QLCFArray> selection;
    juce::ValueTree categories;
    // The choices as assignmentForChoice received them, after the route has decoded the path. The
    // fields made from them end up in assigned.
    juce::StringArray choices;
    juce::Array<juce::StringPairArray> assigned;
    std::unique_ptr<QLBlockingHTTPServerImpl> server;
};

using HTTPServer = HTTPServerFixture;

TEST_F (HTTPServer, CommandsAnswerAtOnceAndReachTheirTargetsLaterAndOthersAre401)
{
    start();
    auto http = client();

    for (auto* path : { "/command/play", "/command/stop", "/command/spot" })
    {
        auto reply = http.Get (path);
        ASSERT_TRUE (reply) << path;
        EXPECT_EQ (reply->status, 200) << path;
        EXPECT_EQ (reply->body, "") << path;
    }
    EXPECT_TRUE (controller.performed.isEmpty());   // the message thread has not run yet

    ASSERT_TRUE (qltest::waitUntil ([this] { return controller.performed.size() == 2 && content.performed.size() == 1; }));
    // play arrives as 8386 and stop as 8387, in the order they were requested. spot is 8204 and
    // goes to the other target.
    EXPECT_EQ (controller.performed, juce::Array<int> ({ 8386, 8387 }));
    EXPECT_EQ (content.performed, juce::Array<int> (8204));

    // A command name has to match exactly. Another case, an empty name and a further path part are
    // each answered 401 with the error page.
    for (auto* path : { "/command/PLAY", "/command/", "/command/play/now" })
    {
        auto reply = http.Get (path);
        ASSERT_TRUE (reply) << path;
        EXPECT_EQ (reply->status, 401) << path;
        EXPECT_EQ (reply->body, errorPage401.toStdString()) << path;
        EXPECT_EQ (reply->get_header_value ("Content-Type"), "text/html") << path;
    }
    // Any command the refused paths had posted would be delivered here. The total stays at the
    // three from the first loop.
    qltest::deliverPostedMessages();
    EXPECT_EQ (controller.performed.size() + content.performed.size(), 3);
}

TEST_F (HTTPServer, TheImageTheSamplerRouteAndTheWebFolder)
{
    start();
    auto http = client();

    // Two separate fetches have to give the same bytes, and those bytes have to decode to a
    // picture of 400 by 400.
    auto first = http.Get ("/image"), second = http.Get ("/image");
    ASSERT_TRUE (first && second);
    EXPECT_EQ (first->status, 200);
    EXPECT_EQ (first->get_header_value ("Content-Type"), "image/png");
    EXPECT_EQ (first->body, second->body);
    const auto picture = juce::ImageFileFormat::loadFrom (first->body.data(), first->body.size());
    EXPECT_EQ (picture.getWidth(), 400);
    EXPECT_EQ (picture.getHeight(), 400);

    // The number in this path is larger than a 32-bit integer can hold and is answered with 500.
    // The same route with 1 succeeds.
    EXPECT_EQ (http.Get ("/ferrite/99999999999/a/b")->status, 500);
    EXPECT_EQ (http.Get ("/ferrite/1/a/b")->status, 200);

    auto page = http.Get ("/index.html");
    ASSERT_TRUE (page);
    EXPECT_EQ (page->status, 200);
    EXPECT_EQ (page->body, "<html>ferrite</html>");
    EXPECT_EQ (http.Get ("/nothing-here")->status, 404);
}

TEST_F (HTTPServer, TheCategoryPagesListTheMasterListsSnapshot)
{
    start();
    {
        auto http = client();

        auto page = http.Get ("/ucs");
        ASSERT_TRUE (page);
        EXPECT_EQ (page->status, 200);
        // Only a category with subcategories carries the class: A has X and Y, B has none. The
        // text is compared exactly, including the missing blank between the id and the class.
        EXPECT_EQ (page->body, "X<li id=\"A\"class=\"hassubs\"><span>A</span></li><li id=\"B\"><span>B</span></li>Y");
        EXPECT_EQ (page->get_header_value ("Content-Type"), "text/html; charset=\"UTF-8\"");

        auto subs = http.Get ("/ucs/A");
        EXPECT_EQ (subs->body, "<ul><li id=\"back\">BACK</li><li><span id=\"X\">X</span></li><li><span id=\"Y\">Y</span></li></ul>");
        // A category that is not in the list gives 501, unlike a missing template further down,
        // which gives 404.
        EXPECT_EQ (http.Get ("/ucs/NOPE")->status, 501);
    }

    // The list is read once, when the server is made.
    server.reset();
    setCategories ({ "FOOD & DRINK/COOKING" });
    start();
    auto later = client();
    // The path is decoded in two steps: %20 becomes a blank and the HTML entity becomes an
    // ampersand, so this asks for "FOOD & DRINK".
    auto food = later.Get ("/ucs/FOOD%20&amp;%20DRINK");
    ASSERT_TRUE (food);
    EXPECT_EQ (food->status, 200);
    EXPECT_TRUE (juce::String (food->body).contains ("<span id=\"COOKING\">COOKING</span>"));

    // Unlike the category list, the templates are looked up for each request. Deleting one changes
    // the answer of a server that is already running.
    support.child ("UCS/ucssubcat.html").deleteFile();
    EXPECT_EQ (later.Get ("/ucs/FOOD%20&amp;%20DRINK")->status, 404);
    support.child ("UCS/ucscat.html").deleteFile();
    EXPECT_EQ (later.Get ("/ucs")->status, 404);
}

TEST_F (HTTPServer, AnAssignmentIsAnsweredBeforeTheMessageThreadAppliesIt)
{
    start();
    auto http = client();

    // The dash in the path parts category and subcategory, and the hook receives it as a slash:
    // "AMBIENCE/BIRDSONG".
    auto reply = http.Post ("/ucsassign/AMBIENCE-BIRDSONG", std::string(), "text/plain");
    ASSERT_TRUE (reply);
    EXPECT_EQ (reply->status, 200);
    // Both lists are still empty after the reply, so neither the choice is resolved nor the fields
    // applied until this thread delivers messages.
    EXPECT_TRUE (choices.isEmpty());
    EXPECT_TRUE (assigned.isEmpty());

    ASSERT_TRUE (qltest::waitUntil ([this] { return assigned.size() == 1; }));
    EXPECT_EQ (choices, juce::StringArray ("AMBIENCE/BIRDSONG"));
    EXPECT_EQ (assigned[0]["Category"], "AMBIENCE");
    EXPECT_EQ (assigned[0]["SubCategory"], "BIRDSONG");

    // Without a dash the whole decoded name is the choice. It is the second one recorded, hence
    // index 1 below.
    http.Post ("/ucsassign/FOOD%20&amp;%20DRINK", std::string(), "text/plain");
    ASSERT_TRUE (qltest::waitUntil ([this] { return assigned.size() == 2; }));
    EXPECT_EQ (choices[1], "FOOD & DRINK");
}

TEST_F (HTTPServer, MetaListsTheSelectionWithoutInternalKeysAndWaitsAtMostItsTimeOut)
{
    start();
    selection = boost::make_shared<QLCFArray>();
    for (int i = 1; i <= 3; ++i)
    {
        // Each record has a key starting with an underscore, a Picture, and RecID in two
        // spellings. Of these only RecID may reach the reply, beside Filename.
        QLCFDictionary record;
        record.setString ("Sound " + juce::String (i), "Filename");
        record.setString ("hidden", "_XferUmid");
        record.setString ("bytes", "Picture");
        record.setInt (i, "RecID");
        record.setInt (i, "recid");
        selection->append (record);
    }

    // This runs on a thread of its own, because /meta is answered with the help of the message
    // thread, and that is the thread the test runs on. A missing reply sets -1, so that 0 can keep
    // meaning that nothing has come back yet.
    auto fetch = [this] (int& status, std::string& body)
    {
        auto http = client();
        auto reply = http.Get ("/meta");
        status = reply ? reply->status : -1;
        body = reply ? reply->body : std::string();
    };

    int status = 0;
    std::string body;
    std::thread worker ([&] { fetch (status, body); });
    ASSERT_TRUE (qltest::waitUntil ([&] { return status != 0; }));
    // The body is looked at only after the join, when the worker has finished with both variables.
    worker.join();

    EXPECT_EQ (status, 200);
    const auto json = juce::JSON::parse (juce::String (body));
    ASSERT_TRUE (json.isArray());
    ASSERT_EQ (json.size(), 3);
    EXPECT_TRUE (juce::String (body).containsChar ('\n'));   // the multi-line form
    for (auto& object : *json.getArray())
    {
        for (auto& property : object.getDynamicObject()->getProperties())
            EXPECT_FALSE (property.name.toString().startsWithChar ('_'));
        EXPECT_FALSE (object.hasProperty ("Picture"));
        EXPECT_FALSE (object.hasProperty ("recid"));
        EXPECT_TRUE (object.hasProperty ("RecID"));
    }
    // The reply keeps the order of the selection, so the second object is "Sound 2".
    EXPECT_EQ (json[1]["Filename"].toString(), "Sound 2");

    // No record at all: "null".
    selection = nullptr;
    status = 0;
    std::thread again ([&] { fetch (status, body); });
    ASSERT_TRUE (qltest::waitUntil ([&] { return status != 0; }));
    again.join();
    EXPECT_EQ (body, "null");

    // A message thread that does not answer in time: 500, and its late answer touches nothing.
    server->setMetaTimeout (200);
    status = 0;
    std::thread stalled ([&] { fetch (status, body); });
    // This wait does not deliver messages, so the posted request for the records stays unanswered
    // and the 200 ms run out.
    ASSERT_TRUE (qltest::waitUntilHoldingMessages ([&] { return status != 0; }));
    stalled.join();
    EXPECT_EQ (status, 500);
    // The answer that comes too late is delivered now, after the request has ended. True shows
    // that there was a message left to deliver.
    EXPECT_TRUE (qltest::deliverPostedMessages());
}

// What curl fetches from /meta, as python's own JSON reader types it: the library's whole
// numbers are integers, its real numbers reals, and names outside ASCII arrive as they were.
TEST_F (HTTPServer, MetaGivesWholeNumbersAsIntegersAndNamesAsTheyAreToAJSONReader)
{
    start();
    selection = boost::make_shared<QLCFArray>();
    QLCFDictionary record;
    record.setInt (1, "RecID");
    record.setInt (1, "Channels");
    record.setInt (48000, "SampleRate");
    record.setDouble (820338378.0, "EntryDate");   // whole seconds in a real column
    // Too large for 32 bits, so the reader sees 5000000000 only if the value stays 64 bits wide on
    // its whole way.
    record.setInt64 (5000000000LL, "FileSize");
    // The leading underscore keeps this field out of the reply, which is why the expected output
    // has no line for it.
    record.setDouble (2.5, "_Time");
    record.setDouble (1.25, "BPM");
    record.setString (juce::String::fromUTF8 ("Door Open Squeak \xe2\x80\x93 Hinge \xe9\x9b\xa8 \xf0\x9f\x9a\xaa.wav"), "Filename");
    selection->append (record);

    qltest::TempFolder folder;
    const auto fetched = folder.child ("meta.json");
    // Set after curl has returned, so the file is complete when the wait below ends. That wait
    // also lets the message thread supply the records.
    std::atomic<bool> done { false };
    std::thread curl ([&]
    {
        qltest::runExternalTool ({ "curl", "-s", "--max-time", "30", "-o", fetched.getFullPathName(),
                                   "http://127.0.0.1:" + juce::String (server->getPort()) + "/meta" });
        done = true;
    });
    ASSERT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
    curl.join();

    // Prints each key with python's type name and an ASCII form of the value, then the file name's
    // UTF-8 bytes in hex. The last line shows that the name arrived byte for byte and not merely
    // as something that prints alike.
    const auto read = qltest::runExternalTool ({ "python3", "-c",
        "import json, sys\n"
        "record = json.load (open (sys.argv[1], encoding='utf-8'))[0]\n"
        "for key in sorted (record):\n"
        "    print (key, type (record[key]).__name__, ascii (record[key]), sep='|')\n"
        "print ('name', record['Filename'].encode ('utf-8').hex (' '), sep='|')",
        fetched.getFullPathName() });
    EXPECT_EQ (read.exitCode, 0) << read.output;
    // Keys are sorted by character code, so FileSize comes before Filename because a capital S
    // sorts before a small n. EntryDate was stored as a real number but is whole, so it is an int,
    // while BPM keeps its fraction and is a float.
    EXPECT_EQ (read.output, "BPM|float|1.25\n"
                            "Channels|int|1\n"
                            "EntryDate|int|820338378\n"
                            "FileSize|int|5000000000\n"
                            "Filename|str|'Door Open Squeak \\u2013 Hinge \\u96e8 \\U0001f6aa.wav'\n"
                            "RecID|int|1\n"
                            "SampleRate|int|48000\n"
                            "name|44 6f 6f 72 20 4f 70 65 6e 20 53 71 75 65 61 6b 20 e2 80 93 20 48 69 6e 67 65 20 e9 9b a8 20 f0 9f 9a aa 2e 77 61 76\n");
}

TEST_F (HTTPServer, TheSwitchClosesAndReopensThePort)
{
    start();
    const int port = server->getPort();
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html").status, 200);

    app->v5Prefs.setProperty ("httpserver", false, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return ! server->isListening(); }));
    // Status 0 means that nothing accepted the connection on the old port.
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html").status, 0);

    app->v5Prefs.setProperty ("httpserver", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    // The port is asked for again, since a server made with port 0 need not get the same number
    // when it reopens.
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", server->getPort(), "/index.html").status, 200);
}

TEST_F (HTTPServer, PeersOnTheNetworkNeedTheTokenAndTheMachineItselfDoesNot)
{
    // Without the network switch only 127.0.0.1 listens. The network mode listens on 127.0.0.2
    // here, standing in for every interface, so the test stays on the loopback.
    start ("127.0.0.2");
    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", server->getPort(), "/index.html").status, 0);

    // Capturing begins before the network mode goes on, so what the server logs while it reopens
    // is searched for the token at the end as well.
    qltest::LogCapture log;
    app->v5Prefs.setProperty ("httpserverNetwork", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    const int port = server->getPort();
    const auto token = server->getAccessToken();
    ASSERT_EQ (token.length(), 64);
    EXPECT_TRUE (token.containsOnly ("0123456789abcdef"));
    // Has the length and the alphabet of a real token, so that only its value can be the reason
    // for the refusal.
    auto wrong = juce::String::repeatedString ("0", 64);

    for (auto* path : { "/meta", "/command/play", "/index.html" })
    {
        // Runs through no token at all, a wrong one in the Authorization header and a wrong one in
        // the cookie. The wrong query parameter follows after this loop.
        for (auto& headers : { juce::String(), "Authorization: Bearer " + wrong + "\r\n", "Cookie: qltoken=" + wrong + "\r\n" })
        {
            const auto reply = rawRequest ("127.0.0.2", "127.0.0.2", port, path, headers);
            EXPECT_EQ (reply.status, 401) << path << " " << headers;
            EXPECT_EQ (reply.body, errorPage401) << path;
        }
        EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, juce::String (path) + "?token=" + wrong).status, 401);
    }

    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html", "Authorization: Bearer " + token + "\r\n").status, 200);
    EXPECT_EQ (rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html", "Cookie: a=b; qltoken=" + token + "\r\n").status, 200);
    // A token in the address is also returned as a cookie, so a page opened this way can load its
    // further parts without repeating it.
    const auto byQuery = rawRequest ("127.0.0.2", "127.0.0.2", port, "/index.html?token=" + token);
    EXPECT_EQ (byQuery.status, 200);
    EXPECT_TRUE (byQuery.head.contains ("Set-Cookie: qltoken=" + token + "; HttpOnly; SameSite=Strict; Path=/"));
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.2", port, "/index.html").status, 200);
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.2", port, "/command/play").status, 200);
    qltest::deliverPostedMessages();

    // The token outlives the server, stays out of the log and is stored enciphered.
    server.reset();
    start ("127.0.0.2");
    // The second server finds the token in the preferences, which outlive the first one. A client
    // that already holds it goes on working.
    EXPECT_EQ (server->getAccessToken(), token);
    EXPECT_FALSE (log.lines().joinIntoString ("\n").contains (token));
    app->storeTree (app->v5Prefs);
    // The stored preferences must contain the token's entry but not its plain text. The first
    // check keeps the second from passing merely because nothing was stored.
    EXPECT_TRUE (app->getPreference ("v5Prefs").contains ("httpServerToken"));
    EXPECT_FALSE (app->getPreference ("v5Prefs").contains (token));
}

TEST_F (HTTPServer, HostAndOriginDecideWhoMayAskAndChange)
{
    start();
    const int port = server->getPort();
    const auto own = ":" + juce::String (port);
    // One byte less than the array is offered to gethostname, so the zero at the end stays even if
    // the name fills the rest.
    char machine[256] = {};
    ::gethostname (machine, sizeof (machine) - 1);

    struct Case
    {
        const char* method;
        const char* path;
        juce::String headers;   // Host and the rest, each ending in CR LF
        int status;
    };

    const juce::String local = "Host: 127.0.0.1" + own + "\r\n";
    // A missing or doubled Host is malformed and gives 400, while a Host that names something else
    // gives 403. The commands are GET requests but count as changes, so a foreign Origin or
    // Sec-Fetch-Site refuses them where it lets /index.html through.
    const std::vector<Case> cases {
        { "GET", "/index.html", local, 200 },
        { "GET", "/index.html", "Host: localhost" + own + "\r\n", 200 },
        { "GET", "/index.html", "Host: LocalHost" + own + "\r\n", 200 },
        { "GET", "/index.html", "Host: [::1]" + own + "\r\n", 200 },
        { "GET", "/index.html", "Host: " + juce::String (machine) + own + "\r\n", 200 },
        { "GET", "/index.html", "Host: 127.0.0.1\r\n", 403 },               // port 80 is not this server
        { "GET", "/index.html", "Host: 127.0.0.1:1\r\n", 403 },
        { "GET", "/meta", "Host: evil.example\r\n", 403 },                  // a rebound name reads nothing
        { "GET", "/meta", "Host: evil.example" + own + "\r\n", 403 },
        { "GET", "/index.html", "Host: 127.0.0.1" + own + "@evil.example\r\n", 403 },
        { "GET", "/index.html", "", 400 },
        { "GET", "/index.html", local + local, 400 },
        // Reading is not a change: a page elsewhere may link to the files.
        { "GET", "/index.html", local + "Origin: http://evil.example\r\n", 200 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\n", 200 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: http://127.0.0.1" + own + "\r\n", 200 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: http://localhost" + own + "\r\n", 200 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: http://evil.example\r\n", 403 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: null\r\n", 403 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: http://127.0.0.1:1\r\n", 403 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nOrigin: https://127.0.0.1" + own + "\r\n", 403 },
        { "POST", "/ucsassign/A-X", local + "Content-Length: 0\r\nSec-Fetch-Site: cross-site\r\n", 403 },
        { "POST", "/text", local + "Content-Length: 0\r\nOrigin: http://evil.example\r\n", 403 },
        { "GET", "/command/play", local + "Origin: http://evil.example\r\n", 403 },
        { "GET", "/command/play", local + "Sec-Fetch-Site: cross-site\r\n", 403 },
        { "GET", "/command/play", local + "Sec-Fetch-Site: same-site\r\n", 403 },   // another port of this machine
        { "GET", "/command/spot", local + "Sec-Fetch-Site: same-origin\r\n", 200 },
        { "GET", "/command/stop", local + "Sec-Fetch-Site: none\r\n", 200 },
    };

    // Counted from the table itself: each row that expects 200 on one of the two paths adds one.
    // The table gives three assignments and two commands, and a new row needs no change below.
    int assignments = 0, commands = 0;
    for (const auto& c : cases)
    {
        const auto request = juce::String (c.method) + " " + c.path + " HTTP/1.1\r\nConnection: close\r\n" + c.headers + "\r\n";
        const auto reply = rawExchange ("127.0.0.1", "127.0.0.1", port, request.toStdString());
        EXPECT_EQ (reply.status, c.status) << c.method << " " << c.path << "\n" << c.headers;
        if (c.status == 200)
        {
            assignments += juce::String (c.path).startsWith ("/ucsassign") ? 1 : 0;
            commands += juce::String (c.path).startsWith ("/command") ? 1 : 0;
        }
        else
        {
            EXPECT_TRUE (reply.body.contains ("Error Status")) << c.path;
        }
    }

    // What was refused never reached the application.
    ASSERT_TRUE (qltest::waitUntil ([&] { return assigned.size() == assignments
                                                 && controller.performed.size() + content.performed.size() == commands; }));
    // The wait above ends as soon as the counts are reached. This delivers what may still be
    // queued, so an extra assignment or command would show in the checks that follow.
    qltest::deliverPostedMessages();
    EXPECT_EQ (assigned.size(), assignments);
    EXPECT_EQ (controller.performed.size() + content.performed.size(), commands);
}

TEST_F (HTTPServer, BodiesAreLimitedToWhatTheRoutesTakeAndRefusedFromTheHeader)
{
    start();
    const int port = server->getPort();
    // Builds a complete header with the given fields, each of which has to end in CR LF. A body,
    // where wanted, is added by the caller.
    const auto head = [port] (const juce::String& fields)
    {
        return ("POST /text HTTP/1.1\r\nHost: 127.0.0.1:" + juce::String (port) + "\r\n" + fields + "\r\n").toStdString();
    };

    // A gigabyte announced and never sent: refused at once, so it was never waited for, nor read.
    const auto huge = rawExchange ("127.0.0.1", "127.0.0.1", port, head ("Content-Length: 1073741824\r\n"));
    EXPECT_EQ (huge.status, 413);
    EXPECT_TRUE (huge.head.contains ("Connection: close"));
    EXPECT_TRUE (huge.body.contains ("413"));
    // A client that sends Expect waits to be invited before it sends its body. The reply's first
    // status line is the one parsed, so an interim 100 would show up here in place of 413.
    const auto invited = rawExchange ("127.0.0.1", "127.0.0.1", port, head ("Content-Length: 1073741824\r\nExpect: 100-continue\r\n"));
    EXPECT_EQ (invited.status, 413);

    // One byte more than this is refused here. A body of exactly this size is accepted further
    // down, so the pair pins the limit from both sides.
    const auto limit = QLBlockingHTTPServerImpl::bodyLimit;
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", port,
                            head ("Content-Length: " + juce::String (limit + 1) + "\r\n")).status, 413);
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", port, head ("Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n").status, 411);
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", port, head ("Content-Length: 5\r\nContent-Length: 6\r\n") + "hello!").status, 400);
    // A sign is not part of a length, so this is a malformed request (400) and not one that is too
    // large (413).
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", port, head ("Content-Length: -5\r\n")).status, 400);

    // A body within the limit is read whole, also when it comes in pieces.
    const auto body = "text=" + std::string ((size_t) limit - 5, 'a');
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", port,
                            head ("Connection: close\r\nContent-Length: " + juce::String ((int) body.size()) + "\r\n") + body).status, 200);

    // Requests sent together on one connection are answered in turn.
    const auto twice = ("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + juce::String (port) + "\r\n\r\n"
                        "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + juce::String (port) + "\r\nConnection: close\r\n\r\n").toStdString();
    const auto both = rawExchange ("127.0.0.1", "127.0.0.1", port, twice);
    const auto whole = both.head + "\r\n\r\n" + both.body;
    // Each status line is replaced by one separator character and the text is split there. Two
    // replies give three pieces, the first of them empty, so one less than the pieces is the
    // number of replies.
    EXPECT_EQ (juce::StringArray::fromTokens (whole.replace ("HTTP/1.1 200 OK", "\x01"), "\x01", "").size() - 1, 2) << whole;
}

/** Connections that send a request's header one byte at a time, from a thread of their own,
    for at most `seconds`. */
struct Tricklers
{
    // Opens all the connections first and starts the thread afterwards, so the list of sockets no
    // longer changes while the thread walks through it.
    Tricklers (int port, int count, int intervalMilliseconds, int seconds)
    {
        for (int i = 0; i < count; ++i)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
            sockaddr_in target {};
            target.sin_family = AF_INET;
            target.sin_port = htons ((uint16_t) port);
            ::inet_pton (AF_INET, "127.0.0.1", &target.sin_addr);
            if (::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) != 0)
            {
                ::close (fd);
                // A connection that fails is left out instead of ending the set-up. The user has
                // to compare sockets.size() with the count asked for.
                continue;
            }
            sockets.push_back (fd);
            // The last field is left open and no blank line follows, so each later "x" only makes
            // its value longer and the header never ends.
            const std::string start = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\nX-Slow: ";
            ::send (fd, start.data(), start.size(), MSG_NOSIGNAL);
        }

        sender = std::thread ([this, intervalMilliseconds, seconds]
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
            while (! stop.load() && juce::Time::getMillisecondCounter() < end)
            {
                for (int fd : sockets)
                    ::send (fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                juce::Thread::sleep (intervalMilliseconds);
            }
        });
    }

    ~Tricklers()
    {
        // The thread has to be finished before the sockets are closed. Otherwise it could send
        // into a descriptor number that has already been given to something else.
        stop = true;
        sender.join();
        for (int fd : sockets)
            ::close (fd);
    }

    /** How many the server has closed (with or without a reply). */
    int closedByServer() const
    {
        int closed = 0;
        for (int fd : sockets)
        {
            char buffer[512];
            // Peeking leaves the bytes in place, so the count can be repeated and repliedByServer
            // still finds them. Zero is an orderly close, bytes are a reply, and an error other
            // than "nothing there yet" is a broken connection; all three count as closed.
            const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT | MSG_PEEK);
            closed += n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ? 1 : 0;
        }
        return closed;
    }

    /** How many have had a reply from the server (its deadline answers them before it closes). */
    int repliedByServer() const
    {
        int replied = 0;
        for (int fd : sockets)
        {
            char buffer[512];
            // Only bytes count here. A connection closed without a word gives 0 and is not a
            // reply.
            replied += ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT | MSG_PEEK) > 0 ? 1 : 0;
        }
        return replied;
    }

    std::vector<int> sockets;
    std::atomic<bool> stop { false };
    std::thread sender;
};

TEST_F (HTTPServer, TricklingConnectionsNeitherStarveOthersNorHoldTheShutDown)
{
    start();
    const int port = server->getPort();
    // Until the tricklers' whole-request deadline (10 s from their first bytes) they hold their
    // workers: a probe that waited for a worker would be answered only once the server had ended
    // them, and a switch-off that waited for them would find them answered at their deadline.
    Tricklers slow (port, 50, 250, 20);
    // With fewer connections than asked for, the probes below would show less than they seem to.
    ASSERT_EQ (slow.sockets.size(), 50u);

    for (int probe = 0; probe < 5; ++probe)
    {
        const auto reply = rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html");
        EXPECT_EQ (reply.status, 200) << probe;
        EXPECT_EQ (slow.closedByServer(), 0) << probe;   // still within their deadline
    }

    // Switching off does not wait for them.
    server.reset();
    // A server that had waited for its deadline would have sent these connections an answer. None
    // has one, so they were cut off instead.
    EXPECT_EQ (slow.repliedByServer(), 0);
    EXPECT_TRUE (qltest::waitUntil ([&] { return slow.closedByServer() == 50; }));
}

TEST_F (HTTPServer, ARequestThatDoesNotArriveWholeInTimeIsEnded)
{
    // Made here instead of through start(), so that the deadline is set before the test waits for
    // the port and sends anything.
    server = std::make_unique<QLBlockingHTTPServerImpl> (0);
    server->setRequestDeadline (1000);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    const int port = server->getPort();

    // A byte every 100 ms is fast enough for any deadline of each read, never for the whole.
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons ((uint16_t) port);
    ::inet_pton (AF_INET, "127.0.0.1", &target.sin_addr);
    ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)), 0);
    const auto begun = juce::Time::getMillisecondCounterHiRes();
    const std::string start = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\nX-Slow: ";
    ::send (fd, start.data(), start.size(), MSG_NOSIGNAL);

    std::string answer;
    // Polls for up to 100 ms at a time and sends one more byte whenever nothing has come, about
    // ten bytes a second. The second condition ends the loop if the server never reacts.
    while (answer.empty() && juce::Time::getMillisecondCounterHiRes() - begun < qltest::waitSeconds * 1000.0)
    {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll (&entry, 1, 100) > 0)
        {
            char buffer[512];
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            // A close without a reply is noted as a word, which ends the loop and then shows in
            // the failure message of the 408 check.
            answer = n > 0 ? std::string (buffer, (size_t) n) : std::string ("closed");
        }
        else
        {
            ::send (fd, "x", 1, MSG_NOSIGNAL);
        }
    }
    ::close (fd);
    const auto took = juce::Time::getMillisecondCounterHiRes() - begun;

    EXPECT_EQ (answer.rfind ("HTTP/1.1 408", 0), 0u) << answer;
    // The 100 ms below the deadline allow for clocks that do not quite agree. A much earlier end
    // would mean that something else closed the connection.
    EXPECT_GE (took, 900.0);
    EXPECT_LT (took, qltest::waitSeconds * 1000.0) << "ended at its 1 s deadline, well before a minute";
}

TEST_F (HTTPServer, AFileIsServedOnlyWhenItStaysInsideItsFolder)
{
    qltest::TempFolder outside;
    outside.child ("secret.txt").replaceWithText ("secret");
    const auto web = support.child ("ferriteweb");
    web.getChildFile ("inside").createDirectory();
    web.getChildFile ("inside/page.html").replaceWithText ("inner page");
    // Links a whole folder from outside into the web folder. The next link does the same for a
    // single file, and the third leads to a folder inside it.
    ASSERT_EQ (::symlink (outside.get().getFullPathName().toRawUTF8(), web.getChildFile ("link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outside.child ("secret.txt").getFullPathName().toRawUTF8(),
                          web.getChildFile ("secret.txt").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("inside", web.getChildFile ("alias").getFullPathName().toRawUTF8()), 0);
    start();
    const int port = server->getPort();

    // Covers a linked folder, a linked file and paths with dots that lead back to the link, one of
    // them through another route. Neither a 200 nor the file's text may come back.
    for (auto* path : { "/link/secret.txt", "/secret.txt", "/link/../link/secret.txt", "/ucsassets/../ferriteweb/link/secret.txt" })
    {
        const auto reply = rawRequest ("127.0.0.1", "127.0.0.1", port, path);
        EXPECT_NE (reply.status, 200) << path;
        EXPECT_FALSE (reply.body.contains ("secret")) << path;
    }
    EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/link/secret.txt").status, 404);
    // HEAD has to be refused like GET, since its status alone would tell that the file exists.
    const auto head = rawRequest ("127.0.0.1", "127.0.0.1", port, "/secret.txt", {}, "HEAD");
    EXPECT_EQ (head.status, 404);

    // A link that stays inside the folder is followed.
    const auto inner = rawRequest ("127.0.0.1", "127.0.0.1", port, "/alias/page.html");
    EXPECT_EQ (inner.status, 200);
    EXPECT_EQ (inner.body, "inner page");
}

/** What curl, which nobody here wrote, gets: the status, then a blank and the total seconds. */
struct CurlResult
{
    int status = 0;
    double seconds = 0.0;
};

CurlResult curlRequest (juce::StringArray arguments)
{
    juce::StringArray command { "curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{time_total}", "--max-time", "20" };
    command.addArray (arguments);
    // Only standard output is taken, so nothing written to the error stream can get in front of
    // the status. The tool's own limit of 30 s lies above curl's 20 s, which lets curl end by
    // itself and still print its line.
    const auto run = qltest::runExternalTool (command, juce::ChildProcess::wantStdOut, 30000);
    CurlResult result;
    // curl prints 000 when it got no reply, which becomes 0 here, as in RawReply.
    result.status = run.output.upToFirstOccurrenceOf (" ", false, false).getIntValue();
    result.seconds = run.output.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    return result;
}

TEST_F (HTTPServer, RepeatedOriginsAndHeaderBlocksPastTheirLimitAreRefused)
{
    start();
    const auto port = juce::String (server->getPort());
    const auto base = "http://127.0.0.1:" + port;
    const auto own = "Origin: http://127.0.0.1:" + port;

    // Own, then foreign: either could be the one a browser or a proxy goes by.
    EXPECT_EQ (curlRequest ({ "-X", "POST", "-H", own, "-H", "Origin: http://evil.example", base + "/ucsassign/A-X" }).status, 400);
    // The same origin twice is refused as well, unlike a repeated Content-Length, which the
    // framing rules accept when both values agree.
    EXPECT_EQ (curlRequest ({ "-X", "POST", "-H", own, "-H", own, base + "/ucsassign/A-X" }).status, 400);
    EXPECT_EQ (curlRequest ({ "-X", "POST", "-H", own, base + "/ucsassign/A-X" }).status, 200);
    // Only the request with a single Origin was accepted. The check at the end of the test expects
    // the count still to be 1.
    ASSERT_TRUE (qltest::waitUntil ([&] { return assigned.size() == 1; }));
    const auto host = "Host: 127.0.0.1:" + port + "\r\n";
    EXPECT_EQ (rawExchange ("127.0.0.1", "127.0.0.1", server->getPort(),
                            ("GET /index.html HTTP/1.1\r\nConnection: close\r\n" + host + "Host: evil.example\r\n\r\n").toStdString()).status, 400);

    // 10,000 fields, some 108 kB: far past the 64 KiB a header may take, though each line is short.
    qltest::TempFolder folder;
    juce::String fields;
    for (int i = 0; i < 10000; ++i)
        fields << "X-Field-" << i << ": value\n";
    const auto file = folder.child ("fields.txt");
    ASSERT_TRUE (file.replaceWithText (fields));
    ASSERT_GT (file.getSize(), 100000);
    // With an @ curl reads its header fields from the file, one to a line.
    const auto many = curlRequest ({ "-H", "@" + file.getFullPathName(), base + "/index.html" });
    // Which 4xx status is sent is left open. What counts is that the request is refused, and that
    // the server still answers the next one.
    EXPECT_GE (many.status, 400) << many.status;
    EXPECT_LT (many.status, 500) << many.status;
    EXPECT_EQ (curlRequest ({ base + "/index.html" }).status, 200);

    qltest::deliverPostedMessages();
    EXPECT_EQ (assigned.size(), 1);
}

TEST_F (HTTPServer, FormEncodedBodiesAreTakenUpToTheServersOwnLimit)
{
    start();
    const auto url = "http://127.0.0.1:" + juce::String (server->getPort()) + "/text";
    qltest::TempFolder folder;

    // size is the length of the whole body, including the five bytes of "text=". The last two
    // cases lie on either side of the server's limit.
    struct Case { int size; int status; };
    for (const auto& c : { Case { 100, 200 }, Case { 8193, 200 }, Case { 60000, 200 }, Case { QLBlockingHTTPServerImpl::bodyLimit, 200 },
                           Case { QLBlockingHTTPServerImpl::bodyLimit + 1, 413 } })
    {
        const auto body = folder.child ("body" + juce::String (c.size));
        ASSERT_TRUE (body.replaceWithText ("text=" + juce::String::repeatedString ("a", c.size - 5)));
        // curl's --data-binary posts as application/x-www-form-urlencoded, as a speech page does.
        EXPECT_EQ (curlRequest ({ "--data-binary", "@" + body.getFullPathName(), url }).status, c.status) << c.size;
    }
}

TEST_F (HTTPServer, APeerOnTheIPv6LoopbackIsTheMachineItself)
{
    EXPECT_TRUE (QLBlockingHTTPServerImpl::isLoopbackPeer ("[::1]"));
    EXPECT_TRUE (QLBlockingHTTPServerImpl::isLoopbackPeer ("::1"));
    EXPECT_TRUE (QLBlockingHTTPServerImpl::isLoopbackPeer ("[::ffff:127.0.0.1]"));
    EXPECT_FALSE (QLBlockingHTTPServerImpl::isLoopbackPeer ("[::2]"));
    EXPECT_FALSE (QLBlockingHTTPServerImpl::isLoopbackPeer ("127.0.0.2"));

    const int probe = ::socket (AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback {};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    // Binding to ::1 on any free port shows whether this machine has an IPv6 loopback at all. The
    // socket is closed before the decision, so the skip leaves nothing open.
    const bool ipv6 = probe >= 0 && ::bind (probe, reinterpret_cast<sockaddr*> (&loopback), sizeof (loopback)) == 0;
    if (probe >= 0)
        ::close (probe);
    if (! ipv6)
        GTEST_SKIP() << "no IPv6 loopback here";

    // The network mode on the IPv6 loopback: the machine itself asks without a token.
    start ("::1");
    app->v5Prefs.setProperty ("httpserverNetwork", true, nullptr);
    ASSERT_TRUE (qltest::waitUntil ([this] { return server->isListening(); }));
    const auto url = "http://[::1]:" + juce::String (server->getPort()) + "/index.html";
    // -g stops curl from reading the brackets of the address as a range of URLs.
    EXPECT_EQ (curlRequest ({ "-g", url }).status, 200);
    // Being the machine itself spares the caller the token, but not the check of the Host name.
    EXPECT_EQ (curlRequest ({ "-g", url, "-H", "Host: evil.example" }).status, 403);
}

/** How many of the connections from these client ports the server's side still holds open,
    as the kernel's table of IPv4 TCP sockets shows them: a connection whose reply the server
    ended (closed or shut down) leaves the established state at once, though the peer sees its
    end only behind the bytes still on their way. */
int openOnTheServersSide (int serverPort, const std::vector<int>& clientPorts)
{
    // The kernel writes the table in parts as it is read; a connection that comes or goes
    // between two parts can show one of the others twice, so each is counted once.
    std::set<int> open;
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/net/tcp").loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line.trim(), " ", {});
        // Drops the heading and blank lines: a socket's row has an address and a port joined by a
        // colon in its second field.
        if (fields.size() < 4 || ! fields[1].containsChar (':'))
            continue;
        // Ports are written in hex after the last colon, so 1F90 means 8080.
        const int local = fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32();
        const int remote = fields[2].fromLastOccurrenceOf (":", false, false).getHexValue32();
        const bool established = fields[3] == "01";
        // Both ends of a loopback connection are in the table. Asking for the server's port on the
        // local side picks the server's row and leaves out the reader's, where the two are
        // swapped.
        if (local == serverPort && established && std::find (clientPorts.begin(), clientPorts.end(), remote) != clientPorts.end())
            open.insert (remote);
    }
    return (int) open.size();
}

// Readers of a large file that read none of it keep a worker each until their replies' stall
// bound ends them; more of them than the server's workers hold no one else: every reader's reply,
// and each later request, is answered while all the readers' replies are still held open.
TEST_F (HTTPServer, SlowReadersOfALargeFileDoNotHoldOtherRequests)
{
    const auto big = support.child ("ferriteweb/big.bin");
    {
        // The stream is closed at the end of this block, so the file is complete before the server
        // starts. Its 24 MiB are meant to be far more than the sockets can buffer, so that no
        // reply finishes unread.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        const std::string block (1 << 20, 'b');
        for (int i = 0; i < 24; ++i)
            out.write (block.data(), block.size());
    }
    start();
    const int port = server->getPort();
    // The test means something only with more readers than workers. If the number of workers is
    // raised to 12 or more, this fails and the number of readers has to grow too.
    ASSERT_GT (12, QLHTTPLibServer::Limits{}.workers);

    // More readers than the server's workers, each asking for the file and reading none of it.
    std::vector<int> readers, readerPorts;
    // Closes the readers on each way out, including a failed ASSERT in the middle of the loop. It
    // refers to the vector, so sockets added later are covered.
    struct CloseReaders
    {
        std::vector<int>& readers;
        ~CloseReaders() { for (int fd : readers) ::close (fd); }
    } closeReaders { readers };
    for (int i = 0; i < 12; ++i)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        ASSERT_GE (fd, 0);
        readers.push_back (fd);
        // The small receive buffer is set before connecting, so that little of the reply fits on
        // the reader's side and the server soon has to wait.
        const int small = 4096;
        ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons ((uint16_t) port);
        ::inet_pton (AF_INET, "127.0.0.1", &target.sin_addr);
        ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)), 0);
        sockaddr_in own {};
        socklen_t ownSize = sizeof (own);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&own), &ownSize);
        // The reader's own port is what identifies its connection in the kernel's table later on.
        readerPorts.push_back (ntohs (own.sin_port));
        const auto request = "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\n\r\n";
        ::send (fd, request.data(), request.size(), MSG_NOSIGNAL);
    }

    // Every reply has begun and stalls; readers beyond the workers, held back, would begin only
    // once the server had ended the reply of another.
    EXPECT_TRUE (qltest::waitUntil ([&]
    {
        return std::all_of (readers.begin(), readers.end(), [] (int fd)
        {
            char byte;
            // Looks at the first byte without taking it. A byte shows that the reply has begun,
            // and leaving it there keeps the reader from reading anything.
            return ::recv (fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        });
    }));
    EXPECT_EQ (openOnTheServersSide (port, readerPorts), 12);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rawRequest ("127.0.0.1", "127.0.0.1", port, "/index.html").status, 200) << i;
        // Held behind them, it would be answered only once the server had ended one of them.
        EXPECT_EQ (openOnTheServersSide (port, readerPorts), 12) << i;
    }
}

/** Sends the request, half-closes and reads the reply until the server closes. */
RawReply halfClosedExchange (int port, const std::string& request)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons ((uint16_t) port);
    ::inet_pton (AF_INET, "127.0.0.1", &target.sin_addr);
    timeval limit { 10, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
    // Keeps status 0 if the connection fails or the server closes without an answer, which is what
    // the request cut short is expected to give.
    RawReply reply;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&target), sizeof (target)) == 0)
    {
        size_t sent = 0;
        // send may take only part of a large request, so the rest is sent in further calls. An
        // error ends the loop, and whatever the server answered is still read.
        while (sent < request.size())
        {
            const auto n = ::send (fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += (size_t) n;
        }
        ::shutdown (fd, SHUT_WR);
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv (fd, buffer, sizeof (buffer), 0)) > 0;)
            answer.append (buffer, (size_t) n);
        const auto text = juce::String::fromUTF8 (answer.data(), (int) answer.size());
        reply.head = text.upToFirstOccurrenceOf ("\r\n\r\n", false, false);
        reply.body = text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
        reply.status = reply.head.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    }
    ::close (fd);
    return reply;
}

TEST_F (HTTPServer, ARequestFollowedByAHalfCloseIsAnsweredWhateverItsSize)
{
    start();
    const int port = server->getPort();
    const auto host = "Host: 127.0.0.1:" + std::to_string (port) + "\r\n";

    // Sizes at and around the reader's 16 KiB reads, header only and header with body.
    for (const size_t size : { (size_t) 16384, (size_t) 49152, (size_t) 16383, (size_t) 16385, (size_t) 32768 })
    {
        // Padding fields of a kilobyte or two each (the library takes lines of up to 8 KiB).
        std::string request = "GET /index.html HTTP/1.1\r\n" + host;
        // Two bytes are kept free for the blank line that ends the header.
        for (int field = 0; request.size() + 2 < size; ++field)
        {
            const auto left = size - 2 - request.size();
            // With 2000 or more bytes left a line takes 1000, otherwise it takes the rest. From
            // 2500 that gives lines of 1000 and 1500, so the last one is never too short for its
            // own name and line end.
            const auto line = left < 2000 ? left : (size_t) 1000;
            const auto name = "X-Pad-" + std::to_string (field) + ": ";
            request += name + std::string (line - name.size() - 2, 'p') + "\r\n";
        }
        request += "\r\n";
        ASSERT_EQ (request.size(), size);
        const auto reply = halfClosedExchange (port, request);
        EXPECT_EQ (reply.status, 200) << size;
        EXPECT_EQ (reply.body, "<html>ferrite</html>") << size;

        const auto headFor = [&host] (size_t length)
        {
            return "POST /text HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string (length) + "\r\n\r\n";
        };
        // headFor is called with the full size only to learn how long the header is. That works
        // because the size and the resulting length both have five digits here; the ASSERT below
        // fails for a size where they differ.
        const auto length = size - headFor (size).size();
        const std::string post = headFor (length) + std::string (length, 'q');
        ASSERT_EQ (post.size(), size);
        EXPECT_EQ (halfClosedExchange (port, post).status, 200) << "POST " << size;
    }

    // A request cut short by the half-close gets nothing, and the server goes on.
    EXPECT_EQ (halfClosedExchange (port, "GET /index.html HTTP/1.1\r\n" + host).status, 0);
    EXPECT_EQ (curlRequest ({ "http://127.0.0.1:" + juce::String (port) + "/index.html" }).status, 200);
}

TEST (HTTPCommandDelegate, RecordsBecomeObjectsWithoutInternalKeysAndNullWithoutRecords)
{
    // A null selection becomes a void value, and JUCE writes that as null. This is the "null" body
    // that /meta sends when nothing is selected.
    EXPECT_TRUE (QLHTTPCommandDelegate::recordToJson (nullptr).isVoid());
    EXPECT_EQ (juce::JSON::toString (QLHTTPCommandDelegate::recordToJson (nullptr)), "null");

    auto records = boost::make_shared<QLCFArray>();
    QLCFDictionary only;
    only.setString ("x", "recid");   // without RecID the lower-case key stays
    records->append (only);
    const auto json = QLHTTPCommandDelegate::recordToJson (records);
    EXPECT_EQ (json[0]["recid"].toString(), "x");
    EXPECT_TRUE (only.hasKey ("recid"));   // the selection's own record is untouched
}
}

//==============================================================================
// Other users of the machine.

namespace
{
/** A uid no account of this machine has: a throwaway second user the tests act as. */
uid_t throwawayUid()
{
    // The search starts at a number taken from the process id, for example 61234 for process 1234,
    // so that runs side by side tend to pick different users. It ends below 62000.
    for (uid_t uid = 61000 + (uid_t) (::getpid() % 500); uid < 62000; ++uid)
        if (::getpwuid (uid) == nullptr)
            return uid;
    // 0 is the uid of root and stands for "none found", so callers have to check for it before
    // they use the result.
    return 0;
}

/** curl run as another user (setpriv changes the uid before curl starts), in a thread of its
    own so that the message thread goes on while it waits. */
CurlResult curlAs (uid_t uid, juce::StringArray arguments)
{
    const auto id = juce::String ((int) uid);
    juce::StringArray command { "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "curl", "-s", "-o", "/dev/null",
                                "-w", "%{http_code} %{time_total}", "--max-time", "20" };
    command.addArray (arguments);
    std::atomic<bool> done { false };
    qltest::ExternalToolRun run;
    // The result is stored before done is set, so it is complete when the wait ends. Waiting with
    // waitUntil keeps messages moving, which /meta needs for its answer.
    std::thread worker ([&] { run = qltest::runExternalTool (command, juce::ChildProcess::wantStdOut, 30000); done = true; });
    EXPECT_TRUE (qltest::waitUntil ([&] { return done.load(); }));
    worker.join();
    CurlResult result;
    // Only the status is filled in and seconds stays 0. If setpriv or curl could not run, there is
    // no number to read and the status is 0 as well.
    result.status = run.output.upToFirstOccurrenceOf (" ", false, false).getIntValue();
    return result;
}

/** A listener on 127.0.0.1 of another user: a forked child that takes a free port, says which,
    and holds it until the object goes. */
struct OtherUsersListener
{
    explicit OtherUsersListener (uid_t uid)
    {
        // Two pipes: through said the child reports its port, and on hold it waits until the
        // parent closes the other end.
        int said[2], hold[2];
        if (::pipe (said) != 0 || ::pipe (hold) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            // Only system calls here: the parent has threads.
            ::close (said[0]);
            ::close (hold[1]);
            // The group is changed first, because after setuid the child no longer has the right
            // to change it.
            if (::setgid (uid) != 0 || ::setuid (uid) != 0)
                ::_exit (9);
            const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            // No port is set, so the kernel picks a free one at the bind, and getsockname then
            // tells which.
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);
            if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0
                || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
                ::_exit (8);
            const int taken = ntohs (address.sin_port);
            [[maybe_unused]] auto w = ::write (said[1], &taken, sizeof (taken));
            char byte;
            // Nothing is ever written to this pipe. The read returns when the parent closes its
            // end, which works because the child closed its own copy of that end above. Until then
            // the port stays taken.
            [[maybe_unused]] auto r = ::read (hold[0], &byte, 1);
            ::_exit (0);
        }
        ::close (said[1]);
        ::close (hold[0]);
        holdPipe = hold[1];
        // If the child left early, the pipe ends and the read comes back short, because the parent
        // has closed its own writing end. The port then stays 0, which the test checks for.
        if (::read (said[0], &port, sizeof (port)) != (ssize_t) sizeof (port))
            port = 0;
        ::close (said[0]);
    }

    ~OtherUsersListener()
    {
        // Closing the pipe lets the child leave its read and exit, so it has to come before the
        // wait, which would otherwise not end.
        if (holdPipe >= 0)
            ::close (holdPipe);
        if (pid > 0)
            ::waitpid (pid, nullptr, 0);
    }

    // Both stay -1 when the pipes cannot be made, and the destructor then has nothing to close or
    // wait for.
    pid_t pid = -1;
    int holdPipe = -1;
    int port = 0;
};
}

TEST_F (HTTPServer, AnotherUserOfTheMachineNeedsTheTokenOnTheLoopbackAndTheProgramsOwnUserDoesNot)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    const auto other = throwawayUid();
    ASSERT_NE (other, 0u);

    start();
    // Starting curl as another user takes time, so /meta gets up to 20 s here and a slow machine
    // does not turn its answer into a 500.
    server->setMetaTimeout (20000);
    const auto base = "http://127.0.0.1:" + juce::String (server->getPort());
    // The network mode is off in this test, yet the server has a token, because other users on the
    // loopback need one too.
    const auto token = server->getAccessToken();
    ASSERT_EQ (token.length(), 64);

    for (auto* path : { "/meta", "/image", "/command/play", "/command/stop" })
    {
        // Each path is asked three times: by the other user without the token, by the same user
        // with it, and by the program's own user without it. Only the first is refused.
        EXPECT_EQ (curlAs (other, { base + path }).status, 401) << "another user was answered " << path;
        EXPECT_EQ (curlAs (other, { "-H", "Authorization: Bearer " + token, base + path }).status, 200) << path;
        EXPECT_EQ (curlAs (::getuid(), { base + path }).status, 200) << path;
    }
    EXPECT_EQ (curlAs (other, { "-H", "Authorization: Bearer " + juce::String::repeatedString ("0", 64), base + "/image" }).status, 401);
    qltest::deliverPostedMessages();
    // play and stop were each accepted from two callers, which makes four. The two refused
    // attempts add nothing.
    EXPECT_EQ (controller.performed.size(), 4);   // the token's and the own user's play and stop, no more
}

TEST_F (HTTPServer, APortAnotherUserHoldsIsToldOnceByItsNumberAndShownAsNotRunning)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    const auto other = throwawayUid();
    ASSERT_NE (other, 0u);
    // The listener has to hold its port before the server is made, since the server is then told
    // to use that very number.
    OtherUsersListener holder (other);
    ASSERT_GT (holder.port, 0);
    const auto port = juce::String (holder.port);

    // Installed before the server is made, so that the alert about the port is recorded here.
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter installed (alerts);
    qltest::LogCapture log;
    // Fetched once and read again after each change below, so it has to follow the server's text
    // rather than keep the text of this moment.
    auto state = QLBlockingHTTPServerImpl::stateText();

    server = std::make_unique<QLBlockingHTTPServerImpl> (holder.port, "0.0.0.0");
    ASSERT_TRUE (qltest::waitUntil ([&] { return state.toString().isNotEmpty(); }));
    EXPECT_FALSE (server->isListening());
    EXPECT_TRUE (state.toString().startsWith ("Not running")) << state.toString();
    EXPECT_TRUE (state.toString().contains (port)) << state.toString();
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_TRUE (alerts.alerts()[0].text.contains ("port " + port)) << alerts.alerts()[0].text;
    // Counts the log lines that carry both the message and the port. One is expected, so further
    // attempts on the port must not be logged again.
    int lines = 0;
    for (auto& line : log.lines())
        lines += line.contains ("HTTP server not running") && line.contains (":" + port) ? 1 : 0;
    EXPECT_EQ (lines, 1);

    // Switched off, nothing is wrong any more; on again on a free port, it listens and says so.
    app->v5Prefs.setProperty ("httpserver", false, nullptr);
    // An empty text means that there is nothing to report. It is expected both when the server is
    // switched off and when it is listening.
    ASSERT_TRUE (qltest::waitUntil ([&] { return state.toString().isEmpty(); }));
    // This server was made for the port that is taken. start() makes a new one that gets a free
    // port.
    server.reset();
    app->v5Prefs.setProperty ("httpserver", true, nullptr);
    start();
    qltest::deliverPostedMessages();
    EXPECT_TRUE (state.toString().isEmpty());
    // Still the one alert from the first attempt: neither switching off nor listening again adds
    // another.
    EXPECT_EQ (alerts.count(), 1);
}
